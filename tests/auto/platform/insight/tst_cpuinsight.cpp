// The exported values beyond the load on the fake platform: the splits
// CZuCpuBreakdown makes of the counters, the quota watch's signal when the
// limit changes (in a recorded tree copied to a temporary folder), the
// clocks and own share with their "not available" reasons, and that
// the load sampler (CZuCpuInfoEx) reads none of them.

#include "fakeinsight.h"
#include "fakeplatform.h"

#include "zucpuinfoex.h"
#include "zucpuinsight.h"
#include "zucpuquota.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

class TestCpuInsight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FakePlatform::reset();
        FakeInsight::reset();
    }
    void loadSamplerReadsNothingMore();
    void splitFractions();
    void splitFailureAndOffline();
    void splitFromRecordedTree();
    void splitsHeldOrDropped();
    void splitOfOfflineProcessor();
    void quotaWatchSignalsChanges();
    void quotaText_data();
    void quotaText();
    void clocks();
    void clocksHeldOrDropped();
    void ownShare();
    void ownShareRefused();
};

void TestCpuInsight::loadSamplerReadsNothingMore()
{
    QQueue<float> queue;
    CZuCpuInfoEx sampler;
    for (int i = 0; i < 3; ++i)
        sampler.GetCpuUsage(queue);
    QCOMPARE(FakeInsight::splitReads(), 0);
    QCOMPARE(FakeInsight::quotaReads(), 0);
    QCOMPARE(FakeInsight::clockReads(), 0);
    QCOMPARE(FakeInsight::ownTimeOpens(), 0);
    QCOMPARE(FakeInsight::ownTimeReads(), 0);
}

void TestCpuInsight::splitFractions()
{
    CZuCpuBreakdown breakdown;
    QCOMPARE(FakeInsight::splitReads(), 1);
    // Processor 1: 10 ms user, 5 ms steal, 5 ms idle, 20 ms in all.
    FakeInsight::addTime(1, ZuBreakdown::User, 100000);
    FakeInsight::addTime(1, ZuBreakdown::Steal, 50000);
    FakeInsight::addTime(1, ZuBreakdown::Idle, 50000);
    FakeInsight::addTime(2, ZuBreakdown::IoWait, 10000);
    const QVector<ZuCpuTimeSplit> splits = breakdown.sample();
    QCOMPARE(splits.size(), CZuCpuInfoEx::GetCpuNumber());
    QVERIFY(!splits[0].isValid()); // no time counted
    QVERIFY(splits[1].isValid());
    QCOMPARE(splits[1].fraction(ZuCpuTimeSplit::User), 0.5);
    QCOMPARE(splits[1].fraction(ZuCpuTimeSplit::Steal), 0.25);
    QCOMPARE(splits[1].fraction(ZuCpuTimeSplit::Idle), 0.25);
    QCOMPARE(splits[1].busy(), 0.75);
    QCOMPARE(splits[1].seconds(), 0.02);
    QCOMPARE(splits[2].fraction(ZuCpuTimeSplit::IoWait), 1.0);
    QCOMPARE(splits[2].busy(), 0.0);
    // The next interval counts from this reading.
    FakeInsight::addTime(1, ZuBreakdown::System, 10);
    const QVector<ZuCpuTimeSplit> next = breakdown.sample();
    QCOMPARE(next[1].fraction(ZuCpuTimeSplit::System), 1.0);
    QCOMPARE(next[1].fraction(ZuCpuTimeSplit::User), 0.0);
    QCOMPARE(CZuCpuBreakdown::kinds().size(), 9);
    QVERIFY(CZuCpuBreakdown::kinds().contains(ZuCpuTimeSplit::Steal));
    FakeInsight::setKinds(ZuBreakdown::windowsKinds());
    QVERIFY(CZuCpuBreakdown::kinds().contains(ZuCpuTimeSplit::Dpc));
    QVERIFY(!CZuCpuBreakdown::kinds().contains(ZuCpuTimeSplit::Steal));
}

// The reader rewrites the splits it handed out before when nobody holds
// them any more: splits still held keep their values, and each new split
// is the interval's alone, whether it was made anew or rewritten.
void TestCpuInsight::splitsHeldOrDropped()
{
    CZuCpuBreakdown breakdown;
    FakeInsight::addTime(1, ZuBreakdown::User, 300);
    FakeInsight::addTime(1, ZuBreakdown::Idle, 100);
    const QVector<ZuCpuTimeSplit> held = breakdown.sample();
    QCOMPARE(held[1].fraction(ZuCpuTimeSplit::User), 0.75);
    FakeInsight::addTime(1, ZuBreakdown::Steal, 100);
    ZuCpuTimeSplit oneHeld;
    {
        const QVector<ZuCpuTimeSplit> next = breakdown.sample();
        QCOMPARE(next[1].fraction(ZuCpuTimeSplit::Steal), 1.0);
        QCOMPARE(next[1].fraction(ZuCpuTimeSplit::User), 0.0);
        oneHeld = next[1];
    }
    // The vector is dropped, one of its splits is not.
    FakeInsight::addTime(0, ZuBreakdown::System, 100);
    FakeInsight::addTime(0, ZuBreakdown::Idle, 300);
    const QVector<ZuCpuTimeSplit> third = breakdown.sample();
    QCOMPARE(held[1].fraction(ZuCpuTimeSplit::User), 0.75);
    QCOMPARE(held[1].fraction(ZuCpuTimeSplit::Idle), 0.25);
    QVERIFY(oneHeld.isValid());
    QCOMPARE(oneHeld.fraction(ZuCpuTimeSplit::Steal), 1.0);
    QCOMPARE(third[0].fraction(ZuCpuTimeSplit::System), 0.25);
    QCOMPARE(third[0].fraction(ZuCpuTimeSplit::Idle), 0.75);
    QCOMPARE(third[0].seconds(), 400e-7);
    QVERIFY(!third[1].isValid()); // no time counted this time
    QCOMPARE(third[1].fraction(ZuCpuTimeSplit::Steal), 0.0);
    QCOMPARE(third[1].seconds(), 0.0);
    // Made anew while third is held; then, fourth dropped, rewritten in
    // place: a processor that counted no time is invalid, every fraction 0.
    FakeInsight::addTime(1, ZuBreakdown::Nice, 200);
    {
        const QVector<ZuCpuTimeSplit> fourth = breakdown.sample();
        QVERIFY(!fourth[0].isValid());
        QCOMPARE(fourth[0].fraction(ZuCpuTimeSplit::System), 0.0);
        QCOMPARE(fourth[0].busy(), 0.0);
        QCOMPARE(fourth[1].fraction(ZuCpuTimeSplit::Nice), 1.0);
    }
    QCOMPARE(third[0].fraction(ZuCpuTimeSplit::System), 0.25);
    FakeInsight::addTime(0, ZuBreakdown::Irq, 100);
    const QVector<ZuCpuTimeSplit> fifth = breakdown.sample();
    QCOMPARE(fifth[0].fraction(ZuCpuTimeSplit::Irq), 1.0);
    QCOMPARE(fifth[0].fraction(ZuCpuTimeSplit::System), 0.0);
    QVERIFY(!fifth[1].isValid());
    QCOMPARE(fifth[1].fraction(ZuCpuTimeSplit::Nice), 0.0);
}

// A processor whose line leaves /proc/stat (offline) counts no time, and
// when it comes back its interval runs from its last line.
void TestCpuInsight::splitOfOfflineProcessor()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("proc")));
    const auto writeStat = [&dir](const QByteArray &text) {
        QFile file(dir.path() + QStringLiteral("/proc/stat"));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    };
    QVERIFY(writeStat("cpu  0 0 0 0\ncpu0 10 0 0 10\ncpu1 10 0 0 10\ncpu2 10 0 0 10\ncpu3 10 0 0 10\n"));
    FakeInsight::setRecordedTree(dir.path().toStdString());
    CZuCpuBreakdown breakdown;
    QVERIFY(writeStat("cpu  0 0 0 0\ncpu0 11 0 0 11\ncpu2 11 0 0 10\ncpu3 10 0 0 10\n"));
    const QVector<ZuCpuTimeSplit> gone = breakdown.sample();
    QVERIFY2(breakdown.errorString().isEmpty(), qPrintable(breakdown.errorString()));
    QCOMPARE(gone.size(), 4);
    QCOMPARE(gone[0].fraction(ZuCpuTimeSplit::User), 0.5);
    QVERIFY(!gone[1].isValid());
    QCOMPARE(gone[2].fraction(ZuCpuTimeSplit::User), 1.0);
    QVERIFY(!gone[3].isValid());
    QVERIFY(writeStat("cpu  0 0 0 0\ncpu0 11 0 0 11\ncpu1 13 0 0 11\ncpu2 11 0 0 10\ncpu3 10 0 0 10\n"));
    const QVector<ZuCpuTimeSplit> back = breakdown.sample();
    QVERIFY(back[1].isValid());
    QCOMPARE(back[1].fraction(ZuCpuTimeSplit::User), 0.75);
    QCOMPARE(back[1].seconds(), 0.04);
    QVERIFY(!back[0].isValid());
    FakeInsight::setRecordedTree(std::string());
}

void TestCpuInsight::splitFailureAndOffline()
{
    CZuCpuBreakdown breakdown;
    FakeInsight::addTime(0, ZuBreakdown::User, 100);
    FakeInsight::setSplitFailure("cannot read /proc/stat: gone");
    QVERIFY(breakdown.sample().isEmpty());
    QCOMPARE(breakdown.errorString(), QStringLiteral("cannot read /proc/stat: gone"));
    FakeInsight::setSplitFailure(std::string());
    FakeInsight::addTime(0, ZuBreakdown::Idle, 100);
    const QVector<ZuCpuTimeSplit> splits = breakdown.sample();
    QVERIFY(breakdown.errorString().isEmpty());
    // Measured from the last successful reading: both additions count.
    QCOMPARE(splits[0].fraction(ZuCpuTimeSplit::User), 0.5);
}

void TestCpuInsight::splitFromRecordedTree()
{
    // Two readings of a tree: the second one's stat is the first one's
    // plus known ticks on processor 2.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/proc")));
    QFile stat(dir.path() + QStringLiteral("/proc/stat"));
    QVERIFY(stat.open(QIODevice::WriteOnly));
    stat.write("cpu0 1 1 1 1 1 1 1 1 0 0\ncpu1 1 1 1 1 1 1 1 1 0 0\ncpu2 10 0 10 10 0 0 0 10 0 0\ncpu3 1 1 1 1 0 0 0 0 0 0\n");
    stat.close();
    FakeInsight::setRecordedTree(dir.path().toStdString());
    CZuCpuBreakdown breakdown;
    QVERIFY(stat.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stat.write("cpu0 1 1 1 1 1 1 1 1 0 0\ncpu1 1 1 1 1 1 1 1 1 0 0\ncpu2 13 0 12 15 0 0 0 20 0 0\ncpu3 1 1 1 1 0 0 0 0 0 0\n");
    stat.close();
    const QVector<ZuCpuTimeSplit> splits = breakdown.sample();
    QCOMPARE(splits.size(), 4);
    QCOMPARE(splits[2].fraction(ZuCpuTimeSplit::User), 0.15);
    QCOMPARE(splits[2].fraction(ZuCpuTimeSplit::System), 0.1);
    QCOMPARE(splits[2].fraction(ZuCpuTimeSplit::Idle), 0.25);
    QCOMPARE(splits[2].fraction(ZuCpuTimeSplit::Steal), 0.5);
    QCOMPARE(splits[2].seconds(), 0.2);
}

void TestCpuInsight::quotaWatchSignalsChanges()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strBox = dir.path() + QStringLiteral("/sys/fs/cgroup/box");
    QVERIFY(QDir().mkpath(strBox));
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/proc/self")));
    auto write = [](const QString &strPath, const QByteArray &text) {
        QFile file(strPath);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    };
    QVERIFY(write(dir.path() + QStringLiteral("/proc/self/cgroup"), "0::/box\n"));
    QVERIFY(write(dir.path() + QStringLiteral("/proc/self/mountinfo"),
                  "25 1 0:22 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"));
    QVERIFY(write(strBox + QStringLiteral("/cpu.max"), "max 100000\n"));
    FakeInsight::setRecordedTree(dir.path().toStdString());

    ZuCpuQuotaWatch watch;
    watch.setInterval(0);
    QCOMPARE(watch.quota().state(), ZuCpuQuota::Unlimited);
    QSignalSpy spy(&watch, &ZuCpuQuotaWatch::quotaChanged);
    watch.refresh();
    QCOMPARE(spy.count(), 0); // nothing changed

    QVERIFY(write(strBox + QStringLiteral("/cpu.max"), "150000 100000\n"));
    watch.refresh();
    QCOMPARE(spy.count(), 1);
    const ZuCpuQuota quota = spy.at(0).at(0).value<ZuCpuQuota>();
    QCOMPARE(quota.state(), ZuCpuQuota::Limited);
    QCOMPARE(quota.source(), ZuCpuQuota::CgroupV2);
    QCOMPARE(quota.processors(), 1.5);
    QCOMPARE(quota.quota(), qint64(150000));
    QCOMPARE(quota.period(), qint64(100000));
    QCOMPARE(quota.where(), QStringLiteral("/sys/fs/cgroup/box"));
    QCOMPARE(quota.text(), QStringLiteral("1.5 processors' worth (cgroup v2 cpu.max of /sys/fs/cgroup/box)"));
    QCOMPARE(watch.quota(), quota);

    // The watch's own tick reads the change too.
    QVERIFY(write(strBox + QStringLiteral("/cpu.max"), "50000 100000\n"));
    watch.setInterval(20);
    QVERIFY(spy.wait(5000));
    QCOMPARE(watch.quota().processors(), 0.5);

    QVERIFY(QFile::remove(dir.path() + QStringLiteral("/proc/self/cgroup")));
    watch.refresh();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(watch.quota().state(), ZuCpuQuota::NotAvailable);
    QCOMPARE(watch.quota().text(), QStringLiteral("not available: no /proc/self/cgroup"));
}

void TestCpuInsight::quotaText_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("source");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<qint64>("period");
    QTest::addColumn<QString>("text");
    QTest::newRow("v1") << int(ZuQuota::Limited) << int(ZuQuota::CgroupV1) << qint64(250000) << qint64(100000)
                        << "2.5 processors' worth (cgroup v1 cpu.cfs_quota_us of /sys/fs/cgroup/cpu/x)";
    QTest::newRow("job, a quarter of 8") << int(ZuQuota::Limited) << int(ZuQuota::WindowsJob) << qint64(2500)
                                         << qint64(10000) << "2.0 processors' worth (job object CPU rate of job object)";
    QTest::newRow("no limit") << int(ZuQuota::Unlimited) << int(ZuQuota::CgroupV1) << qint64(0) << qint64(0)
                              << "no limit (cgroup v1 cpu.cfs_quota_us of /sys/fs/cgroup/cpu/x)";
}

void TestCpuInsight::quotaText()
{
    QFETCH(int, state);
    QFETCH(int, source);
    QFETCH(qint64, quota);
    QFETCH(qint64, period);
    QFETCH(QString, text);
    ZuQuota::Quota q;
    q.state = ZuQuota::State(state);
    q.source = ZuQuota::Source(source);
    q.nQuota = quota;
    q.nPeriod = period;
    q.nProcessors = source == ZuQuota::WindowsJob ? 8 : 0;
    q.strWhere = source == ZuQuota::WindowsJob ? "job object" : "sys/fs/cgroup/cpu/x";
    FakeInsight::setQuota(q);
    QCOMPARE(ZuCpuQuota::read().text(), text);
}

void TestCpuInsight::clocks()
{
    ZuClock::Clock clock;
    clock.source = ZuClock::CpuFreq;
    clock.nKHz = 3400000;
    FakeInsight::setClock(1, clock);
    const QVector<ZuCpuClock> vecClocks = ZuCpuClock::read();
    QCOMPARE(vecClocks.size(), CZuCpuInfoEx::GetCpuNumber());
    QVERIFY(!vecClocks[0].isAvailable());
    QCOMPARE(vecClocks[0].kiloHertz(), qint64(0));
    QCOMPARE(vecClocks[0].reason(), QStringLiteral("fake: no clock"));
    QVERIFY(vecClocks[1].isAvailable());
    QCOMPARE(vecClocks[1].source(), ZuCpuClock::CpuFreq);
    QCOMPARE(vecClocks[1].megaHertz(), 3400.0);
    QVERIFY(vecClocks[1].reason().isEmpty());
    // From the recorded hybrid laptop, processor ids as the fake gives them.
    FakeInsight::setRecordedTree(ZU_TREES_DIR "/hybrid");
    const QVector<ZuCpuClock> vecHybrid = ZuCpuClock::read();
    QCOMPARE(vecHybrid[2].kiloHertz(), qint64(1200000));
    QCOMPARE(vecHybrid[3].source(), ZuCpuClock::CpuInfo);
    QCOMPARE(vecHybrid[3].kiloHertz(), qint64(800125));
}

// read() rewrites the clocks it handed out before when nobody holds them
// any more: clocks still held keep their values, and every reading tells
// what the system tells now, also after a clock came and went.
void TestCpuInsight::clocksHeldOrDropped()
{
    ZuClock::Clock clock;
    clock.source = ZuClock::CpuFreq;
    clock.nKHz = 2000000;
    FakeInsight::setClock(0, clock);
    const QVector<ZuCpuClock> held = ZuCpuClock::read();
    QCOMPARE(held[0].kiloHertz(), qint64(2000000));
    clock.nKHz = 2500000;
    FakeInsight::setClock(0, clock);
    ZuCpuClock oneHeld;
    {
        const QVector<ZuCpuClock> next = ZuCpuClock::read();
        QCOMPARE(next[0].kiloHertz(), qint64(2500000));
        oneHeld = next[0];
    }
    QCOMPARE(held[0].kiloHertz(), qint64(2000000));
    ZuClock::Clock gone;
    gone.strReason = "no cpufreq and no /proc/cpuinfo";
    FakeInsight::setClock(0, gone);
    clock.source = ZuClock::CpuInfo;
    clock.nKHz = 1800000;
    FakeInsight::setClock(1, clock);
    {
        const QVector<ZuCpuClock> third = ZuCpuClock::read();
        QVERIFY(!third[0].isAvailable());
        QCOMPARE(third[0].kiloHertz(), qint64(0));
        QCOMPARE(third[0].source(), ZuCpuClock::NotAvailable);
        QCOMPARE(third[0].reason(), QStringLiteral("no cpufreq and no /proc/cpuinfo"));
        QCOMPARE(third[1].source(), ZuCpuClock::CpuInfo);
        QVERIFY(third[1].reason().isEmpty());
    }
    QCOMPARE(oneHeld.kiloHertz(), qint64(2500000));
    QCOMPARE(oneHeld.source(), ZuCpuClock::CpuFreq);
    // Nothing held now: the same figures again, then changed ones.
    const QVector<ZuCpuClock> same = ZuCpuClock::read();
    QCOMPARE(same[0].reason(), QStringLiteral("no cpufreq and no /proc/cpuinfo"));
    QCOMPARE(same[1].kiloHertz(), qint64(1800000));
    FakeInsight::reset();
    const QVector<ZuCpuClock> reset = ZuCpuClock::read();
    QCOMPARE(reset[0].reason(), QStringLiteral("fake: no clock"));
    QVERIFY(!reset[1].isAvailable());
    QCOMPARE(reset[1].reason(), QStringLiteral("fake: no clock"));
    QCOMPARE(same[1].kiloHertz(), qint64(1800000));
}

void TestCpuInsight::ownShare()
{
    CZuOwnShare share;
    QVERIFY(share.isAvailable());
    QVERIFY(share.reason().isEmpty());
    QTest::qWait(50);
    FakeInsight::addOwnTime(2, 20000000); // 20 ms
    QElapsedTimer timer;
    timer.start();
    const QVector<double> vecShares = share.sample();
    QCOMPARE(vecShares.size(), CZuCpuInfoEx::GetCpuNumber());
    QCOMPARE(vecShares[0], 0.0);
    // 20 ms of at least the 50 ms waited, and of no more than the time
    // since the share was made.
    QVERIFY2(vecShares[2] > 0.0 && vecShares[2] <= 0.4, qPrintable(QString::number(vecShares[2])));
    QCOMPARE(share.totalNanoseconds()[2], qint64(20000000));
    QVERIFY(share.sample()[2] == 0.0);
}

void TestCpuInsight::ownShareRefused()
{
    FakeInsight::setOwnTimeRefused("perf_event_open refused: Permission denied (perf_event_paranoid is 3)");
    CZuOwnShare share;
    QVERIFY(!share.isAvailable());
    QCOMPARE(share.reason(), QStringLiteral("perf_event_open refused: Permission denied (perf_event_paranoid is 3)"));
    QVERIFY(share.sample().isEmpty());
    QCOMPARE(FakeInsight::ownTimeReads(), 0);
}

QTEST_GUILESS_MAIN(TestCpuInsight)
#include "tst_cpuinsight.moc"
