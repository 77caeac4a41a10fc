// The panel of the real shared library in a process that may run on part of
// the machine only: the test starts itself again under `taskset -c 0,2`,
// and the child prints what its panel shows. Also what the panel makes of
// a host that pins its main thread, and of one that pins a worker thread.

#include "paneltestsupport.h"

#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessorset.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <sched.h>

using namespace PanelTest;

namespace {

const char s_szChildOption[] = "--print-panel";

// One character per meter: 'a' available, 'o' offline, 'x' not allowed.
QByteArray availabilityLine(const ZuCpuInfoWnd &panel)
{
    QByteArray baLine = "states ";
    for (const ZuCpuInfoWidget *pMeter : metersOf(panel)) {
        switch (pMeter->availability()) {
        case ZuProcessorAvailability::Available: baLine += 'a'; break;
        case ZuProcessorAvailability::Offline: baLine += 'o'; break;
        case ZuProcessorAvailability::NotAllowed: baLine += 'x'; break;
        }
    }
    return baLine;
}

void printPanel(ZuCpuInfoWnd &panel)
{
    panel.showCpuUsage();
    std::printf("enabled %s\navailable %s\nmask %d\n%s\n", qPrintable(panel.enabledProcessors().toListText()),
                qPrintable(panel.availableProcessors().toListText()), panel.cpuMask(),
                availabilityLine(panel).constData());
}

// Pins the calling thread to processor nId alone.
bool pinTo(int nId)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(nId, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

// The child: builds a panel, prints what it shows; with "main" or "worker"
// pins that thread to processor 0 and prints again.
int printChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    ZuCpuInfoWnd panel;
    printPanel(panel);
    const QByteArray baPin = argc >= 3 ? QByteArray(argv[2]) : QByteArray();
    if (baPin == "main") {
        if (!pinTo(0))
            return 3;
        printPanel(panel);
    } else if (baPin == "worker") {
        bool bPinned = false;
        std::thread worker([&bPinned]() { bPinned = pinTo(0); });
        worker.join();
        if (!bPinned)
            return 3;
        printPanel(panel);
    }
    return 0;
}

// The processors in the kernel's online list; empty when there is none.
ZuProcessorSet onlineProcessors()
{
    QFile file(QStringLiteral("/sys/devices/system/cpu/online"));
    if (!file.open(QIODevice::ReadOnly))
        return ZuProcessorSet();
    return ZuProcessorSet::fromListText(QString::fromLatin1(file.readAll()));
}

} // namespace

class tst_PanelAffinity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void underTaskset_data();
    void underTaskset();
};

void tst_PanelAffinity::underTaskset_data()
{
    QTest::addColumn<QString>("strPin");
    QTest::addColumn<QString>("strEnabledAfter"); // empty: no second look

    QTest::newRow("taskset") << QString() << QString();
    // The trap the panel's header warns of: the main thread's affinity is
    // the process's, so pinning it leaves processor 2 not allowed.
    QTest::newRow("host pins its main thread") << "main" << "0";
    QTest::newRow("host pins a worker thread") << "worker" << "0,2";
}

void tst_PanelAffinity::underTaskset()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: starts a child process with QProcess, which qemu-user's refused clone(CLONE_PIDFD) breaks");
#endif
    QFETCH(QString, strPin);
    QFETCH(QString, strEnabledAfter);

    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    const ZuProcessorSet online = onlineProcessors();
    if (nCpus < 3 || CZuCpuInfoEx::GetProcessorId(2) != 2)
        QSKIP("needs processors 0 to 2");
    if (!online.contains(0) || !online.contains(2))
        QSKIP("needs processors 0 and 2 online");
    if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
        QSKIP("taskset is not installed");

    QProcess child;
    QStringList lstArguments = QStringList() << QStringLiteral("-c") << QStringLiteral("0,2")
                                             << QCoreApplication::applicationFilePath()
                                             << QString::fromLatin1(s_szChildOption);
    if (!strPin.isEmpty())
        lstArguments << strPin;
    child.start(QStringLiteral("taskset"), lstArguments);
    QVERIFY(child.waitForFinished(60000));
    const QByteArray baOutput = child.readAllStandardOutput();
    // taskset refuses processors outside a container's cpuset, say.
    if (child.exitCode() != 0 && baOutput.isEmpty())
        QSKIP(qPrintable(QLatin1String("taskset -c 0,2 did not start the child: ")
                         + QString::fromLocal8Bit(child.readAllStandardError())));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> lstLines = baOutput.trimmed().split('\n');
    QCOMPARE(lstLines.size(), strEnabledAfter.isEmpty() ? 4 : 8);

    // Processors 0 and 2 available and enabled, every other one not
    // allowed, or offline.
    QByteArray baStates = "states ";
    for (int i = 0; i < nCpus; ++i) {
        const int nId = CZuCpuInfoEx::GetProcessorId(i);
        baStates += nId == 0 || nId == 2 ? 'a' : online.contains(nId) ? 'x' : 'o';
    }
    QCOMPARE(lstLines.at(0), QByteArray("enabled 0,2"));
    QCOMPARE(lstLines.at(1), QByteArray("available 0,2"));
    QCOMPARE(lstLines.at(2), QByteArray("mask 5"));
    QCOMPARE(lstLines.at(3), baStates);
    if (strEnabledAfter.isEmpty())
        return;
    QCOMPARE(lstLines.at(4), "enabled " + strEnabledAfter.toLatin1());
    QCOMPARE(lstLines.at(5), "available " + strEnabledAfter.toLatin1());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], s_szChildOption) == 0)
        return printChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_PanelAffinity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelaffinity.moc"
