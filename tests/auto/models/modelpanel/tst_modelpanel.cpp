// The processor model on a widget panel's selection: a click on the panel
// reaches the model's rows and a thread keeper that follows the
// selection, a toggle through the model reaches the panel's meters, the
// keeper and the host's store (the count, and the exact choice under the
// panel's key, which the model shares); when the panel goes, the model
// keeps its rows on a selection of its own.

#include "paneltestsupport.h"
#include "preftestsupport.h"

#include "fakeplatform.h"
#include "zuapplication.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessormodel.h"
#include "zuprocessorselection.h"
#include "zuprocessorset.h"
#include "zupref.h"
#include "zuthreadkeeper.h"

#include <QtCore/QScopedPointer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace PanelTest;

namespace {

const char s_szChoiceKey[] = "ExactChoice";

ZuProcessorSet idSet(const char *pszList)
{
    return ZuProcessorSet::fromListText(QLatin1String(pszList));
}

bool rowEnabled(const ZuProcessorModel &model, int nRow)
{
    return model.data(model.index(nRow), ZuProcessorModel::EnabledRole).toBool();
}

} // namespace

class tst_ModelPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sharedWithWidgetPanel();

private:
    QScopedPointer<ZuPref> m_pPref;
};

void tst_ModelPanel::init()
{
    FakePlatform::reset();
    useFreshPref(m_pPref, "tst_modelpanel.ini");
}

void tst_ModelPanel::cleanup()
{
    dropPref(m_pPref);
}

void tst_ModelPanel::sharedWithWidgetPanel()
{
    QScopedPointer<ZuCpuInfoWnd> pPanel(new ZuCpuInfoWnd);
    ZuCpuInfoWnd &panel = *pPanel;
    panel.resize(200, 20);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.setExactChoiceKey(QLatin1String(s_szChoiceKey));

    ZuProcessorModel model(panel.processorSelection());
    model.setRunning(false);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ZuThreadKeeper keeper;
    keeper.follow(model.selection());
    QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
    // The panel's key is the selection's: the model has it.
    QCOMPARE(model.exactChoiceKey(), QLatin1String(s_szChoiceKey));

    // A click on the panel: the model's rows and the keeper follow.
    clickButton(metersOf(panel).at(1));
    QVERIFY(!rowEnabled(model, 1));
    QCOMPARE(spyChanged.count(), 1);
    QCOMPARE(model.enabledProcessors(), idSet("0,2-3"));
    QCOMPARE(keeper.processors(), idSet("0,2-3"));

    // A toggle through the model: the panel's meters, the keeper, the store.
    QVERIFY(model.toggle(2));
    // The meter's look, as its description for screen readers tells it.
    QVERIFY2(metersOf(panel).at(2)->accessibleDescription().contains(QLatin1String("disabled"), Qt::CaseInsensitive),
             qPrintable(metersOf(panel).at(2)->accessibleDescription()));
    QCOMPARE(panel.enabledProcessors(), idSet("0,3"));
    QCOMPARE(keeper.processors(), idSet("0,3"));
    QCOMPARE(m_pPref->value(QStringLiteral("SettingCpuCoreCount")).toInt(), 2);
    QCOMPARE(m_pPref->value(QLatin1String(s_szChoiceKey)).toString(), QStringLiteral("0,3"));
    // The rule across both: the last enabled processor stays.
    QVERIFY(model.toggle(3));
    QCOMPARE(panel.enabledProcessors(), idSet("0"));
    QVERIFY(!model.toggle(0));

    // A processor that goes, read by the panel's refresh.
    FakePlatform::setOfflineIds({ 3 });
    panel.showCpuUsage();
    QVERIFY(!model.index(3).data(ZuProcessorModel::AvailableRole).toBool());
    QCOMPARE(model.availableProcessors(), idSet("0-2"));

    // The panel goes with its selection: the model keeps its rows, on a
    // selection of its own.
    QSignalSpy spyReset(&model, &QAbstractItemModel::modelReset);
    pPanel.reset();
    QCOMPARE(spyReset.count(), 1);
    QVERIFY(model.selection());
    QCOMPARE(model.rowCount(), 4);
    QVERIFY(model.toggle(1));
}

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_ModelPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modelpanel.moc"
