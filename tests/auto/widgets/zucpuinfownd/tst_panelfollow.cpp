// A thread keeper and a pool pinner that follow the panel's selection, on
// the fake platform's own table of threads: every way the enabled set can
// change (the host's calls, a restore of the exact choice, a toggle, a
// choice from a meter's menu, processors that come and go) is reported
// once by the selection's enabledSetChanged(), and reaches the keeper's
// threads and the pinner's work; a call that changes nothing reports
// nothing.

#include "paneltestsupport.h"
#include "preftestsupport.h"

#include "fakeplatform.h"
#include "zuapplication.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessorselection.h"
#include "zuprocessorset.h"
#include "zupref.h"
#include "zuthreadkeeper.h"
#include "zuthreadpoolpinner.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QScopedPointer>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QMenu>

#include <thread>
#include <vector>

using namespace PanelTest;

namespace {

using PanelTest::idsOf;
using PanelTest::setOf;

const char s_szChoiceKey[] = "ExactChoice";

ZuProcessorSet setOf(const std::vector<int> &vecIds)
{
    ZuProcessorSet set;
    for (int nId : vecIds)
        set.insert(nId);
    return set;
}

// A thread of the fake's table that has come and gone; the table keeps it
// with the affinity it is given, as a thread that waits on something would.
std::uintptr_t fakeThread()
{
    std::uintptr_t nRef = 0;
    std::thread thread([&nRef]() { nRef = FakePlatform::currentThreadRef(); });
    thread.join();
    return nRef;
}

// What a piece of work the pinner starts finds as its worker's affinity.
// The pool's one worker stays between runs, so a run after a change shows
// that the worker pinned again, not only that a new one pinned first.
ZuProcessorSet affinityOfPinnedWork(ZuThreadPoolPinner &pinner)
{
    QSemaphore done;
    std::vector<int> vecIds;
    pinner.start([&done, &vecIds]() {
        vecIds = FakePlatform::threadAffinityOf(FakePlatform::currentThreadRef());
        done.release();
    });
    done.acquire();
    return setOf(vecIds);
}

// Opens meter nMeter's group menu and chooses the entry strEntry. The
// choice comes last: the panel, and its menu with it, may be gone after it.
bool chooseFromMenu(ZuCpuInfoWnd &panel, int nMeter, const QString &strEntry)
{
    ZuCpuInfoWidget *pMeter = metersOf(panel).at(nMeter);
    // Left of the button square.
    const QPoint pt(1, 10);
    QContextMenuEvent e(QContextMenuEvent::Mouse, pt, pMeter->mapToGlobal(pt));
    QCoreApplication::sendEvent(pMeter, &e);
    for (QMenu *pMenu : panel.findChildren<QMenu *>()) {
        if (!pMenu->isVisible())
            continue;
        for (QAction *pAction : pMenu->actions()) {
            if (pAction->text() == strEntry && pAction->isEnabled()) {
                pAction->trigger();
                return true;
            }
        }
    }
    return false;
}

} // namespace

class tst_PanelFollow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void followsEveryChange_data();
    void followsEveryChange();
    void enabledSetProperty();
    void hostAnswersAToggle();
    void hostDeletesThePanelOnTheSet_data();
    void hostDeletesThePanelOnTheSet();

private:
    // Carries out one step: "set 0,2", "affinity 0x1", "number 2",
    // "host <state> <index>", "restore <stored list>", "click <meter>" (a
    // press and a release), "press <meter>" (the press alone, which is
    // what toggles), "only <meter>" and "all <meter>" (the meter's menu,
    // left open), "offline <list>" and "allowed <list>" followed by a
    // refresh ("-" for none, "all").
    bool apply(ZuCpuInfoWnd &panel, const QString &strStep);

    QScopedPointer<ZuPref> m_pPref;
};

void tst_PanelFollow::init()
{
    FakePlatform::reset();
    useFreshPref(m_pPref, "panelfollowprefs.ini");
}

void tst_PanelFollow::cleanup()
{
    dropPref(m_pPref);
}

bool tst_PanelFollow::apply(ZuCpuInfoWnd &panel, const QString &strStep)
{
    const QStringList lstWords = strStep.simplified().split(QLatin1Char(' '));
    const QString &strVerb = lstWords.at(0);
    const QString strArgument = lstWords.value(1);
    if (strVerb == QLatin1String("set")) {
        panel.setEnabledProcessors(setOf(strArgument));
    } else if (strVerb == QLatin1String("affinity")) {
        panel.setCpuAffinity(int(strArgument.toLongLong(0, 0)));
    } else if (strVerb == QLatin1String("number")) {
        panel.setCpuEnableNumber(strArgument.toInt());
    } else if (strVerb == QLatin1String("host")) {
        panel.onCpuEnableStatusChanged(strArgument.toInt(), lstWords.value(2).toInt());
    } else if (strVerb == QLatin1String("restore")) {
        m_pPref->setValue(QLatin1String(s_szChoiceKey), strArgument, false);
        panel.setExactChoiceKey(QLatin1String(s_szChoiceKey));
    } else if (strVerb == QLatin1String("click")) {
        clickButton(metersOf(panel).at(strArgument.toInt()));
    } else if (strVerb == QLatin1String("press")) {
        ZuCpuInfoWidget *pMeter = metersOf(panel).at(strArgument.toInt());
        QTest::mousePress(pMeter, Qt::LeftButton, Qt::NoModifier, buttonCentre(pMeter));
    } else if (strVerb == QLatin1String("only")) {
        return chooseFromMenu(panel, strArgument.toInt(), QStringLiteral("Enable only this processor"));
    } else if (strVerb == QLatin1String("all")) {
        return chooseFromMenu(panel, strArgument.toInt(), QStringLiteral("Enable all available processors"));
    } else if (strVerb == QLatin1String("offline")) {
        FakePlatform::setOfflineIds(strArgument == QLatin1String("-") ? std::vector<int>() : idsOf(strArgument));
        panel.showCpuUsage();
    } else if (strVerb == QLatin1String("allowed")) {
        if (strArgument == QLatin1String("all"))
            FakePlatform::allowAllIds();
        else
            FakePlatform::setAllowedIds(idsOf(strArgument));
        panel.showCpuUsage();
    } else {
        return false;
    }
    return true;
}

void tst_PanelFollow::followsEveryChange_data()
{
    // Four processors, all enabled at the start; strBefore leads to the
    // state the change starts from, before anything follows the panel.
    QTest::addColumn<QString>("strBefore");
    QTest::addColumn<QString>("strChange");
    QTest::addColumn<QString>("strAfter");   // the enabled set after the change
    QTest::addColumn<bool>("bSignalled");

    // The host's calls.
    QTest::newRow("setEnabledProcessors") << "" << "set 0" << "0" << true;
    QTest::newRow("setCpuAffinity") << "" << "affinity 0x1" << "0" << true;
    QTest::newRow("setCpuEnableNumber") << "" << "number 2" << "0-1" << true;
    QTest::newRow("setCpuEnableNumber all") << "set 2" << "number -1" << "0-3" << true;
    QTest::newRow("onCpuEnableStatusChanged") << "" << "host 0 1" << "0,2-3" << true;
    // The exact choice restored from the store, whole and in part (a
    // processor not available now stays out of the set).
    QTest::newRow("restore") << "" << "restore 1-2" << "1-2" << true;
    QTest::newRow("restore in part") << "offline 3" << "restore 2-3" << "2" << true;
    // The user.
    QTest::newRow("toggle") << "" << "click 1" << "0,2-3" << true;
    QTest::newRow("toggle back") << "set 0-1" << "click 2" << "0-2" << true;
    QTest::newRow("menu: only this") << "" << "only 3" << "3" << true;
    QTest::newRow("menu: all available") << "set 0" << "all 0" << "0-3" << true;
    // The processors the application can use.
    QTest::newRow("enabled one goes offline") << "" << "offline 3" << "0-2" << true;
    QTest::newRow("enabled one comes back") << "set 0,3; offline 3" << "offline -" << "0,3" << true;
    QTest::newRow("affinity of the process shrinks") << "" << "allowed 0-1" << "0-1" << true;
    QTest::newRow("affinity of the process grows") << "allowed 1" << "allowed all" << "0-3" << true;

    // Changes of nothing.
    QTest::newRow("same set") << "" << "set 0-3" << "0-3" << false;
    QTest::newRow("same mask") << "set 1" << "affinity 0x2" << "1" << false;
    QTest::newRow("same number") << "" << "number -1" << "0-3" << false;
    QTest::newRow("number refused") << "set 0" << "number 9" << "0" << false;
    QTest::newRow("state 2 is enabled too") << "" << "host 2 0" << "0-3" << false;
    QTest::newRow("index outside") << "" << "host 0 7" << "0-3" << false;
    QTest::newRow("same stored choice") << "set 1-2" << "restore 1-2" << "1-2" << false;
    QTest::newRow("disabled one goes offline") << "set 0-2" << "offline 3" << "0-2" << false;
    QTest::newRow("disabled one comes back") << "set 0-2; offline 3" << "offline -" << "0-2" << false;
}

void tst_PanelFollow::followsEveryChange()
{
    QFETCH(QString, strBefore);
    QFETCH(QString, strChange);
    QFETCH(QString, strAfter);
    QFETCH(bool, bSignalled);

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    panel.setGroupSelectionEnabled(true);
    panel.resize(400, 22);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    for (const QString &strStep : strBefore.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        QVERIFY2(apply(panel, strStep), qPrintable(strStep));
    const ZuProcessorSet before = panel.enabledProcessors();
    ZuProcessorSelection *pSelection = panel.processorSelection();

    ZuThreadKeeper keeper;
    keeper.setCheckInterval(0);
    keeper.follow(pSelection);
    const std::uintptr_t nRef = fakeThread();
    QVERIFY(keeper.addNativeThread(ZuNativeThread(nRef)).isPinned());
    QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), before);

    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    ZuThreadPoolPinner pinner(&pool);
    pinner.follow(pSelection);
    QCOMPARE(affinityOfPinnedWork(pinner), before);

    QSignalSpy spy(pSelection, &ZuProcessorSelection::enabledSetChanged);
    QVERIFY2(apply(panel, strChange), qPrintable(strChange));

    const ZuProcessorSet after = setOf(strAfter);
    QCOMPARE(panel.enabledProcessors(), after);
    QCOMPARE(spy.count(), bSignalled ? 1 : 0);
    if (bSignalled)
        QCOMPARE(qvariant_cast<ZuProcessorSet>(spy.at(0).at(0)), after);

    QCOMPARE(keeper.processors(), after);
    QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), after);
    QCOMPARE(pinner.processors(), after);
    QCOMPARE(affinityOfPinnedWork(pinner), after);
    // The periodic check finds nothing to put right.
    QCOMPARE(keeper.checkThreads(), 0);
}

void tst_PanelFollow::enabledSetProperty()
{
    // The enabled set as a property whose change is notified, for bindings
    // and for hosts that look the signal up by the property.
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    ZuProcessorSelection *pSelection = panel.processorSelection();
    const QMetaObject *pMeta = pSelection->metaObject();
    const int nProperty = pMeta->indexOfProperty("enabledProcessors");
    QVERIFY(nProperty >= 0);
    const QMetaProperty property = pMeta->property(nProperty);
    QVERIFY(!property.isWritable());
    QVERIFY(property.hasNotifySignal());
    QCOMPARE(property.notifySignal().methodSignature(), QByteArray("enabledSetChanged(ZuProcessorSet)"));

    panel.setCpuAffinity(0x5);
    QCOMPARE(qvariant_cast<ZuProcessorSet>(pSelection->property("enabledProcessors")), setOf(QStringLiteral("0,2")));
}

void tst_PanelFollow::hostAnswersAToggle()
{
    // A host that answers the user's toggle with a call of its own: the
    // set the host leaves is reported once, and the followers end there,
    // not on the set of the toggle.
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    panel.resize(400, 22);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    ZuThreadKeeper keeper;
    keeper.setCheckInterval(0);
    keeper.follow(panel.processorSelection());
    const std::uintptr_t nRef = fakeThread();
    QVERIFY(keeper.addNativeThread(ZuNativeThread(nRef)).isPinned());
    QSignalSpy spy(panel.processorSelection(), &ZuProcessorSelection::enabledSetChanged);
    connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, this, [&panel]() { panel.setCpuAffinity(0x1); });

    clickButton(metersOf(panel).at(3));

    QCOMPARE(panel.enabledProcessors(), setOf(QStringLiteral("0")));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(qvariant_cast<ZuProcessorSet>(spy.at(0).at(0)), setOf(QStringLiteral("0")));
    QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), setOf(QStringLiteral("0")));
}

void tst_PanelFollow::hostDeletesThePanelOnTheSet_data()
{
    QTest::addColumn<QString>("strChange");
    QTest::newRow("setCpuAffinity") << "affinity 0x1";
    QTest::newRow("restore") << "restore 1-2";
    QTest::newRow("toggle") << "press 1";
    QTest::newRow("menu") << "only 3";
    QTest::newRow("availability") << "offline 3";
}

void tst_PanelFollow::hostDeletesThePanelOnTheSet()
{
    // A host may delete the panel in its slot on the set: the change ends
    // there, whichever way it came (the sanitizer runs see a use after the
    // panel is gone).
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
    timerOf(*pPanel)->stop();
    pPanel->setGroupSelectionEnabled(true);
    pPanel->resize(400, 22);
    pPanel->show();
    QVERIFY(QTest::qWaitForWindowExposed(pPanel));
    const QPointer<ZuCpuInfoWnd> guard(pPanel);
    int nSeen = 0;
    connect(pPanel->processorSelection(), &ZuProcessorSelection::enabledSetChanged, this, [&]() {
        ++nSeen;
        delete pPanel;
    });
    QFETCH(QString, strChange);
    QVERIFY2(apply(*pPanel, strChange), qPrintable(strChange));
    QVERIFY(!guard);
    QCOMPARE(nSeen, 1);
}

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_PanelFollow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelfollow.moc"
