#include "paneltestsupport.h"

#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

using namespace PanelTest;

class tst_WindowsBackend : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void panelOnRealProcessorCount();
    void logBesideTempUnderDllName();

private:
    static QString logPath(int nNumber)
    {
        return QDir::tempPath() + QLatin1String("/zucpuinfo.dll.") + QString::number(nNumber)
               + QLatin1String(".log");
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
    QCOMPARE(panel.cpuMask(), int((1u << nSystem) - 1));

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

QTEST_MAIN(tst_WindowsBackend)
#include "tst_windowsbackend.moc"
