// The group menu of the panel's meters: which entries each topology makes
// meaningful, the processors each entry enables, that a choice is one
// change by the user, the keyboard route, the button square, and that the
// menu is off by default.

#include "paneltestsupport.h"
#include "preftestsupport.h"

#include "fakeplatform.h"
#include "zuapplication.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessorselection.h"
#include "zuprocessorset.h"
#include "zupref.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopedPointer>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QMenu>

using namespace PanelTest;

namespace {

const char s_szKey[] = "SettingCpuCoreCount";
const int s_nNoWrite = -99;

// A host window that sees the context menu requests that reach it.
class Host : public QWidget
{
public:
    int m_nMenuRequests = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        ++m_nMenuRequests;
        e->accept();
    }
};

// The menu the panel has open, or null.
QMenu *openMenu(const ZuCpuInfoWnd &panel)
{
    const QList<QMenu *> lstMenus = panel.findChildren<QMenu *>();
    for (QMenu *pMenu : lstMenus) {
        if (pMenu->isVisible())
            return pMenu;
    }
    return 0;
}

// Closes the menus and lets them go, so that the next request starts clean.
void closeMenus(const ZuCpuInfoWnd &panel)
{
    const QList<QMenu *> lstMenus = panel.findChildren<QMenu *>();
    for (QMenu *pMenu : lstMenus)
        pMenu->close();
    QCoreApplication::sendPostedEvents(0, QEvent::DeferredDelete);
}

void requestMenu(ZuCpuInfoWidget *pMeter, QContextMenuEvent::Reason reason, const QPoint &pt)
{
    QContextMenuEvent e(reason, pt, pMeter->mapToGlobal(pt));
    QCoreApplication::sendEvent(pMeter, &e);
}

// The entries' texts, "~" before those shown disabled.
QStringList entriesOf(const QMenu *pMenu)
{
    QStringList lst;
    const QList<QAction *> lstActions = pMenu->actions();
    for (const QAction *pAction : lstActions)
        lst.append((pAction->isEnabled() ? QString() : QStringLiteral("~")) + pAction->text());
    return lst;
}

QAction *entryNamed(const QMenu *pMenu, const QString &strText)
{
    const QList<QAction *> lstActions = pMenu->actions();
    for (QAction *pAction : lstActions) {
        if (pAction->text() == strText)
            return pAction;
    }
    return 0;
}

const QString s_strOnly = QStringLiteral("Enable only this processor");
const QString s_strCore = QStringLiteral("Enable this core's processors");
const QString s_strNode = QStringLiteral("Enable this node");
const QString s_strPerformance = QStringLiteral("Enable performance cores only");
const QString s_strAll = QStringLiteral("Enable all available processors");
const QString s_strPrime = QStringLiteral("Enable prime cores only");
const QString s_strBig = QStringLiteral("Enable big cores only");
const QString s_strLittle = QStringLiteral("Enable LITTLE cores only");

} // namespace

class tst_GroupMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void offByDefault();
    void choices_data();
    void choices();
    void keyboardOpensMenu();
    void pressInButtonSquareToggles_data();
    void pressInButtonSquareToggles();

private:
    // A shown panel of the given topology with a sample on every meter.
    ZuCpuInfoWnd *makePanel(const char *pszTopology, QWidget *pParent = 0);

    QScopedPointer<ZuPref> m_pPref;
};

void tst_GroupMenu::init()
{
    FakePlatform::reset();
    useFreshPref(m_pPref, "groupmenuprefs.ini");
}

void tst_GroupMenu::cleanup()
{
    dropPref(m_pPref);
}

ZuCpuInfoWnd *tst_GroupMenu::makePanel(const char *pszTopology, QWidget *pParent)
{
    FakePlatform::setTopologyModel(pszTopology);
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd(pParent);
    timerOf(*pPanel)->stop();
    pPanel->resize(1000, 22);
    return pPanel;
}

// While off, nothing opens and a request goes on to the host as before.
void tst_GroupMenu::offByDefault()
{
    Host host;
    ZuCpuInfoWnd *pPanel = makePanel("hybrid", &host);
    QVERIFY(!pPanel->isGroupSelectionEnabled());
    QVERIFY(!pPanel->property("groupSelection").toBool());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    ZuCpuInfoWidget *pMeter = metersOf(*pPanel).at(5);
    requestMenu(pMeter, QContextMenuEvent::Mouse, QPoint(1, 10));
    requestMenu(pMeter, QContextMenuEvent::Keyboard, pMeter->rect().center());
    QVERIFY(!openMenu(*pPanel));
    QCOMPARE(host.m_nMenuRequests, 2);

    // Switched on and off again, the panel is as it was.
    pPanel->setProperty("groupSelection", true);
    QVERIFY(pPanel->isGroupSelectionEnabled());
    pPanel->setGroupSelectionEnabled(false);
    requestMenu(pMeter, QContextMenuEvent::Mouse, QPoint(1, 10));
    QVERIFY(!openMenu(*pPanel));
    QCOMPARE(host.m_nMenuRequests, 3);
}

// ZU_FAKE_CPUS=24. The hybrid model: processors 0-15 are 8 performance
// cores of two threads (0 and 1 share core 0), 16-23 efficiency cores;
// one node. The server model: i and i + 12 share a core, whose package
// and node are i % 2.
void tst_GroupMenu::choices_data()
{
    QTest::addColumn<QString>("strTopology");
    QTest::addColumn<QString>("strOffline");    // processors offline from the start
    QTest::addColumn<QString>("strBefore");     // the enabled set before the choice
    QTest::addColumn<int>("nMeter");
    QTest::addColumn<QStringList>("lstEntries");
    QTest::addColumn<QString>("strChoice");
    QTest::addColumn<QString>("strAfter");      // the enabled set after it

    // With every processor enabled, "all" changes nothing.
    const QString strAllOff = QStringLiteral("~") + s_strAll;
    const QStringList lstHybridP = QStringList() << s_strOnly << s_strCore << s_strPerformance << strAllOff;
    QTest::newRow("hybrid, only") << "hybrid" << "" << "0-23" << 5 << lstHybridP << s_strOnly << "5";
    QTest::newRow("hybrid, core") << "hybrid" << "" << "0-23" << 5 << lstHybridP << s_strCore << "4-5";
    QTest::newRow("hybrid, performance") << "hybrid" << "" << "0-23" << 5 << lstHybridP << s_strPerformance << "0-15";
    QTest::newRow("hybrid, all") << "hybrid" << "" << "3" << 5
        << (QStringList() << s_strOnly << s_strCore << s_strPerformance << s_strAll) << s_strAll << "0-23";
    // An efficiency core has one thread: no core entry.
    QTest::newRow("hybrid, efficiency core") << "hybrid" << "" << "0-23" << 20
        << (QStringList() << s_strOnly << s_strPerformance << strAllOff) << s_strPerformance << "0-15";
    // What changes nothing is shown, disabled.
    QTest::newRow("hybrid, already so") << "hybrid" << "" << "0-15" << 5
        << (QStringList() << s_strOnly << s_strCore << QStringLiteral("~") + s_strPerformance << s_strAll)
        << s_strCore << "4-5";

    const QStringList lstServer = QStringList() << s_strOnly << s_strCore << s_strNode << strAllOff;
    QTest::newRow("server, only") << "server" << "" << "0-23" << 5 << lstServer << s_strOnly << "5";
    QTest::newRow("server, core") << "server" << "" << "0-23" << 5 << lstServer << s_strCore << "5,17";
    QTest::newRow("server, node") << "server" << "" << "0-23" << 5 << lstServer << s_strNode
        << "1,3,5,7,9,11,13,15,17,19,21,23";
    QTest::newRow("server, node 0") << "server" << "" << "1" << 12
        << (QStringList() << s_strOnly << s_strCore << s_strNode << s_strAll) << s_strNode
        << "0,2,4,6,8,10,12,14,16,18,20,22";

    // Nothing known: the processor itself and all.
    QTest::newRow("none, only") << "none" << "" << "0-23" << 7
        << (QStringList() << s_strOnly << strAllOff) << s_strOnly << "7";
    // Only available processors are enabled by a choice; a group with
    // none of them is not offered.
    QTest::newRow("hybrid, a sibling offline") << "hybrid" << "4" << "0-3,5-23" << 5
        << (QStringList() << s_strOnly << s_strCore << s_strPerformance << strAllOff) << s_strCore << "5";
    QTest::newRow("hybrid, all with one offline") << "hybrid" << "4" << "5" << 5
        << (QStringList() << QStringLiteral("~") + s_strOnly << QStringLiteral("~") + s_strCore
            << s_strPerformance << s_strAll) << s_strAll << "0-3,5-23";
    // On the meter of an unavailable processor: itself is not offered, the
    // available processors of its core (12) and its node still are.
    QTest::newRow("server, meter of an offline processor") << "server" << "0-11" << "12-23" << 0
        << (QStringList() << s_strCore << s_strNode << QStringLiteral("~") + s_strAll) << s_strNode << "12,14,16,18,20,22";
    QTest::newRow("none, last one left") << "none" << "" << "7" << 7
        << (QStringList() << QStringLiteral("~") + s_strOnly << s_strAll) << s_strAll << "0-23";

    // big.LITTLE: 0-11 LITTLE, 12-23 big; three tiers: 12-22 big, 23
    // prime. Cores of one thread, one package and no node: no core or
    // node entry. The groups come highest capacity first.
    const QStringList lstBigLittle = QStringList() << s_strOnly << s_strBig << s_strLittle << strAllOff;
    QTest::newRow("big.LITTLE, big") << "biglittle" << "" << "0-23" << 5 << lstBigLittle << s_strBig << "12-23";
    QTest::newRow("big.LITTLE, LITTLE") << "biglittle" << "" << "0-23" << 20 << lstBigLittle << s_strLittle
                                        << "0-11";
    QTest::newRow("big.LITTLE, already the big cores") << "biglittle" << "" << "12-23" << 5
        << (QStringList() << s_strOnly << QStringLiteral("~") + s_strBig << s_strLittle << s_strAll)
        << s_strLittle << "0-11";
    QTest::newRow("big.LITTLE, a big core offline") << "biglittle" << "13" << "0-12,14-23" << 5
        << lstBigLittle << s_strBig << "12,14-23";
    const QStringList lstThreeTiers = QStringList() << s_strOnly << s_strPrime << s_strBig << s_strLittle << strAllOff;
    QTest::newRow("three tiers, prime") << "threetier" << "" << "0-23" << 5 << lstThreeTiers << s_strPrime << "23";
    QTest::newRow("three tiers, big") << "threetier" << "" << "0-23" << 5 << lstThreeTiers << s_strBig << "12-22";
    QTest::newRow("three tiers, LITTLE") << "threetier" << "" << "0-23" << 23 << lstThreeTiers << s_strLittle
                                         << "0-11";
}

void tst_GroupMenu::choices()
{
    QFETCH(QString, strTopology);
    QFETCH(QString, strOffline);
    QFETCH(QString, strBefore);
    QFETCH(int, nMeter);
    QFETCH(QStringList, lstEntries);
    QFETCH(QString, strChoice);
    QFETCH(QString, strAfter);

    const QVector<int> vecOffline = ZuProcessorSet::fromListText(strOffline).toVector();
    FakePlatform::setOfflineIds(std::vector<int>(vecOffline.begin(), vecOffline.end()));
    QScopedPointer<ZuCpuInfoWnd> pPanel(makePanel(qPrintable(strTopology)));
    pPanel->setGroupSelectionEnabled(true);
    pPanel->show();
    QVERIFY(QTest::qWaitForWindowExposed(pPanel.data()));
    pPanel->setEnabledProcessors(ZuProcessorSet::fromListText(strBefore));
    QCOMPARE(pPanel->enabledProcessors().toListText(), strBefore);
    // The exact choice is kept too; with nothing stored the key changes nothing.
    const QString strChoiceKey = QStringLiteral("ExactChoice");
    pPanel->setExactChoiceKey(strChoiceKey);
    QCOMPARE(pPanel->enabledProcessors().toListText(), strBefore);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(*pPanel);
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        pMeter->addCpuInfo(0);

    // Left of the button square.
    requestMenu(lstMeters.at(nMeter), QContextMenuEvent::Mouse, QPoint(1, 10));
    QMenu *pMenu = openMenu(*pPanel);
    QVERIFY(pMenu);
    QCOMPARE(entriesOf(pMenu), lstEntries);

    // The write comes after both signals: each signal's slot marks the
    // store, the write overwrites the mark.
    QSignalSpy spyMask(pPanel.data(), SIGNAL(cpuAffinityChanged(int)));
    QSignalSpy spySet(pPanel->processorSelection(), SIGNAL(enabledProcessorsChanged(ZuProcessorSet)));
    QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), s_nNoWrite, false));
    int nMarks = 0;
    auto mark = [this, &nMarks]() { ++nMarks; m_pPref->setValue(QLatin1String(s_szKey), s_nNoWrite, false); };
    connect(pPanel.data(), &ZuCpuInfoWnd::cpuAffinityChanged, this, mark);
    connect(pPanel->processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged, this, mark);

    QAction *pAction = entryNamed(pMenu, strChoice);
    QVERIFY(pAction);
    pAction->trigger();
    closeMenus(*pPanel);

    QCOMPARE(pPanel->enabledProcessors().toListText(), strAfter);
    QCOMPARE(spyMask.count(), 1);
    QCOMPARE(spySet.count(), 1);
    QCOMPARE(nMarks, 2);
    QCOMPARE(spyMask.at(0).at(0).toInt(), pPanel->cpuMask());
    QCOMPARE(spySet.at(0).at(0).value<ZuProcessorSet>(), pPanel->enabledProcessors());
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), pPanel->enabledProcessors().count());
    QCOMPARE(m_pPref->value(strChoiceKey).toString(), strAfter);

    // The meters show it: the looks, and the button of a lone one withdrawn.
    QString strLooks;
    QString strButtons;
    for (int i = 0; i < lstMeters.size(); ++i) {
        const bool bEnabled = pPanel->enabledProcessors().contains(i);
        if (vecOffline.contains(i)) {
            strLooks += QLatin1Char('x');
            strButtons += QLatin1Char('0');
            continue;
        }
        strLooks += bEnabled ? QLatin1Char('1') : QLatin1Char('0');
        strButtons += bEnabled && pPanel->enabledProcessors().count() == 1 ? QLatin1Char('0') : QLatin1Char('1');
    }
    QCOMPARE(lookString(*pPanel, true), strLooks);
    QCOMPARE(lookString(*pPanel, false), strButtons);
}

// The menu key or Shift+F10 on a focused meter: a keyboard request, which
// opens the menu wherever the meter's centre lies, even in the square.
void tst_GroupMenu::keyboardOpensMenu()
{
    QScopedPointer<ZuCpuInfoWnd> pPanel(makePanel("hybrid"));
    pPanel->setGroupSelectionEnabled(true);
    pPanel->show();
    QVERIFY(QTest::qWaitForWindowExposed(pPanel.data()));
    ZuCpuInfoWidget *pMeter = metersOf(*pPanel).at(2);
    pMeter->setFocus(Qt::TabFocusReason);
    const QPoint ptCentre = pMeter->rect().center();
    QVERIFY(QRect(pMeter->width() - 20, 0, 20, 20).contains(ptCentre));

    requestMenu(pMeter, QContextMenuEvent::Keyboard, ptCentre);
    QMenu *pMenu = openMenu(*pPanel);
    QVERIFY(pMenu);
    QAction *pAction = entryNamed(pMenu, s_strCore);
    QVERIFY(pAction);
    pAction->trigger();
    closeMenus(*pPanel);
    QCOMPARE(pPanel->enabledProcessors().toListText(), QStringLiteral("2-3"));
}

void tst_GroupMenu::pressInButtonSquareToggles_data()
{
    QTest::addColumn<int>("nButton");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

// A press in the square toggles, whatever the button; the request that a
// right press brings with it opens no menu and goes no further.
void tst_GroupMenu::pressInButtonSquareToggles()
{
    QFETCH(int, nButton);
    const Qt::MouseButton button = Qt::MouseButton(nButton);

    Host host;
    ZuCpuInfoWnd *pPanel = makePanel("hybrid", &host);
    pPanel->setGroupSelectionEnabled(true);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    ZuCpuInfoWidget *pMeter = metersOf(*pPanel).at(5);

    QSignalSpy spyMask(pPanel, SIGNAL(cpuAffinityChanged(int)));
    QTest::mousePress(pMeter, button, Qt::NoModifier, buttonCentre(pMeter));
    requestMenu(pMeter, QContextMenuEvent::Mouse, buttonCentre(pMeter));
    QTest::mouseRelease(pMeter, button, Qt::NoModifier, buttonCentre(pMeter));

    QVERIFY(!openMenu(*pPanel));
    QCOMPARE(host.m_nMenuRequests, 0);
    QCOMPARE(spyMask.count(), 1);
    QVERIFY(!pPanel->enabledProcessors().contains(5));
    QCOMPARE(pPanel->enabledProcessors().count(), 23);
}

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_GroupMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_groupmenu.moc"
