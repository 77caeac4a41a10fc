#include "paneltestsupport.h"

#include "fakeplatform.h"
#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace PanelTest;

namespace {

QStringList panelLogLines()
{
    QFile file(QDir::tempPath() + QLatin1String("/libzucpuinfo.so.1.log"));
    QStringList lst;
    if (!file.open(QIODevice::ReadOnly))
        return lst;
    // Each report is a header line and a message line; keep the panel's.
    const QStringList lstLines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i + 1 < lstLines.size(); i += 2) {
        if (lstLines.at(i).contains(QLatin1String(": in ZuCpuInfoWnd::")))
            lst << lstLines.at(i) << lstLines.at(i + 1);
    }
    return lst;
}

} // namespace

class tst_ZuCpuInfoWndPlainApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toggleWithoutHostApplication();
    void meterCountFixedAtConstruction();
};

void tst_ZuCpuInfoWndPlainApp::toggleWithoutHostApplication()
{
    if (qgetenv("ZU_FAKE_CPUS") != "4")
        QSKIP("worked out for four processors");
    QVERIFY(QCoreApplication::instance());
    QVERIFY(!qobject_cast<ZuApplication *>(QCoreApplication::instance()));

    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    for (int i = 0; i < lstMeters.size(); ++i)
        lstMeters.at(i)->addCpuInfo(0);
    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));

    // Everything but the preference write happens as usual.
    clickButton(lstMeters.at(1));
    panel.onCpuEnableStatusChanged(0, 2);
    clickButton(lstMeters.at(3));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toInt(), 13);
    QCOMPARE(spy.at(1).at(0).toInt(), 9);
    QCOMPARE(spy.at(2).at(0).toInt(), 1);
    QCOMPARE(panel.cpuMask(), 1);
    QCOMPARE(lookString(panel, true), QString::fromLatin1("1010"));
    QCOMPARE(lookString(panel, false), QString::fromLatin1("0111"));
}

void tst_ZuCpuInfoWndPlainApp::meterCountFixedAtConstruction()
{
    if (qgetenv("ZU_FAKE_CPUS") != "0")
        QSKIP("needs a process whose processor count was never obtained (ZU_FAKE_CPUS=0)");

    // The system gives no count: the panel is built for one processor.
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 1);
    ZuCpuInfoWnd panel;
    QCOMPARE(metersOf(panel).size(), 1);
    ZuCpuInfoWidget *pMeter = metersOf(panel).at(0);

    // Later the system tells of four; the panel keeps to its one meter.
    FakePlatform::setProcessorCount(4);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 4);

    resizePanel(panel, 30);
    QCOMPARE(pMeter->width(), 28);

    QFile::remove(QDir::tempPath() + QLatin1String("/libzucpuinfo.so.1.log"));
    panel.setCpuEnableNumber(2);
    const QStringList lstLog = panelLogLines();
    QCOMPARE(lstLog.size(), 2);
    QVERIFY(lstLog.at(0).contains(QLatin1String(": in ZuCpuInfoWnd::setCpuEnableNumber : ")));
    QCOMPARE(lstLog.at(1), QString());

    panel.setCpuAffinity(15);
    QCOMPARE(panel.cpuMask(), 1);

    QSignalSpy maskSpy(&panel, SIGNAL(cpuAffinityChanged(int)));
    panel.onCpuEnableStatusChanged(0, 3);
    QCOMPARE(maskSpy.count(), 0);
    panel.onCpuEnableStatusChanged(0, 0);
    QCOMPARE(maskSpy.count(), 1);
    QCOMPARE(maskSpy.at(0).at(0).toInt(), 0);

    QSignalSpy textSpy(&panel, SIGNAL(totleCpuUsage(QString)));
    for (int i = 0; i < 4; ++i)
        FakePlatform::addTimes(i, 0, 50, 50);
    panel.showCpuUsage();
    QCOMPARE(textSpy.count(), 1);
    QVERIFY(fullColumnsAtRight(renderMeter(pMeter)) <= 1);
}

QTEST_MAIN(tst_ZuCpuInfoWndPlainApp)

#include "tst_zucpuinfowndplainapp.moc"
