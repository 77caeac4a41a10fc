// The readers of the processor values beyond the load (time split, CPU
// quota, clocks) on recorded Linux trees (trees/: this machine's, recorded
// as it was, and hand-written ones for what it lacks) and on Windows
// records, each read against the tree's own numbers.

#include "cpubreakdown.h"
#include "cpuclock.h"
#include "cpuquota.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtTest/QtTest>

#include <cstring>

Q_DECLARE_METATYPE(ZuQuota::State)
Q_DECLARE_METATYPE(ZuQuota::Source)

namespace {

QString treePath(const QString &strName) { return QStringLiteral(ZU_TREES_DIR "/") + strName; }

QByteArray treeFile(const QString &strTree, const QString &strPath)
{
    QFile file(treePath(strTree) + QLatin1Char('/') + strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The fields of the tree's own "cpuN" line, read with Qt's string tools.
QList<quint64> statFields(const QString &strTree, int nId)
{
    const QString strPrefix = QStringLiteral("cpu%1 ").arg(nId);
    const QStringList lines = QString::fromLatin1(treeFile(strTree, QStringLiteral("proc/stat"))).split(QLatin1Char('\n'));
    for (const QString &strLine : lines) {
        if (!strLine.startsWith(strPrefix))
            continue;
        QList<quint64> fields;
        for (const QString &strField : strLine.mid(strPrefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            fields.append(strField.toULongLong());
        while (fields.size() < 10)
            fields.append(0);
        return fields;
    }
    return QList<quint64>();
}

void putCount(unsigned char *p, qint64 n)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (unsigned char)(quint64(n) >> (8 * i));
}

} // namespace

class TestInsightParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linuxSplit_data();
    void linuxSplit();
    void linuxSplitSkipsMalformed();
    void windowsSplit_data();
    void windowsSplit();
    void linuxQuota_data();
    void linuxQuota();
    void windowsQuota_data();
    void windowsQuota();
    void linuxClock_data();
    void linuxClock();
    void linuxClockInPlace_data() { linuxClock_data(); }
    void linuxClockInPlace();
    void windowsClock();
};

void TestInsightParsers::linuxSplit_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QList<int>>("absent");
    QTest::newRow("this machine") << "vm13" << QList<int>{0, 1, 5, 12, 14} << QList<int>{15};
    QTest::newRow("guests") << "hybrid" << QList<int>{0, 1, 2, 3} << QList<int>{};
    QTest::newRow("four fields, one offline") << "oldarm" << QList<int>{0, 2} << QList<int>{1};
}

void TestInsightParsers::linuxSplit()
{
    QFETCH(QString, tree);
    QFETCH(QList<int>, present);
    QFETCH(QList<int>, absent);
    const QByteArray stat = treeFile(tree, QStringLiteral("proc/stat"));
    QVERIFY(!stat.isEmpty());
    ZuBreakdown::Counters counters[16];
    std::memset(counters, 0xff, sizeof counters);
    unsigned char abSeen[16] = {};
    ZuBreakdown::parseLinux(stat.constData(), std::size_t(stat.size()), 100, counters, abSeen, 16);
    const quint64 nTick = 100000; // 100 ns units in one tick of 100 a second
    for (int nId : present) {
        QVERIFY2(abSeen[nId], qPrintable(QString::number(nId)));
        const QList<quint64> f = statFields(tree, nId);
        const ZuBreakdown::Counters &c = counters[nId];
        QCOMPARE(quint64(c.an[ZuBreakdown::User]), (f[0] - f[8]) * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::Nice]), (f[1] - f[9]) * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::System]), f[2] * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::Idle]), f[3] * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::IoWait]), f[4] * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::Irq]), f[5] * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::SoftIrq]), f[6] * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::Steal]), f[7] * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::Guest]), (f[8] + f[9]) * nTick);
        QCOMPARE(quint64(c.an[ZuBreakdown::Dpc]), quint64(0));
        // The kinds add up to the line's whole time, guest time once.
        quint64 nSum = 0, nLine = 0;
        for (int k = 0; k < ZuBreakdown::KindCount; ++k)
            nSum += c.an[k];
        for (int i = 0; i < 8; ++i)
            nLine += f[i];
        QCOMPARE(nSum, nLine * nTick);
    }
    for (int nId : absent) {
        QVERIFY(!abSeen[nId]);
        QCOMPARE(quint64(counters[nId].an[ZuBreakdown::User]), ~quint64(0));
    }
}

void TestInsightParsers::linuxSplitSkipsMalformed()
{
    // A cut number, a letter in a field, three fields only: each line is
    // left out and its processor keeps what it held; the good one is read.
    const char achText[] = "cpu0 1 2 3\ncpu1 1 2 x 4\ncpu2 1 2 3 4 5 6 7 8 9 10\ncpu3 5 5 5 5 5 5 5 5 5 5 5 5";
    ZuBreakdown::Counters counters[4] = {};
    unsigned char abSeen[4] = {};
    QCOMPARE(ZuBreakdown::parseLinux(achText, std::strlen(achText), 100, counters, abSeen, 4),
             std::size_t(2));
    QCOMPARE(int(abSeen[0]), 0);
    QCOMPARE(int(abSeen[1]), 0);
    QCOMPARE(int(abSeen[2]), 1);
    QCOMPARE(int(abSeen[3]), 1);
    QCOMPARE(quint64(counters[2].an[ZuBreakdown::Steal]), quint64(8) * 100000);
    // user 1 less guest 9 would go below zero: no negative time.
    QCOMPARE(quint64(counters[2].an[ZuBreakdown::User]), quint64(0));
    // Another tick rate converts exactly.
    const char achTick[] = "cpu0 3 0 0 0\n";
    ZuBreakdown::parseLinux(achTick, std::strlen(achTick), 300, counters, abSeen, 1);
    QCOMPARE(quint64(counters[0].an[ZuBreakdown::User]), quint64(100000));
}

void TestInsightParsers::windowsSplit_data()
{
    QTest::addColumn<QList<qint64>>("record"); // idle, kernel, user, dpc, interrupt
    QTest::addColumn<QList<qint64>>("expected"); // user, system, dpc, interrupt, idle
    QTest::newRow("busy") << QList<qint64>{600, 1000, 500, 50, 20} << QList<qint64>{500, 330, 50, 20, 600};
    QTest::newRow("idle") << QList<qint64>{1000, 1000, 0, 0, 0} << QList<qint64>{0, 0, 0, 0, 1000};
    QTest::newRow("kernel below its parts") << QList<qint64>{900, 950, 5, 40, 30} << QList<qint64>{5, 0, 40, 30, 900};
    QTest::newRow("negative counts") << QList<qint64>{-5, 100, -1, 0, 0} << QList<qint64>{0, 100, 0, 0, 0};
}

void TestInsightParsers::windowsSplit()
{
    QFETCH(QList<qint64>, record);
    QFETCH(QList<qint64>, expected);
    unsigned char aRecords[2 * ZuBreakdown::WindowsRecordSize] = {};
    for (int i = 0; i < 5; ++i)
        putCount(aRecords + ZuBreakdown::WindowsRecordSize + 8 * i, record[i]);
    ZuBreakdown::Counters counters[2];
    ZuBreakdown::parseWindows(aRecords, 2, counters);
    const ZuBreakdown::Counters &c = counters[1];
    QCOMPARE(qint64(c.an[ZuBreakdown::User]), expected[0]);
    QCOMPARE(qint64(c.an[ZuBreakdown::System]), expected[1]);
    QCOMPARE(qint64(c.an[ZuBreakdown::Dpc]), expected[2]);
    QCOMPARE(qint64(c.an[ZuBreakdown::Interrupt]), expected[3]);
    QCOMPARE(qint64(c.an[ZuBreakdown::Idle]), expected[4]);
    QCOMPARE(qint64(c.an[ZuBreakdown::Steal]), qint64(0));
    QCOMPARE(qint64(counters[0].an[ZuBreakdown::Idle]), qint64(0));
    for (int k = 0; k < ZuBreakdown::KindCount; ++k)
        QVERIFY(c.an[k] == 0 || (ZuBreakdown::windowsKinds() & (1u << k)));
}

void TestInsightParsers::linuxQuota_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<ZuQuota::State>("state");
    QTest::addColumn<ZuQuota::Source>("source");
    QTest::addColumn<QString>("where"); // the folder whose files are the oracle
    QTest::addColumn<QString>("reason");
    QTest::newRow("this machine, v1, no quota") << "vm13" << ZuQuota::Unlimited << ZuQuota::CgroupV1
                                                << "sys/fs/cgroup/cpu" << "";
    QTest::newRow("v2, the parent's limit is tighter") << "cgroupv2" << ZuQuota::Limited << ZuQuota::CgroupV2
                                                       << "sys/fs/cgroup/user.slice/box" << "";
    QTest::newRow("v2, max") << "v2unlimited" << ZuQuota::Unlimited << ZuQuota::CgroupV2
                             << "sys/fs/cgroup/app" << "";
    QTest::newRow("v2, a container's own mount") << "container" << ZuQuota::Limited << ZuQuota::CgroupV2
                                                 << "sys/fs/cgroup" << "";
    QTest::newRow("v2 root, no cpu.max") << "hybrid" << ZuQuota::Unlimited << ZuQuota::CgroupV2
                                         << "sys/fs/cgroup" << "";
    QTest::newRow("v1 cpu,cpuacct with a period of its own") << "cgroupv1" << ZuQuota::Limited << ZuQuota::CgroupV1
                                                             << "sys/fs/cgroup/cpu,cpuacct/my jobs" << "";
    QTest::newRow("no cpu controller") << "nocpu" << ZuQuota::NotAvailable << ZuQuota::NoSource << ""
                                       << "the process is in no cgroup of the cpu controller";
    QTest::newRow("no /proc/self/cgroup") << "oldarm" << ZuQuota::NotAvailable << ZuQuota::NoSource << ""
                                          << "no /proc/self/cgroup";
}

void TestInsightParsers::linuxQuota()
{
    QFETCH(QString, tree);
    QFETCH(ZuQuota::State, state);
    QFETCH(ZuQuota::Source, source);
    QFETCH(QString, where);
    QFETCH(QString, reason);
    const ZuQuota::Quota quota = ZuQuota::readLinux(ZuTree::fromRoot(treePath(tree).toStdString()));
    QCOMPARE(quota.state, state);
    QCOMPARE(quota.source, source);
    QCOMPARE(QString::fromStdString(quota.strWhere), where);
    QCOMPARE(QString::fromStdString(quota.strReason), reason);
    if (state != ZuQuota::Limited) {
        QCOMPARE(quota.processors(), 0.0);
        return;
    }
    // The oracle: the cgroup files of the folder named.
    double dExpected = 0.0;
    if (source == ZuQuota::CgroupV2) {
        const QStringList fields = QString::fromLatin1(treeFile(tree, where + QStringLiteral("/cpu.max"))).simplified().split(QLatin1Char(' '));
        dExpected = fields[0].toDouble() / fields[1].toDouble();
    } else {
        dExpected = treeFile(tree, where + QStringLiteral("/cpu.cfs_quota_us")).trimmed().toDouble()
                    / treeFile(tree, where + QStringLiteral("/cpu.cfs_period_us")).trimmed().toDouble();
    }
    QVERIFY(dExpected > 0.0);
    QCOMPARE(quota.processors(), dExpected);
}

void TestInsightParsers::windowsQuota_data()
{
    QTest::addColumn<bool>("inJob");
    QTest::addColumn<bool>("queried");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<uint>("rate");
    QTest::addColumn<ZuQuota::State>("state");
    QTest::addColumn<double>("processors"); // of 8
    using namespace ZuQuota;
    QTest::newRow("no job") << false << true << 0u << 0u << Unlimited << 0.0;
    QTest::newRow("job without rate control") << true << true << 0u << 0u << Unlimited << 0.0;
    QTest::newRow("hard cap 25%") << true << true << uint(JobCpuRateEnable | JobCpuRateHardCap) << 2500u
                                  << Limited << 2.0;
    QTest::newRow("rate without hard cap") << true << true << uint(JobCpuRateEnable) << 2500u << Unlimited << 0.0;
    QTest::newRow("weight") << true << true << uint(JobCpuRateEnable | JobCpuRateWeightBased) << 5u
                            << Unlimited << 0.0;
    QTest::newRow("min 10% max 50%") << true << true << uint(JobCpuRateEnable | JobCpuRateMinMax)
                                     << ((5000u << 16) | 1000u) << Limited << 4.0;
    QTest::newRow("disabled") << true << true << uint(JobCpuRateHardCap) << 2500u << Unlimited << 0.0;
    QTest::newRow("query failed") << true << false << 0u << 0u << NotAvailable << 0.0;
}

void TestInsightParsers::windowsQuota()
{
    QFETCH(bool, inJob);
    QFETCH(bool, queried);
    QFETCH(uint, flags);
    QFETCH(uint, rate);
    QFETCH(ZuQuota::State, state);
    QFETCH(double, processors);
    const ZuQuota::Quota quota = ZuQuota::fromWindowsJob(inJob, queried, 5, flags, rate, 8);
    QCOMPARE(quota.state, state);
    QCOMPARE(quota.processors(), processors);
    if (state == ZuQuota::NotAvailable)
        QVERIFY(QString::fromStdString(quota.strReason).contains(QLatin1String("error 5")));
    else
        QCOMPARE(quota.source, ZuQuota::WindowsJob);
}

void TestInsightParsers::linuxClock_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<QString>("reason");
    QTest::newRow("this machine: cpuinfo only") << "vm13" << QList<int>{0, 3, 12}
                                                << QList<int>{ZuClock::CpuInfo, ZuClock::CpuInfo, ZuClock::CpuInfo} << "";
    QTest::newRow("hybrid: cpufreq, one reads 0") << "hybrid" << QList<int>{0, 1, 2, 3}
        << QList<int>{ZuClock::CpuFreq, ZuClock::CpuFreq, ZuClock::CpuFreq, ZuClock::CpuInfo} << "";
    QTest::newRow("no clock in cpuinfo") << "oldarm" << QList<int>{0, 2}
        << QList<int>{ZuClock::NotAvailable, ZuClock::NotAvailable} << "no cpufreq, and /proc/cpuinfo gives no clock";
    QTest::newRow("no cpuinfo") << "cgroupv2" << QList<int>{0}
        << QList<int>{ZuClock::NotAvailable} << "no cpufreq and no /proc/cpuinfo";
    QTest::newRow("a processor cpuinfo leaves out") << "hybrid" << QList<int>{7}
        << QList<int>{ZuClock::NotAvailable} << "no cpufreq, and /proc/cpuinfo gives no clock";
}

void TestInsightParsers::linuxClock()
{
    QFETCH(QString, tree);
    QFETCH(QList<int>, ids);
    QFETCH(QList<int>, sources);
    QFETCH(QString, reason);
    const std::vector<ZuClock::Clock> vecClocks =
        ZuClock::readLinux(std::vector<int>(ids.begin(), ids.end()), ZuTree::fromRoot(treePath(tree).toStdString()));
    QCOMPARE(int(vecClocks.size()), ids.size());
    const QString strCpuInfo = QString::fromLatin1(treeFile(tree, QStringLiteral("proc/cpuinfo")));
    for (int i = 0; i < ids.size(); ++i) {
        const ZuClock::Clock &clock = vecClocks[std::size_t(i)];
        QCOMPARE(int(clock.source), sources[i]);
        qint64 nExpected = 0;
        if (sources[i] == ZuClock::CpuFreq) {
            nExpected = treeFile(tree, QStringLiteral("sys/devices/system/cpu/cpu%1/cpufreq/scaling_cur_freq").arg(ids[i])).trimmed().toLongLong();
        } else if (sources[i] == ZuClock::CpuInfo) {
            // The "cpu MHz" of the processor's own block.
            const QRegularExpression block(QStringLiteral("processor\\s*:\\s*%1\\n(?:.*\\n)*?cpu MHz\\s*:\\s*([0-9.]+)").arg(ids[i]));
            const QRegularExpressionMatch match = block.match(strCpuInfo);
            QVERIFY(match.hasMatch());
            nExpected = qRound64(match.captured(1).toDouble() * 1000.0);
        } else {
            QCOMPARE(QString::fromStdString(clock.strReason), reason);
        }
        QCOMPARE(qint64(clock.nKHz), nExpected);
    }
}

// The reading into a vector kept from the last one, each processor's
// cpufreq file read through the caller's function, as the Linux backend
// reads them through descriptors it keeps open: the same clocks as a fresh
// reading, nothing left of what the vector held, each file asked for once.
void TestInsightParsers::linuxClockInPlace()
{
    QFETCH(QString, tree);
    QFETCH(QList<int>, ids);
    const std::vector<int> vecIds(ids.begin(), ids.end());
    const ZuTree::Reader reader = ZuTree::fromRoot(treePath(tree).toStdString());
    const std::vector<ZuClock::Clock> vecFresh = ZuClock::readLinux(vecIds, reader);

    ZuClock::Clock stale;
    stale.source = ZuClock::PowerInformation;
    stale.nKHz = 1234;
    stale.strReason = "stale";
    std::vector<ZuClock::Clock> vecClocks(vecIds.size() + 2, stale);
    std::vector<int> vecAsked(vecIds.size(), 0);
    const ZuClock::IndexedReader curFreq = [&](std::size_t nIndex, std::string &strText) {
        ++vecAsked[nIndex];
        // What the caller's buffer held before: the reading must not care.
        strText = "999999 left over";
        return reader("sys/devices/system/cpu/cpu" + std::to_string(vecIds[nIndex])
                          + "/cpufreq/scaling_cur_freq",
                      strText);
    };
    ZuClock::readLinux(vecIds, curFreq, reader, vecClocks);
    QCOMPARE(vecClocks.size(), vecFresh.size());
    for (std::size_t i = 0; i < vecIds.size(); ++i) {
        QCOMPARE(vecAsked[i], 1);
        QCOMPARE(int(vecClocks[i].source), int(vecFresh[i].source));
        QCOMPARE(vecClocks[i].nKHz, vecFresh[i].nKHz);
        QCOMPARE(vecClocks[i].strReason, vecFresh[i].strReason);
    }
}

void TestInsightParsers::windowsClock()
{
    // Records of processors 0, 1 and 2 of the group; processor 1 reports
    // no clock. Ids 0 to 2 in group 0, id 64 is of group 1.
    unsigned char aBuffer[3 * ZuClock::WindowsRecordSize] = {};
    const quint32 anCurrent[3] = {3200, 0, 2100};
    for (int i = 0; i < 3; ++i) {
        unsigned char *p = aBuffer + i * ZuClock::WindowsRecordSize;
        p[0] = (unsigned char)i;
        p[4] = 0x80; p[5] = 0x0c; // MaxMhz 3200
        for (int b = 0; b < 4; ++b)
            p[8 + b] = (unsigned char)(anCurrent[i] >> (8 * b));
    }
    const std::vector<ZuClock::Clock> vecClocks =
        ZuClock::parseWindows(aBuffer, sizeof aBuffer - 5, {0, 1, 2, 64}, 0);
    QCOMPARE(int(vecClocks.size()), 4);
    QCOMPARE(int(vecClocks[0].source), int(ZuClock::PowerInformation));
    QCOMPARE(qint64(vecClocks[0].nKHz), qint64(3200000));
    QCOMPARE(int(vecClocks[1].source), int(ZuClock::NotAvailable));
    // The third record is cut short by the buffer's end: not read.
    QCOMPARE(int(vecClocks[2].source), int(ZuClock::NotAvailable));
    QCOMPARE(int(vecClocks[3].source), int(ZuClock::NotAvailable));
    QVERIFY(!vecClocks[3].strReason.empty());
    const std::vector<ZuClock::Clock> vecWhole = ZuClock::parseWindows(aBuffer, sizeof aBuffer, {2}, 0);
    QCOMPARE(qint64(vecWhole[0].nKHz), qint64(2100000));
}

QTEST_GUILESS_MAIN(TestInsightParsers)
#include "tst_insightparsers.moc"
