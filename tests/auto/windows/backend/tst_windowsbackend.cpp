#include "exportredirect.h"
#include "paneltestsupport.h"

#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

using namespace PanelTest;

namespace {

// SystemProcessorPerformanceInformation: the per-processor times records.
const ULONG ProcessorTimesClass = 8;

typedef LONG(NTAPI *SystemQueryFunction)(ULONG, PVOID, ULONG, PULONG);

// What the redirected NtQuerySystemInformation answers the times query
// with (0 passes it on to the real one), and how often it was asked.
SystemQueryFunction g_pfnRealQuery = 0;
volatile LONG g_nTimesRefusal = 0;
volatile LONG g_nTimesQueries = 0;

LONG NTAPI redirectedQuery(ULONG nClass, PVOID pBuffer, ULONG nLength, PULONG pnReturned)
{
    if (nClass == ProcessorTimesClass) {
        InterlockedIncrement(&g_nTimesQueries);
        const LONG nRefusal = g_nTimesRefusal;
        if (nRefusal != 0)
            return nRefusal;
    }
    // Everything else (the time zone for the log's time, for one) is the
    // system's own answer.
    return g_pfnRealQuery(nClass, pBuffer, nLength, pnReturned);
}

// While it lives, whoever looks NtQuerySystemInformation up in ntdll gets
// redirectedQuery, refusing the times query with the status given.
class RefusedTimesQuery
{
public:
    explicit RefusedTimesQuery(LONG nStatus)
        : m_redirect(L"ntdll.dll", "NtQuerySystemInformation", reinterpret_cast<void *>(&redirectedQuery))
    {
        g_pfnRealQuery = reinterpret_cast<SystemQueryFunction>(m_redirect.original());
        g_nTimesRefusal = nStatus;
        g_nTimesQueries = 0;
    }
    ~RefusedTimesQuery() { g_nTimesRefusal = 0; }

    bool isActive() const { return m_redirect.isActive(); }
    void answerAgain() { g_nTimesRefusal = 0; }
    static LONG queries() { return g_nTimesQueries; }

private:
    ExportRedirect m_redirect;
};

} // namespace

class tst_WindowsBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void panelOnRealProcessorCount();
    void logBesideTempUnderDllName();
    void samplerAfterRefusedQuery_data();
    void samplerAfterRefusedQuery();
    void panelAfterRefusedQuery_data() { samplerAfterRefusedQuery_data(); }
    void panelAfterRefusedQuery();

private:
    static QString logPath(int nNumber)
    {
        return QDir::tempPath() + QLatin1String("/zucpuinfo.dll.") + QString::number(nNumber)
               + QLatin1String(".log");
    }
    // The functions named in the log's lines, in order.
    static QStringList loggedFunctions()
    {
        QStringList lstFunctions;
        QFile log(logPath(1));
        if (!log.open(QIODevice::ReadOnly))
            return lstFunctions;
        const QRegularExpression reFunction(QLatin1String(": in (\\S+) : "));
        const QList<QByteArray> lstLines = log.readAll().split('\n');
        for (const QByteArray &line : lstLines) {
            const QRegularExpressionMatch match = reFunction.match(QString::fromUtf8(line));
            if (match.hasMatch())
                lstFunctions << match.captured(1);
        }
        return lstFunctions;
    }
    // A multi-group machine reads the times through NtQuerySystemInformationEx.
    static bool oneProcessorGroup()
    {
        return GetActiveProcessorCount(ALL_PROCESSOR_GROUPS) == GetActiveProcessorCount(0);
    }
};

void tst_WindowsBackend::init()
{
    QFile::remove(logPath(1));
    QFile::remove(logPath(2));
}

void tst_WindowsBackend::panelOnRealProcessorCount()
{
    // What the system reports to the process; a WOW64 process and a mask
    // of int bits are not this test's subject, so the machine must fit.
    const int nSystem = int(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
    QVERIFY(nSystem >= 1);
    if (nSystem > 31)
        QSKIP("more processors than the panel's int mask shows at once");
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), nSystem);

    ZuCpuInfoWnd panel;
    resizePanel(panel, 30 * nSystem);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), nSystem);
    // Every processor the process may run on starts enabled: all of them,
    // unless it was started confined (start /affinity, a job; under wine,
    // taskset).
    DWORD_PTR nProcessMask = 0;
    DWORD_PTR nSystemMask = 0;
    QVERIFY(GetProcessAffinityMask(GetCurrentProcess(), &nProcessMask, &nSystemMask));
    QCOMPARE(panel.cpuMask(), int(nProcessMask & ((DWORD_PTR(1) << nSystem) - 1)));

    // Real samples through the system's counters: the panel's own timer
    // refreshes it once a second, and each refresh reports the total.
    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 2, 20000);
    QVERIFY(!spy.last().at(0).toString().isEmpty());

    // Nothing failed on the way: no log was written.
    QVERIFY2(!QFile::exists(logPath(1)), qPrintable(logPath(1)));
}

void tst_WindowsBackend::logBesideTempUnderDllName()
{
    ZuCpuInfoWnd panel;
    const int nCount = CZuCpuInfoEx::GetCpuNumber();

    // A count past the processors is refused and reported.
    panel.setCpuEnableNumber(nCount + 1);
    QFile log(logPath(1));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logPath(1)));
    const QList<QByteArray> lstLines = log.readAll().split('\n');
    log.close();
    QVERIFY(lstLines.size() >= 2);
    QVERIFY2(lstLines.at(0).contains(": in ZuCpuInfoWnd::setCpuEnableNumber : "), lstLines.at(0).constData());
    QVERIFY(!QFile::exists(logPath(2)));

    // Past 8192 bytes the log becomes the copy and a new one begins.
    for (int i = 0; i < 1000 && !QFile::exists(logPath(2)); ++i)
        panel.setCpuEnableNumber(nCount + 1);
    QVERIFY(QFile::exists(logPath(2)));
    QVERIFY(QFileInfo(logPath(2)).size() >= 8192);
    panel.setCpuEnableNumber(nCount + 1);
    QVERIFY(QFile::exists(logPath(1)));
    QVERIFY(QFileInfo(logPath(1)).size() < 8192);
}

void tst_WindowsBackend::samplerAfterRefusedQuery_data()
{
    QTest::addColumn<qint64>("status");
    // An error, the one a short buffer gets, and a warning: all of them
    // leave the records unfilled.
    QTest::newRow("unsuccessful") << qint64(0xC0000001);
    QTest::newRow("info length mismatch") << qint64(0xC0000004);
    QTest::newRow("buffer overflow") << qint64(0x80000005);
}

void tst_WindowsBackend::samplerAfterRefusedQuery()
{
    QFETCH(qint64, status);
    if (!oneProcessorGroup())
        QSKIP("several processor groups: the times come from NtQuerySystemInformationEx");
    RefusedTimesQuery refusal{LONG(status)};
    QVERIFY(refusal.isActive());

    // The sampler looks the query up when it is made, and its first
    // reading is refused.
    CZuCpuInfoEx sampler;
    QVERIFY2(refusal.queries() == 1, "the sampler did not query through ntdll's export");
    QCOMPARE(loggedFunctions(), QStringList() << QLatin1String("CZuCpuInfoEx::InitData"));

    // A refused sample: one zero value, a zero total, and a line more.
    QQueue<float> queUsage;
    QCOMPARE(sampler.GetCpuUsage(queUsage), 0.0f);
    QCOMPARE(queUsage.size(), 1);
    QCOMPARE(queUsage.at(0), 0.0f);
    QCOMPARE(loggedFunctions(), QStringList() << QLatin1String("CZuCpuInfoEx::InitData")
                                              << QLatin1String("CZuCpuInfoEx::GetCpuUsage"));

    // Answered again: a value per processor, measured from the system's
    // start since no reading came before, and nothing more logged.
    refusal.answerAgain();
    queUsage.clear();
    const float fTotal = sampler.GetCpuUsage(queUsage);
    QCOMPARE(refusal.queries(), 3L);
    QCOMPARE(queUsage.size(), CZuCpuInfoEx::GetCpuNumber());
    for (float fUsage : queUsage)
        QVERIFY2(fUsage >= 0.0f && fUsage <= 1.0f, qPrintable(QString::number(double(fUsage))));
    QVERIFY2(fTotal >= 0.0f && fTotal <= 100.0f, qPrintable(QString::number(double(fTotal))));
    QCOMPARE(loggedFunctions().size(), 2);
}

void tst_WindowsBackend::panelAfterRefusedQuery()
{
    QFETCH(qint64, status);
    if (!oneProcessorGroup())
        QSKIP("several processor groups: the times come from NtQuerySystemInformationEx");
    RefusedTimesQuery refusal{LONG(status)};
    QVERIFY(refusal.isActive());

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));

    // The panel goes on through a refused sample and shows a zero total.
    panel.showCpuUsage();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString::fromLatin1("CPU: 0.00%"));
    QCOMPARE(loggedFunctions(), QStringList() << QLatin1String("CZuCpuInfoEx::InitData")
                                              << QLatin1String("CZuCpuInfoEx::GetCpuUsage"));

    // And takes up real samples when the system answers again.
    refusal.answerAgain();
    panel.showCpuUsage();
    panel.showCpuUsage();
    QCOMPARE(spy.count(), 3);
    const QRegularExpression reTotal(QLatin1String("^CPU:( \\d|\\d\\d|100)\\.\\d\\d%$"));
    QVERIFY2(reTotal.match(spy.at(2).at(0).toString()).hasMatch(), qPrintable(spy.at(2).at(0).toString()));
    QCOMPARE(refusal.queries(), 4L);
    QCOMPARE(loggedFunctions().size(), 2);
}

QTEST_MAIN(tst_WindowsBackend)
#include "tst_windowsbackend.moc"
