// The panel's processors as sets beside the int mask, and processors that
// cannot be used, on the fake platform with many processors: toggles and
// host calls through both APIs, processors going offline and coming back,
// the process's affinity shrinking and growing, between refreshes. After
// every step the invariants of panelinvariants.h are checked against what
// the meters show.

#include "panelinvariants.h"
#include "paneltestsupport.h"
#include "preftestsupport.h"

#include "fakeplatform.h"
#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessorselection.h"
#include "zuprocessorset.h"
#include "zupref.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QScopedPointer>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QToolTip>

#include <vector>

using namespace PanelTest;

namespace {

using PanelTest::idsOf;
using PanelTest::setOf;

const char s_szKey[] = "SettingCpuCoreCount";
const int s_nNoWrite = -99;

int cpuCount()
{
    return CZuCpuInfoEx::GetCpuNumber();
}

// The run with sparse processor ids (ZU_FAKE_CPU_IDS set).
bool sparseIds()
{
    return !qEnvironmentVariableIsEmpty("ZU_FAKE_CPU_IDS");
}

// Entry i: the id of meter i's processor.
QVector<int> meterIds()
{
    QVector<int> vecIds;
    for (int i = 0; i < cpuCount(); ++i)
        vecIds.append(CZuCpuInfoEx::GetProcessorId(i));
    return vecIds;
}

// The ids of every meter, as a set.
ZuProcessorSet allIds()
{
    ZuProcessorSet set;
    for (int nId : meterIds())
        set.insert(nId);
    return set;
}

// The places in str that hold c, as a list text ("3,5-7").
QString placesOf(const QString &str, QChar c)
{
    ZuProcessorSet set;
    for (int i = 0; i < str.size(); ++i) {
        if (str.at(i) == c)
            set.insert(i);
    }
    return set.toListText();
}

// Each meter 22 pixels wide: its button square fits.
void widenMeters(ZuCpuInfoWnd &panel)
{
    resizePanel(panel, 24 * cpuCount());
}

// The meters' looks and buttons, and the enabled set, checked against the
// invariants; the looks are handed back.
QString checkedLooks(ZuCpuInfoWnd &panel, const PanelInvariants &invariants, QString *pButtons,
                     bool bToggled = false, int nEmitted = 0, int nWritten = 0)
{
    const QString strLooks = lookString(panel, true);
    *pButtons = lookString(panel, false);
    QString strWhy = invariants.check(strLooks, *pButtons, panel.cpuMask(), bToggled, nEmitted, nWritten);
    if (strWhy.isEmpty())
        strWhy = invariants.checkSet(strLooks, meterIds(), panel.enabledProcessors().toVector());
    if (!strWhy.isEmpty())
        qWarning("%s", qPrintable(strWhy));
    return strWhy.isEmpty() ? strLooks : QString();
}

const char s_szChoiceKey[] = "ExactChoice";

QString prefPath()
{
    return QDir::tempPath() + QLatin1String("/panelstates.ini");
}

QString logPath()
{
    return QDir::tempPath() + QLatin1String("/libzucpuinfo.so.1.log");
}

// The messages of the component's log: every second line, after its header.
QStringList loggedMessages()
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    const QStringList lstLines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    QStringList lstMessages;
    for (int i = 1; i < lstLines.size(); i += 2)
        lstMessages.append(lstLines.at(i));
    return lstMessages;
}

// The keys of the store's file as it is on disk.
QStringList keysOnDisk()
{
    QSettings settings(prefPath(), QSettings::IniFormat);
    QStringList lstKeys = settings.allKeys();
    lstKeys.sort();
    return lstKeys;
}

// Carries a set through a queued connection, as a host in another thread
// would receive it.
class SetRelay : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void relayed(const ZuProcessorSet &set);
};

} // namespace

class tst_PanelStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void steps_data();
    void steps();
    void signalOrder();
    void availabilitySignalsAlone();
    void hostDeletesThePanelOnTheText();
    void selectionOfAPanelBeingDeleted();
    void changesThroughTheSelectionShow();
    void queuedConnections();
    void unavailableTexts_data();
    void unavailableTexts();
    void availabilityReadAtConstruction();
    void exactChoiceRestored_data();
    void exactChoiceRestored();
    void exactChoiceKeptForUnavailable();
    void exactChoiceOffWritesNoOtherKey_data();
    void exactChoiceOffWritesNoOtherKey();

private:
    // The application's store becomes one on a file that holds strLines.
    void usePrefFile(const QByteArray &baLines);

    QScopedPointer<ZuPref> m_pPref;
};

void tst_PanelStates::init()
{
    FakePlatform::reset();
    useFreshPref(m_pPref, "panelstates.ini");
}

void tst_PanelStates::cleanup()
{
    dropPref(m_pPref);
    QToolTip::hideText();
}

void tst_PanelStates::steps_data()
{
    QTest::addColumn<QString>("strOperations");
    QTest::addColumn<QList<int> >("lstMasks");          // cpuAffinityChanged, in order
    QTest::addColumn<QStringList>("lstSets");           // enabledProcessorsChanged
    QTest::addColumn<QList<int> >("lstWritten");        // the preference writes
    QTest::addColumn<QStringList>("lstAvailable");      // availableProcessorsChanged
    QTest::addColumn<int>("nMask");
    QTest::addColumn<QString>("strEnabled");            // enabledProcessors()
    QTest::addColumn<QString>("strAvailable");          // availableProcessors()
    QTest::addColumn<QString>("strEnabledLooks");       // meters in the enabled look
    QTest::addColumn<QString>("strUnavailableLooks");   // meters in the unavailable look
    QTest::addColumn<QString>("strWithoutButton");      // meters offering no button

    typedef QList<int> L;
    typedef QStringList S;
    // Operations: "click i" (the user clicks meter i's button), "host s i"
    // (onCpuEnableStatusChanged(s, i)), "number k" (setCpuEnableNumber),
    // "affinity m" (setCpuAffinity), "set LIST" (setEnabledProcessors, ids),
    // "offline LIST" and "allowed LIST" or "allowed all" (what the system
    // says from now on, by id, then a refresh). Sets by id, looks and
    // buttons by meter.
    const QString e;
    if (sparseIds()) {
        // Meters 0 to 15 show processors 0 to 15, meters 16 to 39
        // processors 32 to 55.
        if (cpuCount() != 40 || CZuCpuInfoEx::GetProcessorId(16) != 32)
            QSKIP("worked out for 40 processors with ids 0-15,32-55");
        const QString strAll = QStringLiteral("0-15,32-55");
        QTest::newRow("construction") << "" << L() << S() << L() << S() << -1 << strAll << strAll << "0-39" << e << e;
        QTest::newRow("user disables meter 19, processor 35") << "click 19" << (L() << int(0xFFF7FFFFu))
            << (S() << "0-15,32-34,36-55") << (L() << 39) << S() << int(0xFFF7FFFFu) << "0-15,32-34,36-55"
            << strAll << "0-18,20-39" << e << e;
        QTest::newRow("host sets processors 0 and 32, meters 0 and 16") << "set 0,32" << L() << S() << L() << S()
            << 0x10001 << "0,32" << strAll << "0,16" << e << e;
        QTest::newRow("mask 1: meters 0 and 32, processors 0 and 48") << "affinity 1" << L() << S() << L() << S()
            << 1 << "0,48" << strAll << "0,32" << e << e;
        QTest::newRow("processor 40 offline: meter 24") << "offline 40" << L() << S() << L()
            << (S() << "0-15,32-39,41-55") << int(0xFEFFFFFFu) << "0-15,32-39,41-55" << "0-15,32-39,41-55"
            << "0-23,25-39" << "24" << "24";
        return;
    }

    switch (cpuCount()) {
    case 40: {
        const QString strAll = QStringLiteral("0-39");
        QTest::newRow("construction") << "" << L() << S() << L() << S() << -1 << strAll << strAll << strAll << e << e;
        // Processor 35 shares bit 3 with processor 3: the mask keeps it,
        // the set does not.
        QTest::newRow("user disables 35: the set changes, the mask not") << "click 35" << (L() << -1)
            << (S() << "0-34,36-39") << (L() << 39) << S() << -1 << "0-34,36-39" << strAll << "0-34,36-39" << e << e;
        QTest::newRow("and 3: bit 3 goes") << "click 35; click 3" << (L() << -1 << int(0xFFFFFFF7u))
            << (S() << "0-34,36-39" << "0-2,4-34,36-39") << (L() << 39 << 38) << S() << int(0xFFFFFFF7u)
            << "0-2,4-34,36-39" << strAll << "0-2,4-34,36-39" << e << e;
        QTest::newRow("and 35 again: bit 3 back") << "click 35; click 3; click 35"
            << (L() << -1 << int(0xFFFFFFF7u) << -1) << (S() << "0-34,36-39" << "0-2,4-34,36-39" << "0-2,4-39")
            << (L() << 39 << 38 << 39) << S() << -1 << "0-2,4-39" << strAll << "0-2,4-39" << e << e;
        QTest::newRow("host sets a set, silently") << "set 0-3,35" << L() << S() << L() << S() << 15 << "0-3,35"
            << strAll << "0-3,35" << e << e;
        QTest::newRow("host sets one processor: no button on it") << "set 35" << L() << S() << L() << S() << 8
            << "35" << strAll << "35" << e << "35";
        QTest::newRow("host sets no processor") << "set 40-50" << L() << S() << L() << S() << 0 << e << strAll
            << e << e << e;
        QTest::newRow("mask 1 enables 0 and 32") << "affinity 1" << L() << S() << L() << S() << 1 << "0,32"
            << strAll << "0,32" << e << e;
        QTest::newRow("number 33") << "number 33" << L() << S() << L() << S() << -1 << "0-32" << strAll << "0-32"
            << e << e;
        QTest::newRow("5 and 7 go offline") << "click 5; offline 5,7" << (L() << -1) << (S() << "0-4,6-39")
            << (L() << 39) << (S() << "0-4,6,8-39") << -1 << "0-4,6,8-39" << "0-4,6,8-39" << "0-4,6,8-39"
            << "5,7" << "5,7";
        QTest::newRow("and come back as they were") << "click 5; offline 5,7; offline 5,7; offline" << (L() << -1)
            << (S() << "0-4,6-39") << (L() << 39) << (S() << "0-4,6,8-39" << strAll) << -1 << "0-4,6-39"
            << strAll << "0-4,6-39" << e << e;
        QTest::newRow("3 and 35 offline: bit 3 goes") << "offline 3,35" << L() << S() << L()
            << (S() << "0-2,4-34,36-39") << int(0xFFFFFFF7u) << "0-2,4-34,36-39" << "0-2,4-34,36-39"
            << "0-2,4-34,36-39" << "3,35" << "3,35";
        QTest::newRow("the count leaves unavailable processors out") << "allowed 0-19; click 0" << (L() << 0xFFFFE)
            << (S() << "1-19") << (L() << 19) << (S() << "0-19") << 0xFFFFE << "1-19" << "0-19" << "1-19"
            << "20-39" << "20-39";
        QTest::newRow("affinity shrinking") << "allowed 0-29; allowed 0-9" << L() << S() << L()
            << (S() << "0-29" << "0-9") << 0x3FF << "0-9" << "0-9" << "0-9" << "10-39" << "10-39";
        QTest::newRow("affinity shrinking and growing") << "allowed 0-29; allowed 0-9; allowed 0-19; allowed all"
            << L() << S() << L() << (S() << "0-29" << "0-9" << "0-19" << strAll) << -1 << strAll << strAll << strAll
            << e << e;
        QTest::newRow("the last available enabled keeps no button") << "allowed 0-1; click 0" << (L() << 2)
            << (S() << "1") << (L() << 1) << (S() << "0-1") << 2 << "1" << "0-1" << "1" << "2-39" << "1-39";
        QTest::newRow("all but one unavailable: no button anywhere") << "allowed 7" << L() << S() << L()
            << (S() << "7") << 128 << "7" << "7" << "7" << "0-6,8-39" << strAll;
        // The host's call leaves the look; the one processor left may be
        // enabled again by the user.
        QTest::newRow("all but one unavailable, that one disabled by the host") << "allowed 7; host 0 7"
            << (L() << 0) << (S() << e) << (L() << 0) << (S() << "7") << 0 << e << "7" << "7" << "0-6,8-39"
            << "0-6,8-39";
        QTest::newRow("host enables an unavailable processor: it stays disabled")
            << "click 9; offline 9; host 1 9; set 0-39; affinity -1; number -1" << (L() << int(0xFFFFFDFFu) << int(0xFFFFFDFFu))
            << (S() << "0-8,10-39" << "0-8,10-39") << (L() << 39 << 39) << (S() << "0-8,10-39") << int(0xFFFFFDFFu)
            << "0-8,10-39" << "0-8,10-39" << "0-8,10-39" << "9" << "9";
        QTest::newRow("until it comes back") << "click 9; offline 9; host 1 9; offline"
            << (L() << int(0xFFFFFDFFu) << int(0xFFFFFDFFu)) << (S() << "0-8,10-39" << "0-8,10-39") << (L() << 39 << 39)
            << (S() << "0-8,10-39" << strAll) << -1 << strAll << strAll << strAll << e << e;
        QTest::newRow("host's set with an unavailable processor, kept for its return") << "offline 9; set 8-9; offline"
            << L() << S() << L() << (S() << "0-8,10-39" << strAll) << 0x300 << "8-9" << strAll << "8-9" << e << e;
        QTest::newRow("the host's number counts available processors") << "allowed 0,2; number 2" << L() << S() << L()
            << (S() << "0,2") << 5 << "0,2" << "0,2" << "0,2" << "1,3-39" << "1,3-39";
        // Bits 1 and 3 stay, for processors 33 and 35.
        QTest::newRow("unavailable and offline alike") << "offline 1; allowed 0-2,4-39" << L() << S() << L()
            << (S() << "0,2-39" << "0,2,4-39") << -1 << "0,2,4-39" << "0,2,4-39" << "0,2,4-39"
            << "1,3" << "1,3";
        break;
    }
    case 130: {
        const QString strAll = QStringLiteral("0-129");
        QTest::newRow("construction") << "" << L() << S() << L() << S() << -1 << strAll << strAll << strAll << e << e;
        QTest::newRow("user disables 100") << "click 100" << (L() << -1) << (S() << "0-99,101-129") << (L() << 129)
            << S() << -1 << "0-99,101-129" << strAll << "0-99,101-129" << e << e;
        QTest::newRow("host sets 100 alone") << "set 100" << L() << S() << L() << S() << 16 << "100" << strAll
            << "100" << e << "100";
        QTest::newRow("64 to 127 offline") << "offline 64-127" << L() << S() << L() << (S() << "0-63,128-129")
            << -1 << "0-63,128-129" << "0-63,128-129" << "0-63,128-129" << "64-127" << "64-127";
        QTest::newRow("two left, one clicked off") << "allowed 128-129; click 128" << (L() << 2) << (S() << "129")
            << (L() << 1) << (S() << "128-129") << 2 << "129" << "128-129" << "129" << "0-127" << "0-127,129";
        QTest::newRow("affinity shrinking and growing") << "allowed 0-63; click 3; allowed 0-127; allowed all"
            << (L() << -1) << (S() << "0-2,4-63") << (L() << 63)
            << (S() << "0-63" << "0-127" << strAll) << -1 << "0-2,4-129" << strAll << "0-2,4-129" << e << e;
        break;
    }
    case 1100: {
        const QString strAll = QStringLiteral("0-1099");
        QTest::newRow("construction") << "" << L() << S() << L() << S() << -1 << strAll << strAll << strAll << e << e;
        QTest::newRow("user disables 1099") << "click 1099" << (L() << -1) << (S() << "0-1098") << (L() << 1099)
            << S() << -1 << "0-1098" << strAll << "0-1098" << e << e;
        QTest::newRow("host sets 1000 to 1099") << "set 1000-1099" << L() << S() << L() << S() << -1 << "1000-1099"
            << strAll << "1000-1099" << e << e;
        QTest::newRow("host sets 1055 alone: bit 31") << "set 1055" << L() << S() << L() << S() << int(0x80000000u)
            << "1055" << strAll << "1055" << e << "1055";
        QTest::newRow("500 to 1099 offline") << "offline 500-1099" << L() << S() << L() << (S() << "0-499") << -1
            << "0-499" << "0-499" << "0-499" << "500-1099" << "500-1099";
        QTest::newRow("and back, as they were") << "click 600; offline 500-1099; offline" << (L() << -1)
            << (S() << "0-599,601-1099") << (L() << 1099) << (S() << "0-499" << strAll) << -1 << "0-599,601-1099"
            << strAll << "0-599,601-1099" << e << e;
        QTest::newRow("affinity of the last 76, one clicked off") << "allowed 1024-1099; click 1024" << (L() << -1)
            << (S() << "1025-1099") << (L() << 75) << (S() << "1024-1099") << -1 << "1025-1099" << "1024-1099"
            << "1025-1099" << "0-1023" << "0-1023";
        QTest::newRow("all but one unavailable") << "allowed 1050" << L() << S() << L() << (S() << "1050")
            << (1 << 26) << "1050" << "1050" << "1050" << "0-1049,1051-1099" << strAll;
        break;
    }
    default:
        QSKIP("no cases worked out for this processor count");
    }
}

void tst_PanelStates::steps()
{
    QFETCH(QString, strOperations);
    QFETCH(QList<int>, lstMasks);
    QFETCH(QStringList, lstSets);
    QFETCH(QList<int>, lstWritten);
    QFETCH(QStringList, lstAvailable);
    QFETCH(int, nMask);
    QFETCH(QString, strEnabled);
    QFETCH(QString, strAvailable);
    QFETCH(QString, strEnabledLooks);
    QFETCH(QString, strUnavailableLooks);
    QFETCH(QString, strWithoutButton);

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    widenMeters(panel);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        pMeter->addCpuInfo(0);
    QSignalSpy maskSpy(&panel, SIGNAL(cpuAffinityChanged(int)));
    QSignalSpy setSpy(panel.processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged);
    QSignalSpy availableSpy(panel.processorSelection(), &ZuProcessorSelection::availableProcessorsChanged);
    PanelInvariants invariants(cpuCount());
    QString strButtons;
    QString strLooks = checkedLooks(panel, invariants, &strButtons);
    QVERIFY(!strLooks.isEmpty());

    QList<int> lstWrites;
    for (const QString &strOperation : strOperations.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList lstWords = strOperation.simplified().split(QLatin1Char(' '));
        const QString &strVerb = lstWords.at(0);
        const QString strArgument = lstWords.value(1);
        const int nSignalsBefore = maskSpy.count();
        QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), s_nNoWrite, false));
        if (strVerb == QLatin1String("click")) {
            clickButton(lstMeters.at(strArgument.toInt()));
            if (maskSpy.count() != nSignalsBefore)
                invariants.userSwitched(strArgument.toInt());
        } else if (strVerb == QLatin1String("host")) {
            panel.onCpuEnableStatusChanged(strArgument.toInt(), lstWords.value(2).toInt());
            invariants.hostSetState(lstWords.value(2).toInt());
        } else if (strVerb == QLatin1String("number")) {
            panel.setCpuEnableNumber(strArgument.toInt());
            invariants.hostSetAll();
        } else if (strVerb == QLatin1String("affinity")) {
            panel.setCpuAffinity(int(strArgument.toLongLong(0, 0)));
            invariants.hostSetAll();
        } else if (strVerb == QLatin1String("set")) {
            panel.setEnabledProcessors(setOf(strArgument));
            invariants.hostSetAll();
        } else if (strVerb == QLatin1String("offline") || strVerb == QLatin1String("allowed")) {
            if (strVerb == QLatin1String("offline"))
                FakePlatform::setOfflineIds(idsOf(strArgument));
            else if (strArgument == QLatin1String("all"))
                FakePlatform::allowAllIds();
            else
                FakePlatform::setAllowedIds(idsOf(strArgument));
            panel.showCpuUsage();
        } else {
            QFAIL(qPrintable(QLatin1String("bad operation: ") + strOperation));
        }

        const int nValue = m_pPref->value(QLatin1String(s_szKey)).toInt();
        if (nValue != s_nNoWrite)
            lstWrites.append(nValue);
        // A meter whose processor came or went shows its state anew.
        const QString strLooksBefore = strLooks;
        const QString strSeen = lookString(panel, true);
        for (int i = 0; i < strSeen.size(); ++i) {
            if ((strSeen.at(i) == QLatin1Char('x')) != (strLooksBefore.at(i) == QLatin1Char('x')))
                invariants.availabilityChanged(i);
        }
        const bool bToggled = maskSpy.count() != nSignalsBefore;
        strLooks = checkedLooks(panel, invariants, &strButtons, bToggled,
                                bToggled ? maskSpy.last().at(0).toInt() : 0, nValue);
        QVERIFY2(!strLooks.isEmpty(), qPrintable(QLatin1String("after ") + strOperation));
    }

    QList<int> lstMasksSeen;
    for (const QList<QVariant> &args : maskSpy)
        lstMasksSeen << args.at(0).toInt();
    QStringList lstSetsSeen;
    for (const QList<QVariant> &args : setSpy)
        lstSetsSeen << qvariant_cast<ZuProcessorSet>(args.at(0)).toListText();
    QStringList lstAvailableSeen;
    for (const QList<QVariant> &args : availableSpy)
        lstAvailableSeen << qvariant_cast<ZuProcessorSet>(args.at(0)).toListText();
    QCOMPARE(lstMasksSeen, lstMasks);
    QCOMPARE(lstSetsSeen, lstSets);
    QCOMPARE(lstWrites, lstWritten);
    QCOMPARE(lstAvailableSeen, lstAvailable);
    QCOMPARE(panel.cpuMask(), nMask);
    QCOMPARE(panel.enabledProcessors().toListText(), strEnabled);
    QCOMPARE(panel.processorSelection()->enabledProcessors(), panel.enabledProcessors());
    QCOMPARE(panel.availableProcessors().toListText(), strAvailable);
    QCOMPARE(panel.processorSelection()->availableProcessors(), panel.availableProcessors());
    QCOMPARE(placesOf(strLooks, QLatin1Char('1')), strEnabledLooks);
    QCOMPARE(placesOf(strLooks, QLatin1Char('x')), strUnavailableLooks);
    QCOMPARE(placesOf(strButtons, QLatin1Char('0')), strWithoutButton);
}

void tst_PanelStates::signalOrder()
{
    // A toggle: the mask, then the set, then the preference; what each
    // receiver sees of the panel and the store at that moment.
    const int n = cpuCount();
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    widenMeters(panel);
    QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), 7, false));

    QStringList lstSeen;
    const auto seen = [&](const char *pszWhat) {
        lstSeen << QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(pszWhat))
                       .arg(m_pPref->value(QLatin1String(s_szKey)).toInt())
                       .arg(panel.enabledProcessors().toListText())
                       .arg(panel.cpuMask());
    };
    connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, this, [&]() { seen("mask"); });
    connect(panel.processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged, this,
            [&](const ZuProcessorSet &set) {
                QCOMPARE(set, panel.enabledProcessors());
                seen("set");
            });
    connect(panel.processorSelection(), &ZuProcessorSelection::availableProcessorsChanged, this,
            [&]() { seen("available"); });

    // The last processor, whose bit is its own only below 33 processors.
    ZuCpuInfoWidget *pLast = metersOf(panel).last();
    ZuProcessorSet withoutLast = allIds();
    withoutLast.remove(CZuCpuInfoEx::GetProcessorId(n - 1));
    const QString strWithoutLast = withoutLast.toListText();
    const int nMaskWithoutLast = n <= 32 ? int((1u << (n - 1)) - 1u) : -1;
    clickButton(pLast);
    const QString strAfter = QStringLiteral("%1 %2").arg(strWithoutLast).arg(nMaskWithoutLast);
    QCOMPARE(lstSeen, QStringList() << QStringLiteral("mask 7 ") + strAfter << QStringLiteral("set 7 ") + strAfter);
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), n - 1);

    // The host's own calls signal nothing and write nothing.
    lstSeen.clear();
    QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), 7, false));
    panel.setCpuAffinity(3);
    panel.setCpuEnableNumber(-1);
    panel.setEnabledProcessors(setOf(QStringLiteral("0")));
    panel.showCpuUsage();
    QCOMPARE(lstSeen, QStringList());
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), 7);
}

void tst_PanelStates::availabilitySignalsAlone()
{
    // A change of availability signals the available set once, after the
    // refresh's text, and neither the mask nor the enabled set; nothing is
    // written. An unchanged one signals nothing.
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    QStringList lstSeen;
    connect(&panel, &ZuCpuInfoWnd::totleCpuUsage, this, [&]() { lstSeen << QStringLiteral("text"); });
    connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, this, [&]() { lstSeen << QStringLiteral("mask"); });
    connect(panel.processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged, this,
            [&]() { lstSeen << QStringLiteral("set"); });
    connect(panel.processorSelection(), &ZuProcessorSelection::availableProcessorsChanged, this,
            [&](const ZuProcessorSet &set) {
                // The meters already show it.
                lstSeen << QStringLiteral("available ") + set.toListText() + QLatin1Char(' ')
                               + panel.enabledProcessors().toListText();
            });
    QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), s_nNoWrite, false));

    const int nLast = CZuCpuInfoEx::GetProcessorId(cpuCount() - 1);
    const int nCallsBefore = FakePlatform::availabilityCalls();
    FakePlatform::setOfflineIds(std::vector<int>(1, nLast));
    panel.showCpuUsage();
    panel.showCpuUsage();
    FakePlatform::setOfflineIds(std::vector<int>());
    panel.showCpuUsage();
    // One read of the availability per refresh.
    QCOMPARE(FakePlatform::availabilityCalls(), nCallsBefore + 3);

    const QString strAll = allIds().toListText();
    ZuProcessorSet withoutLast = allIds();
    withoutLast.remove(nLast);
    QCOMPARE(lstSeen, QStringList() << "text" << "available " + withoutLast.toListText() + ' ' + withoutLast.toListText()
                                    << "text" << "text" << "available " + strAll + ' ' + strAll);
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), s_nNoWrite);
}

void tst_PanelStates::hostDeletesThePanelOnTheText()
{
    // The refresh that brings a change of availability ends with the
    // panel, if the host deletes it on the refresh's text.
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
    timerOf(*pPanel)->stop();
    const QPointer<ZuCpuInfoWnd> guard(pPanel);
    bool bAvailableSeen = false;
    connect(pPanel->processorSelection(), &ZuProcessorSelection::availableProcessorsChanged, this,
            [&]() { bAvailableSeen = true; });
    connect(pPanel, &ZuCpuInfoWnd::totleCpuUsage, this, [&]() { delete pPanel; });
    FakePlatform::setOfflineIds(std::vector<int>(1, CZuCpuInfoEx::GetProcessorId(cpuCount() - 1)));
    pPanel->showCpuUsage();
    QVERIFY(!guard);
    QVERIFY(!bAvailableSeen);
}

void tst_PanelStates::selectionOfAPanelBeingDeleted()
{
    // The selection outlives the panel's states by a little: the meters,
    // children made before it, go first, and a host that reads the sets
    // on a meter's destruction gets empty sets, not freed states.
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
    timerOf(*pPanel)->stop();
    const QPointer<ZuProcessorSelection> pSelection(pPanel->processorSelection());
    QVERIFY(!pSelection->enabledProcessors().isEmpty());
    QStringList lstSeen;
    connect(metersOf(*pPanel).first(), &QObject::destroyed, this, [&]() {
        QVERIFY(pSelection);
        lstSeen << pSelection->enabledProcessors().toListText() << pSelection->availableProcessors().toListText();
    });
    delete pPanel;
    QVERIFY(!pSelection);
    QCOMPARE(lstSeen, QStringList() << QString() << QString());
}

void tst_PanelStates::changesThroughTheSelectionShow()
{
    // The panel shows its selection: a host that sets the enabled set or
    // refreshes the availability through the selection itself sees the
    // meters follow before the set's signal, as after the panel's calls.
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    widenMeters(panel);
    for (ZuCpuInfoWidget *pMeter : metersOf(panel))
        pMeter->addCpuInfo(0);
    PanelInvariants invariants(cpuCount());
    ZuProcessorSelection *pSelection = panel.processorSelection();
    QStringList lstSeen;
    connect(pSelection, &ZuProcessorSelection::enabledSetChanged, this,
            [&](const ZuProcessorSet &set) { lstSeen << set.toListText() + QLatin1Char(' ') + lookString(panel, true); });
    connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, this, [&]() { lstSeen << QStringLiteral("mask"); });

    const int nFirst = CZuCpuInfoEx::GetProcessorId(0);
    const QString strOnlyFirst = QLatin1Char('1') + QString(cpuCount() - 1, QLatin1Char('0'));
    pSelection->setEnabledProcessors(ZuProcessorSet::range(nFirst, nFirst));
    invariants.hostSetAll();
    QString strButtons;
    QCOMPARE(checkedLooks(panel, invariants, &strButtons), strOnlyFirst);

    // The first processor goes away: its meter shows it, and the enabled set
    // is empty.
    FakePlatform::setOfflineIds(std::vector<int>(1, nFirst));
    QVERIFY(pSelection->refreshAvailability());
    invariants.availabilityChanged(0);
    const QString strFirstGone = QLatin1Char('x') + QString(cpuCount() - 1, QLatin1Char('0'));
    QCOMPARE(checkedLooks(panel, invariants, &strButtons), strFirstGone);
    QCOMPARE(lstSeen, QStringList() << QString::number(nFirst) + QLatin1Char(' ') + strOnlyFirst
                                    << QLatin1Char(' ') + strFirstGone);
}

void tst_PanelStates::queuedConnections()
{
    // Both sets travel through queued connections, as to a host's object in
    // another thread, and arrive whole.
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    widenMeters(panel);
    SetRelay enabledRelay;
    SetRelay availableRelay;
    QVERIFY(connect(panel.processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged, &enabledRelay,
                    &SetRelay::relayed, Qt::QueuedConnection));
    QVERIFY(connect(panel.processorSelection(), SIGNAL(availableProcessorsChanged(ZuProcessorSet)), &availableRelay,
                    SIGNAL(relayed(ZuProcessorSet)), Qt::QueuedConnection));
    QSignalSpy enabledSpy(&enabledRelay, &SetRelay::relayed);
    QSignalSpy availableSpy(&availableRelay, SIGNAL(relayed(ZuProcessorSet)));

    ZuCpuInfoWidget *pMeter = metersOf(panel).at(1);
    ZuProcessorSet expectedEnabled = panel.enabledProcessors();
    expectedEnabled.remove(CZuCpuInfoEx::GetProcessorId(1));
    clickButton(pMeter);
    FakePlatform::setOfflineIds(std::vector<int>(1, CZuCpuInfoEx::GetProcessorId(0)));
    panel.showCpuUsage();
    QCOMPARE(enabledSpy.count(), 0);
    QCOMPARE(availableSpy.count(), 0);

    QTRY_COMPARE(enabledSpy.count(), 1);
    QTRY_COMPARE(availableSpy.count(), 1);
    QCOMPARE(qvariant_cast<ZuProcessorSet>(enabledSpy.at(0).at(0)), expectedEnabled);
    ZuProcessorSet expectedAvailable = allIds();
    expectedAvailable.remove(CZuCpuInfoEx::GetProcessorId(0));
    QCOMPARE(qvariant_cast<ZuProcessorSet>(availableSpy.at(0).at(0)), expectedAvailable);
}

void tst_PanelStates::unavailableTexts_data()
{
    QTest::addColumn<QString>("strOffline");
    QTest::addColumn<QString>("strAllowed"); // empty: every processor
    QTest::addColumn<int>("nMeter");
    QTest::addColumn<QString>("strTip");     // over the button square
    QTest::addColumn<QString>("strDescription");

    if (cpuCount() != 40)
        QSKIP("worked out for 40 processors");
    if (sparseIds()) {
        // The number is the meter's, as in its name "CPU 17", not the id.
        QTest::newRow("processor 33 offline, meter 17") << "33" << "" << 17 << "CPU 17 is offline"
                                                        << "CPU 17 is offline";
        QTest::newRow("processor 33 not allowed") << "" << "0-32,34-55" << 17
            << "CPU 17 is not available to this application" << "CPU 17 is not available to this application";
        return;
    }
    QTest::newRow("offline") << "5" << "" << 5 << "CPU 5 is offline" << "CPU 5 is offline";
    QTest::newRow("not allowed") << "" << "0-4,6-39" << 5 << "CPU 5 is not available to this application"
                                 << "CPU 5 is not available to this application";
    QTest::newRow("offline and not allowed: offline") << "5" << "0-4" << 5 << "CPU 5 is offline"
                                                      << "CPU 5 is offline";
    QTest::newRow("beside an offline one") << "5" << "" << 4 << "Disable CPU" << "Load 0%, enabled";
    QTest::newRow("processor 0") << "0" << "" << 0 << "CPU 0 is offline" << "CPU 0 is offline";
    QTest::newRow("the last one") << "" << "0-38" << 39 << "CPU 39 is not available to this application"
                                  << "CPU 39 is not available to this application";
}

void tst_PanelStates::unavailableTexts()
{
    QFETCH(QString, strOffline);
    QFETCH(QString, strAllowed);
    QFETCH(int, nMeter);
    QFETCH(QString, strTip);
    QFETCH(QString, strDescription);

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    widenMeters(panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    FakePlatform::setOfflineIds(idsOf(strOffline));
    if (!strAllowed.isEmpty())
        FakePlatform::setAllowedIds(idsOf(strAllowed));
    panel.showCpuUsage();

    ZuCpuInfoWidget *pMeter = metersOf(panel).at(nMeter);
    moveMouse(pMeter, buttonCentre(pMeter));
    QHelpEvent help(QEvent::ToolTip, buttonCentre(pMeter), pMeter->mapToGlobal(buttonCentre(pMeter)));
    QCoreApplication::sendEvent(pMeter, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), strTip);
    QCOMPARE(pMeter->accessibleDescription(), strDescription);
}

void tst_PanelStates::availabilityReadAtConstruction()
{
    // A panel in a restricted process knows it from the start: before the
    // first refresh its sets, its mask and its meters leave out what the
    // application cannot use.
    if (cpuCount() != 40 || sparseIds())
        QSKIP("worked out for 40 processors");
    FakePlatform::setAllowedIds(idsOf(QStringLiteral("0,2")));
    FakePlatform::setOfflineIds(idsOf(QStringLiteral("39")));
    ZuCpuInfoWnd panel;
    QCOMPARE(panel.availableProcessors().toListText(), QStringLiteral("0,2"));
    QCOMPARE(panel.enabledProcessors().toListText(), QStringLiteral("0,2"));
    QCOMPARE(panel.cpuMask(), 5);
    widenMeters(panel);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        pMeter->addCpuInfo(0);
    QCOMPARE(placesOf(lookString(panel, true), QLatin1Char('x')), QStringLiteral("1,3-39"));
    QCOMPARE(lstMeters.at(39)->accessibleDescription(), QStringLiteral("CPU 39 is offline"));
    QCOMPARE(lstMeters.at(1)->accessibleDescription(), QStringLiteral("CPU 1 is not available to this application"));

    // The user's toggle writes the count of usable processors.
    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));
    clickButton(lstMeters.at(2));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), 1);
    QVERIFY(!lookOf(lstMeters.at(0)).bOffered);
}

void tst_PanelStates::usePrefFile(const QByteArray &baLines)
{
    dropPref(m_pPref);
    QFile file(prefPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(baLines);
    file.close();
    m_pPref.reset(new ZuPref(prefPath()));
    QCOMPARE(m_pPref->status(), ZuPref::NoError);
    application()->setPref(m_pPref.data());
}

void tst_PanelStates::exactChoiceRestored_data()
{
    QTest::addColumn<QByteArray>("baStored");   // the line in the file; empty: no value
    QTest::addColumn<QString>("strAllowed");    // empty: every processor
    QTest::addColumn<QString>("strOffline");
    QTest::addColumn<QString>("strEnabled");    // after the key is set
    QTest::addColumn<QString>("strLogged");     // in the one message logged; empty: none
    QTest::addColumn<bool>("bProblem");         // exactChoiceProblem() says why

    // The host has restored a count of 2 before: where the list cannot be
    // used, processors 0 and 1 stay.
    QTest::newRow("nothing stored") << QByteArray() << QString() << QString()
                                    << "0-1" << QString() << false;
    QTest::newRow("a list") << QByteArray("\"1,3,7-9\"") << QString() << QString()
                            << "1,3,7-9" << QString() << false;
    QTest::newRow("a list without quotes") << QByteArray("1,3,7-9") << QString() << QString()
                                           << "1,3,7-9" << QString() << false;
    QTest::newRow("every processor") << QByteArray("0-39") << QString() << QString()
                                     << "0-39" << QString() << false;
    QTest::newRow("an offline processor among them")
        << QByteArray("\"5-7\"") << QString() << "6" << "5,7" << "processors '6' of the stored list" << false;
    QTest::newRow("processors not allowed among them")
        << QByteArray("\"2-5\"") << "0-3" << QString() << "2-3" << "'4-5'" << false;
    QTest::newRow("processors the machine lacks") << QByteArray("\"3,40-63\"") << QString() << QString()
                                                  << "3" << "'40-63'" << false;
    QTest::newRow("unreadable") << QByteArray("\"1,,2\"") << QString() << QString()
                                << "0-1" << "cannot be read (an empty element at offset 2)" << true;
    QTest::newRow("not a list") << QByteArray("\"0x3\"") << QString() << QString()
                                << "0-1" << "cannot be read (an unexpected character" << true;
    QTest::newRow("a reversed range") << QByteArray("\"9-3\"") << QString() << QString()
                                      << "0-1" << "a reversed range" << true;
    QTest::newRow("only processors not allowed") << QByteArray("\"5-9\"") << "0-3" << QString()
                                                 << "0-1" << "is available (0-3 are)" << true;
    QTest::newRow("only offline processors") << QByteArray("\"2\"") << QString() << "2" << "0-1"
                                             << "no processor of the stored list '2'" << true;
    QTest::newRow("empty") << QByteArray("\"\"") << QString() << QString() << "0-1" << "is empty" << true;
    QTest::newRow("a huge number") << QByteArray("\"99999999999\"") << QString() << QString()
                                   << "0-1" << "a processor number too large" << true;
    QTest::newRow("a huge text") << ("\"" + QByteArray(100000, '9') + "\"") << QString() << QString()
                                 << "0-1" << "a processor number too large" << true;
    QTest::newRow("control characters") << QByteArray("\"\x1b[2J\x07\"") << QString() << QString()
                                        << "0-1" << "'\\x1b[2J\\x07' cannot be read" << true;
    QByteArray baLong;
    for (int nId = 0; nId < 20000; nId += 2)
        baLong += QByteArray::number(nId) + ',';
    baLong.chop(1);
    QTest::newRow("a long list") << ("\"" + baLong + "\"") << QString() << QString()
                                 << "0-38:2" << "'40,42,44," << false;
}

void tst_PanelStates::exactChoiceRestored()
{
    QFETCH(QByteArray, baStored);
    QFETCH(QString, strAllowed);
    QFETCH(QString, strOffline);
    QFETCH(QString, strEnabled);
    QFETCH(QString, strLogged);
    QFETCH(bool, bProblem);
    if (cpuCount() != 40 || sparseIds())
        QSKIP("worked out for 40 processors");
    QByteArray baFile("[General]\nSettingCpuCoreCount=2\n");
    if (!baStored.isEmpty())
        baFile += QByteArray(s_szChoiceKey) + '=' + baStored + '\n';
    usePrefFile(baFile);
    if (!strAllowed.isEmpty())
        FakePlatform::setAllowedIds(idsOf(strAllowed));
    if (!strOffline.isEmpty())
        FakePlatform::setOfflineIds(idsOf(strOffline));
    QFile::remove(logPath());

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    panel.setCpuEnableNumber(2);
    QSignalSpy spyMask(&panel, SIGNAL(cpuAffinityChanged(int)));
    QSignalSpy spySet(panel.processorSelection(), &ZuProcessorSelection::enabledProcessorsChanged);
    panel.setExactChoiceKey(QLatin1String(s_szChoiceKey));

    QCOMPARE(panel.exactChoiceKey(), QLatin1String(s_szChoiceKey));
    ZuProcessorSet expected;
    if (strEnabled.endsWith(QLatin1String(":2"))) {
        for (int nId = 0; nId <= 38; nId += 2)
            expected.insert(nId);
    } else {
        expected = setOf(strEnabled);
    }
    QCOMPARE(panel.enabledProcessors().toListText(), expected.toListText());
    // Restored silently, like the host's own calls; nothing written.
    QCOMPARE(spyMask.count(), 0);
    QCOMPARE(spySet.count(), 0);
    QCOMPARE(QFileInfo(prefPath()).size(), qint64(baFile.size()));

    const QStringList lstMessages = loggedMessages();
    if (strLogged.isEmpty()) {
        QCOMPARE(lstMessages, QStringList());
    } else {
        QCOMPARE(lstMessages.size(), 1);
        QVERIFY2(lstMessages.first().contains(strLogged), qPrintable(lstMessages.first()));
        QVERIFY2(lstMessages.first().contains(QLatin1String(s_szChoiceKey)), qPrintable(lstMessages.first()));
        // A huge value is cut short, and no control character reaches the log.
        QVERIFY(lstMessages.first().size() < 300);
        for (const QChar c : lstMessages.first())
            QVERIFY(c.unicode() >= 0x20);
    }
    QCOMPARE(!panel.exactChoiceProblem().isEmpty(), bProblem);
    if (bProblem)
        QVERIFY2(panel.exactChoiceProblem().contains(strLogged), qPrintable(panel.exactChoiceProblem()));

    // An unavailable processor of the list comes back enabled.
    FakePlatform::allowAllIds();
    FakePlatform::setOfflineIds(std::vector<int>());
    panel.showCpuUsage();
    if (!bProblem && !baStored.isEmpty() && !strEnabled.endsWith(QLatin1String(":2"))) {
        const ZuProcessorSet stored = setOf(QString::fromLatin1(baStored).remove(QLatin1Char('"')));
        QCOMPARE(panel.enabledProcessors().toListText(), stored.intersected(allIds()).toListText());
    }
}

void tst_PanelStates::exactChoiceKeptForUnavailable()
{
    // A run under a narrower affinity, processor 5 off from before: the
    // user turns processor 1 off. The processors the panel could not offer
    // keep their state: at the next unconfined start 4 and 6-39 are on,
    // 1 and 5 off.
    if (cpuCount() != 40 || sparseIds())
        QSKIP("worked out for 40 processors");
    const QString strKey = QLatin1String(s_szChoiceKey);
    usePrefFile(QByteArray("[General]\nExactChoice=\"0-4,6-39\"\n"));
    FakePlatform::setAllowedIds(idsOf(QStringLiteral("0-3")));
    {
        ZuCpuInfoWnd panel;
        timerOf(panel)->stop();
        panel.setExactChoiceKey(strKey);
        QCOMPARE(panel.enabledProcessors().toListText(), QStringLiteral("0-3"));
        widenMeters(panel);
        clickButton(metersOf(panel).at(1));
        QCOMPARE(panel.enabledProcessors().toListText(), QStringLiteral("0,2-3"));
        QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), 3);
        QCOMPARE(m_pPref->value(strKey).toString(), QStringLiteral("0,2-4,6-39"));
        // The menu's choices are stored the same way: the processor left
        // out comes back, what the user chose for the others stays.
        panel.onCpuEnableStatusChanged(1, 1);
        QCOMPARE(m_pPref->value(strKey).toString(), QStringLiteral("0-4,6-39"));
        panel.onCpuEnableStatusChanged(0, 1);
    }
    QCOMPARE(QSettings(prefPath(), QSettings::IniFormat).value(strKey).toString(), QStringLiteral("0,2-4,6-39"));

    FakePlatform::allowAllIds();
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    panel.setExactChoiceKey(strKey);
    QCOMPARE(panel.enabledProcessors().toListText(), QStringLiteral("0,2-4,6-39"));
    QCOMPARE(panel.exactChoiceProblem(), QString());
}

void tst_PanelStates::exactChoiceOffWritesNoOtherKey_data()
{
    QTest::addColumn<QString>("strKey");
    QTest::addColumn<QString>("strThenKey");
    QTest::addColumn<QStringList>("lstKeys");
    QTest::newRow("never on") << QString() << QString() << QStringList{ QLatin1String(s_szKey) };
    QTest::newRow("on, then off") << QString::fromLatin1(s_szChoiceKey) << QString()
                                  << QStringList{ QLatin1String(s_szKey) };
    QTest::newRow("on") << QString() << QString::fromLatin1(s_szChoiceKey)
                        << QStringList{ QLatin1String(s_szChoiceKey), QLatin1String(s_szKey) };
    QTest::newRow("another key") << QString::fromLatin1(s_szChoiceKey) << QStringLiteral("Other")
                                 << QStringList{ QStringLiteral("Other"), QLatin1String(s_szKey) };
}

void tst_PanelStates::exactChoiceOffWritesNoOtherKey()
{
    QFETCH(QString, strKey);
    QFETCH(QString, strThenKey);
    QFETCH(QStringList, lstKeys);
    if (cpuCount() < 2)
        QSKIP("needs two processors");
    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    if (!strKey.isEmpty())
        panel.setExactChoiceKey(strKey);
    panel.setExactChoiceKey(strThenKey);
    QCOMPARE(panel.exactChoiceKey(), strThenKey);
    QCOMPARE(keysOnDisk(), QStringList());
    panel.onCpuEnableStatusChanged(0, 0);
    QCOMPARE(keysOnDisk(), lstKeys);
    if (!strThenKey.isEmpty())
        QCOMPARE(m_pPref->value(strThenKey).toString(), panel.enabledProcessors().toListText());
}

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    tst_PanelStates test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelstates.moc"
