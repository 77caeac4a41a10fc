// The Linux backend on this machine: a CPU quota set for real on a cgroup
// v1 cpu controller, read by a child process moved into that cgroup; the
// process's own time per processor against its threads' own schedstat;
// the time split against /proc/stat's sum.

#include "zuinsight.h"
#include "zuplatform.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &strPath, const QByteArray &text)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

qint64 recordCounter(const std::vector<unsigned char> &vecRecords, int nRecord, int nOffset)
{
    quint64 n = 0;
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | vecRecords[std::size_t(nRecord * ZuPlatform::ProcessorRecordSize + nOffset + i)];
    return qint64(n);
}

// The time the thread ran, in ns: the first field of its schedstat.
qint64 threadRunTime(long nTid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(nTid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toLongLong();
}

} // namespace

class TestLinuxInsight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quotaOfARealCgroup();
    void ownTimeAgainstSchedstat();
    void splitAddsUp();
    void splitOfTheSamplersReading();
};

void TestLinuxInsight::quotaOfARealCgroup()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: starts a child process with QProcess, which qemu-user's refused clone(CLONE_PIDFD) breaks");
#endif
    if (geteuid() != 0)
        QSKIP("making a cgroup needs root");
    QString strMount;
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    QVERIFY(mountInfo.open(QIODevice::ReadOnly));
    for (const QByteArray &line : mountInfo.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int nDash = fields.indexOf("-");
        if (nDash > 4 && nDash + 3 < fields.size() && fields[nDash + 1] == "cgroup"
            && fields[nDash + 3].split(',').contains("cpu") && fields[3] == "/")
            strMount = QString::fromLocal8Bit(fields[4]);
    }
    if (strMount.isEmpty())
        QSKIP("no cgroup v1 cpu controller is mounted at its root here");
    const QString strGroup = strMount + QStringLiteral("/zuinsight-test-%1").arg(getpid());
    if (!QDir().mkdir(strGroup))
        QSKIP(qPrintable(QStringLiteral("cannot make %1").arg(strGroup)));
    QProcess probe;
    auto cleanUp = qScopeGuard([&] {
        probe.closeWriteChannel();
        probe.waitForFinished(5000);
        QDir().rmdir(strGroup);
    });
    QVERIFY(writeFile(strGroup + QStringLiteral("/cpu.cfs_period_us"), "100000"));
    QVERIFY(writeFile(strGroup + QStringLiteral("/cpu.cfs_quota_us"), "150000"));
    probe.start(QStringLiteral(ZU_QUOTA_PROBE), QStringList());
    QVERIFY(probe.waitForStarted());
    QVERIFY(writeFile(strGroup + QStringLiteral("/cgroup.procs"), QByteArray::number(probe.processId())));
    auto ask = [&probe]() {
        probe.write("\n");
        probe.waitForReadyRead(10000);
        return QString::fromLocal8Bit(probe.readLine()).trimmed();
    };
    const QString strWhere = strGroup.mid(1);
    // The oracle: what the cgroup's files hold, read back.
    auto expected = [&]() {
        QFile quota(strGroup + QStringLiteral("/cpu.cfs_quota_us")), period(strGroup + QStringLiteral("/cpu.cfs_period_us"));
        quota.open(QIODevice::ReadOnly);
        period.open(QIODevice::ReadOnly);
        return QStringLiteral("%1 %2 %3 %4 %5|").arg(int(ZuQuota::Limited)).arg(int(ZuQuota::CgroupV1))
            .arg(quota.readAll().trimmed().toLongLong()).arg(period.readAll().trimmed().toLongLong()).arg(strWhere);
    };
    QCOMPARE(ask(), expected());
    // Changed while the probe runs: the next reading has it.
    QVERIFY(writeFile(strGroup + QStringLiteral("/cpu.cfs_quota_us"), "50000"));
    QCOMPARE(ask(), expected());
    QVERIFY(writeFile(strGroup + QStringLiteral("/cpu.cfs_quota_us"), "-1"));
    QCOMPARE(ask(), QStringLiteral("%1 %2 0 0 %3|").arg(int(ZuQuota::Unlimited)).arg(int(ZuQuota::CgroupV1)).arg(strWhere));
    // The probe goes back to the root, so that the folder can go.
    QVERIFY(writeFile(strMount + QStringLiteral("/cgroup.procs"), QByteArray::number(probe.processId())));
}

void TestLinuxInsight::ownTimeAgainstSchedstat()
{
    if (!QFile::exists(QStringLiteral("/proc/self/schedstat")))
        QSKIP("the kernel keeps no schedstat");
    const int nCount = ZuPlatform::processorCount();
    cpu_set_t allowed;
    QVERIFY(sched_getaffinity(0, sizeof allowed, &allowed) == 0);
    QList<int> targets; // two allowed processors, by index
    for (int i = 0; i < nCount && targets.size() < 2; ++i)
        if (CPU_ISSET(ZuPlatform::processorId(i), &allowed))
            targets.append(i);
    if (targets.size() < 2)
        QSKIP("fewer than two processors allowed");

    // Busy threads pinned to the two processors, started after the
    // counters are opened: inherited.
    ZuPlatform::OwnTimeCounters counters;
    std::string strReason;
    if (!counters.open(nCount, &strReason))
        QSKIP(qPrintable(QStringLiteral("not available here: ") + QString::fromStdString(strReason)));
    std::atomic<bool> bStop(false);
    std::atomic<long> anTid[2] = {{0}, {0}};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 2; ++t) {
        vecThreads.emplace_back([&, t] {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(ZuPlatform::processorId(targets[t]), &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
            anTid[t] = long(syscall(SYS_gettid));
            volatile unsigned long n = 0;
            while (!bStop.load(std::memory_order_relaxed))
                ++n;
        });
    }
    while (anTid[0] == 0 || anTid[1] == 0)
        std::this_thread::yield();
    std::vector<uint64_t> vecBefore(static_cast<std::size_t>(nCount)), vecAfter(static_cast<std::size_t>(nCount));
    const qint64 anRunBefore[2] = {threadRunTime(anTid[0]), threadRunTime(anTid[1])};
    QVERIFY(counters.read(&vecBefore[0], nCount));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    QVERIFY(counters.read(&vecAfter[0], nCount));
    const qint64 anRunAfter[2] = {threadRunTime(anTid[0]), threadRunTime(anTid[1])};
    bStop = true;
    for (std::thread &thread : vecThreads)
        thread.join();
    for (int t = 0; t < 2; ++t) {
        const qint64 nOwn = qint64(vecAfter[std::size_t(targets[t])] - vecBefore[std::size_t(targets[t])]);
        const qint64 nRun = anRunAfter[t] - anRunBefore[t];
        QVERIFY(nRun > 0);
        // The thread's own run time, pinned there, is all but the little
        // the main thread and others ran on the processor meanwhile, and
        // the counter's and schedstat's two reading moments apart.
        const QString strWhat = QStringLiteral("processor %1: counter %2 ns, thread ran %3 ns")
                                    .arg(targets[t]).arg(nOwn).arg(nRun);
        QVERIFY2(nOwn >= nRun * 8 / 10 && nOwn <= nRun * 12 / 10 + 50000000, qPrintable(strWhat));
    }
}

void TestLinuxInsight::splitAddsUp()
{
    ZuPlatform::TimeSplitReader reader;
    const int nCount = ZuPlatform::processorCount();
    std::vector<ZuBreakdown::Counters> vec(static_cast<std::size_t>(nCount), ZuBreakdown::Counters{});
    std::string strReason;
    QVERIFY2(reader.read(&vec[0], nCount, &strReason), strReason.c_str());
    // Against the same processor's line, read once more: never less
    // (the counters only grow, iowait aside, which is not summed here).
    QFile stat(QStringLiteral("/proc/stat"));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray prefix = "cpu" + QByteArray::number(ZuPlatform::processorId(0)) + ' ';
    for (const QByteArray &line : stat.readAll().split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        const QList<QByteArray> f = line.mid(prefix.size()).simplified().split(' ');
        const quint64 nTick = 10000000 / quint64(sysconf(_SC_CLK_TCK));
        QVERIFY(f.value(2).toULongLong() * nTick >= vec[0].an[ZuBreakdown::System]);
        QVERIFY(f.value(7).toULongLong() * nTick >= vec[0].an[ZuBreakdown::Steal]);
    }
}

// While a split reader exists, the sampler's query leaves the split of
// its own reading of /proc/stat, and the reader takes that one when it is
// fresh rather than reading the file again: its counters add up to the
// query's records of that reading exactly, though the machine's counters
// moved on meanwhile (a read of the file 20 ms later would show that on
// every idle processor).
void TestLinuxInsight::splitOfTheSamplersReading()
{
    const long nTicksPerSecond = sysconf(_SC_CLK_TCK);
    if (nTicksPerSecond <= 0 || 10000000 % nTicksPerSecond != 0)
        QSKIP("the tick does not convert to 100 ns exactly: the sums would round apart");
    const ZuPlatform::SystemQueryFunction query = ZuPlatform::findSystemQuery();
    QVERIFY(query);
    const int nCount = ZuPlatform::processorCount();
    QVERIFY(nCount > 0);
    ZuPlatform::TimeSplitReader reader;
    std::vector<unsigned char> vecRecords(std::size_t(nCount) * ZuPlatform::ProcessorRecordSize);
    typedef std::chrono::steady_clock Clock;
    for (int nTry = 0; nTry < 5; ++nTry) {
        // The query holds each counter at its highest: on the first query of
        // the process its records are the reading's lines, and iowait, the
        // one counter that goes back, rarely does within one try.
        const Clock::time_point start = Clock::now();
        QCOMPARE(query(ZuPlatform::ProcessorPerformanceInformation, &vecRecords[0],
                       uint32_t(vecRecords.size()), nullptr),
                 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<ZuBreakdown::Counters> vec(std::size_t(nCount), ZuBreakdown::Counters{});
        std::vector<unsigned char> vecRead(std::size_t(nCount), 0);
        std::string strReason;
        QVERIFY2(reader.read(&vec[0], &vecRead[0], nCount, &strReason), strReason.c_str());
        // Too late for the reading to count as fresh: the reader read the
        // file itself, rightly, and there is nothing to compare.
        if (Clock::now() - start > std::chrono::milliseconds(45))
            continue;
        int nCompared = 0;
        for (int i = 0; i < nCount; ++i) {
            if (!vecRead[std::size_t(i)])
                continue;
            const uint64_t *n = vec[std::size_t(i)].an;
            const uint64_t nIdle = n[ZuBreakdown::Idle] + n[ZuBreakdown::IoWait];
            QCOMPARE(qint64(nIdle), recordCounter(vecRecords, i, 0));
            QCOMPARE(qint64(n[ZuBreakdown::System] + n[ZuBreakdown::Irq] + n[ZuBreakdown::SoftIrq]
                            + n[ZuBreakdown::Steal] + nIdle),
                     recordCounter(vecRecords, i, 8));
            QCOMPARE(qint64(n[ZuBreakdown::User] + n[ZuBreakdown::Nice] + n[ZuBreakdown::Guest]),
                     recordCounter(vecRecords, i, 16));
            ++nCompared;
        }
        QVERIFY(nCompared > 0);
        return;
    }
    QSKIP("the machine was too busy: no try read the split within 45 ms of the query");
}

QTEST_GUILESS_MAIN(TestLinuxInsight)
#include "tst_linuxinsight.moc"
