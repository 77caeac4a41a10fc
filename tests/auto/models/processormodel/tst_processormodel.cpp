// The processor list model on the fake platform: the model tester watches
// every test's model; the rows and roles against the sampler and the
// topology; one dataChanged per refresh; the enable rules for toggles and
// the enable-only choices; processors going offline and coming back.

#include "fakeplatform.h"
#include "zucpuinfoex.h"
#include "zuprocessormodel.h"
#include "zuprocessorselection.h"
#include "zuprocessorset.h"
#include "zuprocessortopology.h"
#include "zuthreadkeeper.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtCore/QScopedPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <vector>

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

int cpuCount()
{
    return CZuCpuInfoEx::GetCpuNumber();
}

int idAt(int nRow)
{
    return CZuCpuInfoEx::GetProcessorId(nRow);
}

ZuProcessorSet allIds()
{
    ZuProcessorSet set;
    for (int i = 0; i < cpuCount(); ++i)
        set.insert(idAt(i));
    return set;
}

bool rowEnabled(const ZuProcessorModel &model, int nRow)
{
    return model.data(model.index(nRow), ZuProcessorModel::EnabledRole).toBool();
}

bool rowToggles(const ZuProcessorModel &model, int nRow)
{
    return model.data(model.index(nRow), ZuProcessorModel::CanToggleRole).toBool();
}

} // namespace

class tst_ProcessorModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rowsFollowTheSampler();
    void topologyRoles();
    void refreshIsOneDataChangedOverEveryRow();
    void historyKeepsTheNewestSamples();
    void failedSampleLeavesTheHistories();
    void meanTextAsThePanelShowsIt();
    void toggleRules_data();
    void toggleRules();
    void loneProcessorOffersNoToggle();
    void enableOnlyChoices();
    void signalsOncePerChange();
    void processorGoesAndComesBack();
    void timerRefreshes();
    void followsASharedSelection();
    void keeperFollowsToggleThroughModel();
    void otherSelectionResetsTheModel();

private:
    // Every test's model, watched by the model tester, which fails the test
    // at the first broken promise of the model's contract; on pSelection
    // where one is given.
    ZuProcessorModel *newModel(ZuProcessorSelection *pSelection = nullptr)
    {
        m_pModel.reset(pSelection ? new ZuProcessorModel(pSelection) : new ZuProcessorModel);
        m_pModel->setRunning(false);
        m_pTester.reset(new QAbstractItemModelTester(
            m_pModel.data(), QAbstractItemModelTester::FailureReportingMode::QtTest));
        return m_pModel.data();
    }

    QScopedPointer<QAbstractItemModelTester> m_pTester;
    QScopedPointer<ZuProcessorModel> m_pModel;
};

void tst_ProcessorModel::init()
{
    FakePlatform::reset();
}

void tst_ProcessorModel::cleanup()
{
    m_pTester.reset();
    m_pModel.reset();
}

void tst_ProcessorModel::rowsFollowTheSampler()
{
    ZuProcessorModel &model = *newModel();
    QCOMPARE(model.rowCount(), cpuCount());
    QCOMPARE(model.property("count").toInt(), cpuCount());
    for (int i = 0; i < cpuCount(); ++i) {
        const QModelIndex index = model.index(i);
        QCOMPARE(index.data(ZuProcessorModel::IdRole).toInt(), idAt(i));
        QCOMPARE(model.rowOfId(idAt(i)), i);
        QCOMPARE(index.data(ZuProcessorModel::LabelRole).toString(), QStringLiteral("CPU %1").arg(i));
        QCOMPARE(index.data(ZuProcessorModel::GroupRole).toInt(), idAt(i) / 64);
        QVERIFY(index.data(ZuProcessorModel::EnabledRole).toBool());
        QVERIFY(index.data(ZuProcessorModel::AvailableRole).toBool());
        QCOMPARE(index.data(ZuProcessorModel::HistoryRole).toList().size(), 0);
    }
    QCOMPARE(model.enabledProcessors(), allIds());
    QCOMPARE(model.availableProcessors(), allIds());
    QCOMPARE(model.rowOfId(ZuProcessorSet::MaxId), -1);
    // The names QML delegates use.
    const QList<QByteArray> lstNames = model.roleNames().values();
    for (const char *pszName : { "processorId", "label", "load", "history", "processorEnabled", "available",
                                 "canToggle", "core", "package", "kind", "group" })
        QVERIFY2(lstNames.contains(pszName), pszName);
}

void tst_ProcessorModel::topologyRoles()
{
    ZuProcessorModel &model = *newModel();
    const ZuProcessorTopology topology = ZuProcessorTopology::system();
    for (int i = 0; i < cpuCount(); ++i) {
        const QModelIndex index = model.index(i);
        QCOMPARE(index.data(ZuProcessorModel::CoreRole).toInt(), topology.core(idAt(i)));
        QCOMPARE(index.data(ZuProcessorModel::PackageRole).toInt(), topology.package(idAt(i)));
        QCOMPARE(index.data(ZuProcessorModel::KindRole).toInt(), int(topology.kind(idAt(i))));
    }
    if (qgetenv("ZU_FAKE_TOPOLOGY") != "hybrid")
        return;
    // The fake laptop: processors 0 and 1 share performance core 0, the
    // last one is an efficiency core.
    QCOMPARE(model.index(1).data(ZuProcessorModel::CoreRole).toInt(),
             model.index(0).data(ZuProcessorModel::CoreRole).toInt());
    QCOMPARE(model.index(0).data(ZuProcessorModel::KindRole).toInt(), int(ZuProcessorTopology::Performance));
    QCOMPARE(model.index(cpuCount() - 1).data(ZuProcessorModel::KindRole).toInt(),
             int(ZuProcessorTopology::Efficiency));
}

void tst_ProcessorModel::refreshIsOneDataChangedOverEveryRow()
{
    ZuProcessorModel &model = *newModel();
    QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy spyRefreshed(&model, &ZuProcessorModel::refreshed);
    for (int k = 1; k <= 3; ++k) {
        // Processor i busy for (i * 10 + k) per mille of the interval.
        for (int i = 0; i < cpuCount(); ++i) {
            const int nBusy = (i * 10 + k) % 1000;
            FakePlatform::addTimes(i, 1000 - nBusy, 1000, 0);
        }
        model.refresh();
        QCOMPARE(spyChanged.count(), k);
        QCOMPARE(spyRefreshed.count(), k);
        const QList<QVariant> arguments = spyChanged.last();
        QCOMPARE(arguments.at(0).toModelIndex(), model.index(0));
        QCOMPARE(arguments.at(1).toModelIndex(), model.index(cpuCount() - 1));
        QVERIFY(arguments.at(2).value<QVector<int>>().contains(ZuProcessorModel::LoadRole));
        for (int i = 0; i < cpuCount(); ++i) {
            const double dExpected = ((i * 10 + k) % 1000) / 1000.0;
            QCOMPARE(model.index(i).data(ZuProcessorModel::LoadRole).toFloat(), float(dExpected));
            const QVariantList lstHistory = model.index(i).data(ZuProcessorModel::HistoryRole).toList();
            QCOMPARE(lstHistory.size(), k);
            QCOMPARE(lstHistory.last().toFloat(), float(dExpected));
        }
    }
}

void tst_ProcessorModel::historyKeepsTheNewestSamples()
{
    ZuProcessorModel &model = *newModel();
    QCOMPARE(model.historyLength(), 256);
    model.setHistoryLength(3);
    for (int k = 1; k <= 5; ++k) {
        FakePlatform::addTimes(0, 100 - k * 10, 100, 0);
        model.refresh();
    }
    const QVariantList lstHistory = model.index(0).data(ZuProcessorModel::HistoryRole).toList();
    QCOMPARE(lstHistory.size(), 3);
    QCOMPARE(lstHistory.at(0).toFloat(), 0.3f);
    QCOMPARE(lstHistory.at(2).toFloat(), 0.5f);
    // Shortened later: the oldest go at once.
    model.setHistoryLength(1);
    QCOMPARE(model.index(0).data(ZuProcessorModel::HistoryRole).toList().size(), 1);
    model.setHistoryLength(0);
    QCOMPARE(model.historyLength(), 1);
}

void tst_ProcessorModel::failedSampleLeavesTheHistories()
{
    ZuProcessorModel &model = *newModel();
    FakePlatform::addTimes(0, 50, 100, 0);
    model.refresh();
    FakePlatform::setQueryStatus(-1);
    QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
    model.refresh();
    // The refused query's single 0.0 goes to the first row alone, as the
    // panel's first meter takes it; the others skip the refresh.
    QCOMPARE(spyChanged.count(), 1);
    if (cpuCount() > 1)
        QCOMPARE(model.index(1).data(ZuProcessorModel::HistoryRole).toList().size(), 1);
    QCOMPARE(model.meanLoad(), 0.0);
}

void tst_ProcessorModel::meanTextAsThePanelShowsIt()
{
    ZuProcessorModel &model = *newModel();
    QCOMPARE(model.meanText(), QStringLiteral("CPU: 0.00%"));
    for (int i = 0; i < cpuCount(); ++i)
        FakePlatform::addTimes(i, 875, 1000, 0);
    model.refresh();
    QCOMPARE(model.meanLoad(), 12.5);
    QCOMPARE(model.meanText(), QStringLiteral("CPU:12.50%"));
}

void tst_ProcessorModel::toggleRules_data()
{
    QTest::addColumn<std::vector<int>>("offline");
    QTest::addColumn<QList<int>>("toggles");
    QTest::addColumn<QList<bool>>("accepted");
    QTest::addColumn<QList<int>>("enabledRows");

    if (cpuCount() < 4)
        QSKIP("needs four processors");
    const int nLast = cpuCount() - 1;
    QList<int> lstAll;
    for (int i = 0; i < cpuCount(); ++i)
        lstAll.append(i);
    QList<int> lstLastOnly{ nLast };

    // Every processor but the last switched off, then the last refused.
    QList<int> lstToggles;
    QList<bool> lstAccepted;
    for (int i = 0; i < nLast; ++i) {
        lstToggles.append(i);
        lstAccepted.append(true);
    }
    QTest::newRow("last enabled cannot be disabled")
        << std::vector<int>() << (lstToggles + lstLastOnly) << (lstAccepted + QList<bool>{ false }) << lstLastOnly;
    QTest::newRow("off and on again") << std::vector<int>() << QList<int>{ 1, 1 } << QList<bool>{ true, true }
                                      << lstAll;
    // An offline processor is shown disabled and refuses both ways.
    QList<int> lstWithoutOne = lstAll;
    lstWithoutOne.removeAll(1);
    QTest::newRow("unavailable never enabled")
        << std::vector<int>{ idAt(1) } << QList<int>{ 1, 1 } << QList<bool>{ false, false } << lstWithoutOne;
    // The last available one is the last enabled one, whatever is offline.
    QList<int> lstOffline;
    std::vector<int> vecOffline;
    for (int i = 1; i < cpuCount(); ++i) {
        if (i != 2)
            vecOffline.push_back(idAt(i));
    }
    QTest::newRow("last available is the last enabled")
        << vecOffline << QList<int>{ 0, 2 } << QList<bool>{ true, false } << QList<int>{ 2 };
    QTest::newRow("row outside") << std::vector<int>() << QList<int>{ -1, cpuCount() }
                                 << QList<bool>{ false, false } << lstAll;
}

void tst_ProcessorModel::toggleRules()
{
    QFETCH(std::vector<int>, offline);
    QFETCH(QList<int>, toggles);
    QFETCH(QList<bool>, accepted);
    QFETCH(QList<int>, enabledRows);

    FakePlatform::setOfflineIds(offline);
    ZuProcessorModel &model = *newModel();
    for (int k = 0; k < toggles.size(); ++k)
        QCOMPARE(model.toggle(toggles.at(k)), accepted.at(k));

    ZuProcessorSet expected;
    for (int nRow : enabledRows)
        expected.insert(idAt(nRow));
    QCOMPARE(model.enabledProcessors(), expected);
    QCOMPARE(model.enabledCount(), enabledRows.size());
    int nToggling = 0;
    for (int i = 0; i < cpuCount(); ++i) {
        QCOMPARE(rowEnabled(model, i), enabledRows.contains(i));
        const bool bAvailable = model.index(i).data(ZuProcessorModel::AvailableRole).toBool();
        QCOMPARE(bAvailable, std::find(offline.begin(), offline.end(), idAt(i)) == offline.end());
        // Only an available processor toggles, and never the last enabled.
        if (rowToggles(model, i)) {
            QVERIFY(bAvailable);
            QVERIFY(!(enabledRows.size() == 1 && enabledRows.contains(i)));
            ++nToggling;
        }
    }
    QVERIFY(nToggling > 0 || enabledRows.size() == 1);
}

void tst_ProcessorModel::loneProcessorOffersNoToggle()
{
    if (cpuCount() != 1)
        QSKIP("the run with one processor");
    ZuProcessorModel &model = *newModel();
    QVERIFY(!rowToggles(model, 0));
    QVERIFY(!model.toggle(0));
    QVERIFY(!model.setProcessorEnabled(0, false));
    QVERIFY(rowEnabled(model, 0));
    QVERIFY(!model.enableAll());
}

void tst_ProcessorModel::enableOnlyChoices()
{
    if (cpuCount() < 4)
        QSKIP("needs four processors");
    ZuProcessorModel &model = *newModel();
    QSignalSpy spyUser(&model, &ZuProcessorModel::enabledProcessorsChanged);

    QVERIFY(model.enableOnlyRow(2));
    QCOMPARE(model.enabledProcessors(), ZuProcessorSet::range(idAt(2), idAt(2)));
    QVERIFY(!rowToggles(model, 2));
    QCOMPARE(spyUser.count(), 1);
    // Again: nothing changes, nothing is told.
    QVERIFY(!model.enableOnlyRow(2));
    QCOMPARE(spyUser.count(), 1);

    QVERIFY(model.enableAll());
    QCOMPARE(model.enabledProcessors(), allIds());
    QCOMPARE(spyUser.count(), 2);

    // A set of which nothing can be used changes nothing.
    FakePlatform::setOfflineIds({ idAt(3) });
    model.refresh();
    QVERIFY(!model.enableOnly(ZuProcessorSet::range(idAt(3), idAt(3))));
    QVERIFY(!model.enableOnly(ZuProcessorSet()));
    QCOMPARE(model.enabledProcessors(), allIds().subtracted(ZuProcessorSet::range(idAt(3), idAt(3))));

    // The list text: what can be used of it is the choice.
    QVERIFY(model.setEnabledText(QStringLiteral("%1,%2").arg(idAt(0)).arg(idAt(1))));
    QCOMPARE(model.enabledText(), ZuProcessorSet::range(idAt(0), idAt(1)).toListText());
    QVERIFY(!model.setEnabledText(QStringLiteral("%1").arg(idAt(3))));
    QVERIFY(!model.setEnabledText(QStringLiteral("1,,2")));
    QCOMPARE(model.enabledProcessors(), ZuProcessorSet::range(idAt(0), idAt(1)));
    // Host calls tell enabledSetChanged() only.
    QCOMPARE(spyUser.count(), 2);
}

void tst_ProcessorModel::signalsOncePerChange()
{
    if (cpuCount() < 2)
        QSKIP("needs two processors");
    ZuProcessorModel &model = *newModel();
    QSignalSpy spySet(&model, &ZuProcessorModel::enabledSetChanged);
    QSignalSpy spyUser(&model, &ZuProcessorModel::enabledProcessorsChanged);
    QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(model.setProcessorEnabled(0, false));
    QCOMPARE(spySet.count(), 1);
    QCOMPARE(spyUser.count(), 1);
    QCOMPARE(spySet.last().at(0).value<ZuProcessorSet>(), allIds().subtracted(ZuProcessorSet::range(idAt(0), idAt(0))));
    // One dataChanged for the change, over every row (the toggles of the
    // others may change with it).
    QCOMPARE(spyChanged.count(), 1);
    QCOMPARE(spyChanged.last().at(0).toModelIndex(), model.index(0));
    QCOMPARE(spyChanged.last().at(1).toModelIndex(), model.index(cpuCount() - 1));

    // A call that changes nothing tells nothing.
    QVERIFY(!model.setProcessorEnabled(0, false));
    model.setEnabledProcessors(model.enabledProcessors());
    model.refresh();
    QCOMPARE(spySet.count(), 1);
    QCOMPARE(spyUser.count(), 1);

    model.setEnabledProcessors(allIds());
    QCOMPARE(spySet.count(), 2);
    QCOMPARE(spyUser.count(), 1);
}

void tst_ProcessorModel::processorGoesAndComesBack()
{
    if (cpuCount() < 2)
        QSKIP("needs two processors");
    ZuProcessorModel &model = *newModel();
    QSignalSpy spySet(&model, &ZuProcessorModel::enabledSetChanged);
    QSignalSpy spyAvailable(&model, &ZuProcessorModel::availableSetChanged);
    QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
    const int nLast = cpuCount() - 1;
    const ZuProcessorSet last = ZuProcessorSet::range(idAt(nLast), idAt(nLast));

    FakePlatform::setOfflineIds({ idAt(nLast) });
    model.refresh();
    QCOMPARE(spyChanged.count(), 1);
    QVERIFY(!model.index(nLast).data(ZuProcessorModel::AvailableRole).toBool());
    QVERIFY(!rowEnabled(model, nLast));
    QVERIFY(!rowToggles(model, nLast));
    QCOMPARE(spyAvailable.count(), 1);
    QCOMPARE(model.availableProcessors(), allIds().subtracted(last));
    QCOMPARE(spySet.count(), 1);
    QCOMPARE(model.enabledProcessors(), allIds().subtracted(last));

    // Back: enabled again, as it was before it went.
    FakePlatform::setOfflineIds({});
    model.refresh();
    QCOMPARE(spyChanged.count(), 2);
    QVERIFY(rowEnabled(model, nLast));
    QCOMPARE(spyAvailable.count(), 2);
    QCOMPARE(spySet.count(), 2);
    QCOMPARE(model.enabledProcessors(), allIds());

    // Disabled while away: stays disabled when back.
    QVERIFY(model.toggle(nLast));
    FakePlatform::setOfflineIds({ idAt(nLast) });
    model.refresh();
    FakePlatform::setOfflineIds({});
    model.refresh();
    QVERIFY(!rowEnabled(model, nLast));
}

void tst_ProcessorModel::timerRefreshes()
{
    ZuProcessorModel &model = *newModel();
    QCOMPARE(model.interval(), 1000);
    QSignalSpy spyRunning(&model, &ZuProcessorModel::runningChanged);
    model.setInterval(10);
    QCOMPARE(model.interval(), 10);
    model.setInterval(0);
    QCOMPARE(model.interval(), 10);
    QSignalSpy spyRefreshed(&model, &ZuProcessorModel::refreshed);
    model.setRunning(true);
    QVERIFY(model.isRunning());
    QCOMPARE(spyRunning.count(), 1);
    QTRY_VERIFY(spyRefreshed.count() >= 2);
    model.setRunning(false);
    const int nAfterStop = spyRefreshed.count();
    QTest::qWait(50);
    QCOMPARE(spyRefreshed.count(), nAfterStop);
}

void tst_ProcessorModel::followsASharedSelection()
{
    if (cpuCount() < 2)
        QSKIP("needs two processors");
    ZuProcessorSelection selection;
    ZuProcessorModel &model = *newModel(&selection);
    QCOMPARE(model.selection(), &selection);
    // A second model on the same selection, as a second view.
    ZuProcessorModel other(&selection);
    other.setRunning(false);
    QSignalSpy spySet(&model, &ZuProcessorModel::enabledSetChanged);
    QSignalSpy spyAvailable(&model, &ZuProcessorModel::availableSetChanged);
    QSignalSpy spyUser(&model, &ZuProcessorModel::enabledProcessorsChanged);
    QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
    const ZuProcessorSet first = ZuProcessorSet::range(idAt(0), idAt(0));

    // The host's call on the selection: the rows show it, once.
    selection.setEnabledProcessors(first);
    QCOMPARE(model.enabledProcessors(), first);
    QVERIFY(rowEnabled(model, 0));
    QVERIFY(!rowEnabled(model, 1));
    QVERIFY(!rowToggles(model, 0));
    QCOMPARE(spyChanged.count(), 1);
    QCOMPARE(spySet.count(), 1);
    QCOMPARE(spySet.last().at(0).value<ZuProcessorSet>(), first);
    QCOMPARE(spyUser.count(), 0);

    // A toggle through the other model is the selection's, and so this one's.
    QVERIFY(other.toggle(1));
    QCOMPARE(selection.enabledProcessors(), ZuProcessorSet::range(idAt(0), idAt(1)));
    QVERIFY(rowEnabled(model, 1));
    QVERIFY(rowToggles(model, 0));
    QCOMPARE(spySet.count(), 2);
    QCOMPARE(spyChanged.count(), 2);
    // Not this model's user: only the other tells it as the user's.
    QCOMPARE(spyUser.count(), 0);

    // Availability read by the selection (as a panel's refresh does).
    FakePlatform::setOfflineIds({ idAt(1) });
    QVERIFY(selection.refreshAvailability());
    QVERIFY(!model.index(1).data(ZuProcessorModel::AvailableRole).toBool());
    QVERIFY(!rowEnabled(model, 1));
    QCOMPARE(model.availableProcessors(), selection.availableProcessors());
    QCOMPARE(spyAvailable.count(), 1);
    QCOMPARE(spySet.count(), 3);
    QCOMPARE(spyChanged.count(), 3);
    // The model's refresh finds nothing new: the selection read it already.
    model.refresh();
    QCOMPARE(spyAvailable.count(), 1);
    QCOMPARE(spySet.count(), 3);
}

void tst_ProcessorModel::keeperFollowsToggleThroughModel()
{
    if (cpuCount() < 2)
        QSKIP("needs two processors");
    ZuProcessorModel &model = *newModel();
    ZuThreadKeeper keeper;
    keeper.follow(model.selection());
    QCOMPARE(keeper.processors(), allIds());
    QSignalSpy spySelectionUser(model.selection(), &ZuProcessorSelection::enabledProcessorsChanged);

    QVERIFY(model.toggle(0));
    QCOMPARE(keeper.processors(), allIds().subtracted(ZuProcessorSet::range(idAt(0), idAt(0))));
    // The selection tells the user's change, as after a toggle on the panel.
    QCOMPARE(spySelectionUser.count(), 1);
    QVERIFY(model.enableOnlyRow(1));
    QCOMPARE(keeper.processors(), ZuProcessorSet::range(idAt(1), idAt(1)));
    model.setEnabledProcessors(allIds());
    QCOMPARE(keeper.processors(), allIds());
    QCOMPARE(spySelectionUser.count(), 2);
}

void tst_ProcessorModel::otherSelectionResetsTheModel()
{
    if (cpuCount() < 2)
        QSKIP("needs two processors");
    ZuProcessorModel &model = *newModel();
    ZuProcessorSelection *pOwn = model.selection();
    QVERIFY(pOwn);
    QVERIFY(model.toggle(0));
    QSignalSpy spyReset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy spySelection(&model, &ZuProcessorModel::selectionChanged);

    QScopedPointer<ZuProcessorSelection> pShared(new ZuProcessorSelection);
    pShared->setEnabledProcessors(ZuProcessorSet::range(idAt(1), idAt(1)));
    model.setSelection(pShared.data());
    QCOMPARE(spyReset.count(), 1);
    QCOMPARE(spySelection.count(), 1);
    QCOMPARE(model.rowCount(), cpuCount());
    QCOMPARE(model.enabledProcessors(), ZuProcessorSet::range(idAt(1), idAt(1)));
    QVERIFY(!rowEnabled(model, 0));
    QVERIFY(rowEnabled(model, 1));
    // The own selection no longer follows the model's writes.
    model.setEnabledProcessors(allIds());
    QCOMPARE(pShared->enabledProcessors(), allIds());
    QCOMPARE(pOwn->enabledProcessors(), allIds().subtracted(ZuProcessorSet::range(idAt(0), idAt(0))));

    // A given selection that goes leaves the own one, as it was.
    pShared.reset();
    QCOMPARE(spyReset.count(), 2);
    QCOMPARE(model.selection(), pOwn);
    QVERIFY(!rowEnabled(model, 0));
    QVERIFY(model.toggle(0));
    QCOMPARE(pOwn->enabledProcessors(), allIds());
    model.setSelection(nullptr);
    QCOMPARE(spyReset.count(), 2);
}

QTEST_GUILESS_MAIN(tst_ProcessorModel)
#include "tst_processormodel.moc"
