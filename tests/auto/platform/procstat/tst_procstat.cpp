#include "procstat.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstring>
#include <vector>

using ProcStat::ProcessorTicks;
using ProcStat::ProcessorTimes;

Q_DECLARE_METATYPE(ProcStat::Field)
Q_DECLARE_METATYPE(ProcStat::ReadingProblem)

namespace ProcStat {

bool operator==(const ProcessorTicks &a, const ProcessorTicks &b)
{
    return std::memcmp(a.anTicks, b.anTicks, sizeof(a.anTicks)) == 0;
}

bool operator==(const ProcessorTimes &a, const ProcessorTimes &b)
{
    return a.nIdle == b.nIdle && a.nKernel == b.nKernel && a.nUser == b.nUser;
}

} // namespace ProcStat

namespace {

// A /proc/stat of a machine with four processors, as the kernel writes it.
const char RecordedStat[] =
    "cpu  57368 0 15987 1747503 1055 0 1608 36 0 0\n"
    "cpu0 2041 0 1067 118153 26 0 848 3 0 0\n"
    "cpu1 6685 12 955 113700 16 1 287 2 0 0\n"
    "cpu2 2603 0 893 117961 4 0 131 3 0 0\n"
    "cpu3 2999 0 908 117572 3 0 83 2 0 0\n"
    "intr 1992923 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 243 196 0 33 0 127360\n"
    "ctxt 3161121\n"
    "btime 1797960396\n"
    "processes 24579\n"
    "procs_running 2\n"
    "procs_blocked 0\n"
    "softirq 514572 0 57845 6 13925 127357 0 13 120298 1 195127\n";

// Ticks of one processor, in the order of the fields on a line.
ProcessorTicks ticksOf(uint64_t nUser, uint64_t nNice, uint64_t nSystem, uint64_t nIdle,
                       uint64_t nIoWait, uint64_t nIrq, uint64_t nSoftIrq, uint64_t nSteal)
{
    const ProcessorTicks ticks = {{nUser, nNice, nSystem, nIdle, nIoWait, nIrq, nSoftIrq, nSteal}};
    return ticks;
}


// The held fields of nProcessors processors, with one guard entry after
// them that nothing may touch.
class HeldTicks
{
public:
    explicit HeldTicks(std::size_t nProcessors)
        : m_vecTicks(nProcessors + 1, ProcessorTicks())
    {
        std::memset(&m_vecTicks.back(), 0x5a, sizeof(ProcessorTicks));
    }

    std::size_t hold(const QByteArray &baText)
    {
        return ProcStat::holdProcessorTicks(baText.constData(), std::size_t(baText.size()),
                                            &m_vecTicks[0], m_vecTicks.size() - 1);
    }

    const ProcessorTicks &operator[](std::size_t i) const { return m_vecTicks[i]; }
    std::size_t size() const { return m_vecTicks.size() - 1; }

    bool guardIntact() const
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(&m_vecTicks.back());
        for (std::size_t i = 0; i < sizeof(ProcessorTicks); ++i) {
            if (p[i] != 0x5a)
                return false;
        }
        return true;
    }

    bool allZero() const
    {
        for (std::size_t i = 0; i < size(); ++i) {
            if (!(m_vecTicks[i] == ProcessorTicks()))
                return false;
        }
        return true;
    }

private:
    std::vector<ProcessorTicks> m_vecTicks;
};

int64_t readCounter(const unsigned char *p)
{
    uint64_t nBits = 0;
    for (int i = 7; i >= 0; --i)
        nBits = (nBits << 8) | p[i];
    return int64_t(nBits);
}

// Times at 100 ticks a second: one tick is 100000 units of 100 ns.
ProcessorTimes timesOf(int64_t nIdleTicks, int64_t nKernelTicks, int64_t nUserTicks)
{
    ProcessorTimes times;
    times.nIdle = nIdleTicks * 100000;
    times.nKernel = nKernelTicks * 100000;
    times.nUser = nUserTicks * 100000;
    return times;
}


} // namespace

namespace QTest {
template <>
char *toString(const ProcessorTimes &times)
{
    return qstrdup(QByteArray("idle " + QByteArray::number(qint64(times.nIdle)) + ", kernel "
                              + QByteArray::number(qint64(times.nKernel)) + ", user "
                              + QByteArray::number(qint64(times.nUser)))
                       .constData());
}
} // namespace QTest

class TestProcStat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordedText();
    void fieldsOfOneLine_data();
    void fieldsOfOneLine();
    void malformedLinesIgnored_data();
    void malformedLinesIgnored();
    void processorsBeyondTheRecordsIgnored();
    void sparseNumbering();
    void offlineProcessorKeepsItsCounters();
    void fieldThatGoesBackIsHeld_data();
    void fieldThatGoesBackIsHeld();
    void hugeNumbersCapped();
    void tickRate_data();
    void tickRate();
    void largeText();
    void recordLayout();
    void recordsFillOnlyWhatIsAsked();
    void arbitraryBytesAreHarmless();
    void wholeReadingChecked_data();
    void wholeReadingChecked();

    void readerReadsWholeFile_data();
    void readerReadsWholeFile();
    void readerFollowsRewrites();
    void readerReportsFailureAndRecovers();
    void readerCutsOversizedFileAtALine();
    void readerReadsProcStatWhole();
};

void TestProcStat::recordedText()
{
    HeldTicks held(4);
    QCOMPARE(held.hold(QByteArray(RecordedStat)), std::size_t(4));
    QVERIFY(held[0] == ticksOf(2041, 0, 1067, 118153, 26, 0, 848, 3));
    QVERIFY(held[1] == ticksOf(6685, 12, 955, 113700, 16, 1, 287, 2));
    QVERIFY(held[3] == ticksOf(2999, 0, 908, 117572, 3, 0, 83, 2));
    QVERIFY(held.guardIntact());

    // idle + iowait; system + irq + softirq + steal + idle + iowait; user + nice
    QCOMPARE(ProcStat::processorTimes(held[1], 100),
             timesOf(113716, 955 + 1 + 287 + 2 + 113716, 6697));
}

void TestProcStat::fieldsOfOneLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("idle");
    QTest::addColumn<qint64>("kernel");
    QTest::addColumn<qint64>("user");

    QTest::newRow("ten fields") << QByteArray("cpu0 1 2 3 4 5 6 7 8 9 10")
                                << qint64(4 + 5) << qint64(3 + 6 + 7 + 8 + 9) << qint64(1 + 2);
    // Guest time is part of user and nice already.
    QTest::newRow("guest fields") << QByteArray("cpu0 100 50 30 400 20 5 5 7 90 40")
                                  << qint64(420) << qint64(30 + 5 + 5 + 7 + 420) << qint64(150);
    QTest::newRow("more fields than known") << QByteArray("cpu0 1 2 3 4 5 6 7 8 9 10 11 12 13")
                                            << qint64(9) << qint64(33) << qint64(3);
    QTest::newRow("four fields, an old kernel") << QByteArray("cpu0 10 20 30 40")
                                                << qint64(40) << qint64(70) << qint64(30);
    QTest::newRow("seven fields") << QByteArray("cpu0 10 20 30 40 50 60 70")
                                  << qint64(90) << qint64(30 + 60 + 70 + 90) << qint64(30);
    QTest::newRow("tabs and runs of blanks") << QByteArray("cpu0 \t1  2\t3 4    5\t \t")
                                             << qint64(9) << qint64(3 + 9) << qint64(3);
    QTest::newRow("leading zeros") << QByteArray("cpu000 0010 0 0020 0030")
                                   << qint64(30) << qint64(50) << qint64(10);
    QTest::newRow("line feed") << QByteArray("cpu0 1 2 3 4\n")
                               << qint64(4) << qint64(7) << qint64(3);
    QTest::newRow("large tick count") << QByteArray("cpu0 0 0 0 1000000000000")
                                      << qint64(1000000000000) << qint64(1000000000000) << qint64(0);
}

void TestProcStat::fieldsOfOneLine()
{
    QFETCH(QByteArray, line);
    QFETCH(qint64, idle);
    QFETCH(qint64, kernel);
    QFETCH(qint64, user);

    HeldTicks held(1);
    QCOMPARE(held.hold(line), std::size_t(1));
    QCOMPARE(ProcStat::processorTimes(held[0], 100), timesOf(idle, kernel, user));
    QVERIFY(held.guardIntact());
}

void TestProcStat::malformedLinesIgnored_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("all processors") << QByteArray("cpu  1 2 3 4");
    QTest::newRow("no fields") << QByteArray("cpu0");
    QTest::newRow("no fields but a blank") << QByteArray("cpu0 ");
    QTest::newRow("three fields") << QByteArray("cpu0 1 2 3");
    QTest::newRow("letter among the fields") << QByteArray("cpu0 1 2 x 4");
    QTest::newRow("letter after a number") << QByteArray("cpu0 1 2 3 4x");
    QTest::newRow("negative field") << QByteArray("cpu0 -1 2 3 4");
    QTest::newRow("comma") << QByteArray("cpu0 1,2 3 4 5");
    QTest::newRow("negative index") << QByteArray("cpu-1 1 2 3 4");
    QTest::newRow("letter as index") << QByteArray("cpux 1 2 3 4");
    QTest::newRow("letter after index") << QByteArray("cpu0x 1 2 3 4");
    QTest::newRow("colon after index") << QByteArray("cpu0: 1 2 3 4");
    QTest::newRow("upper case") << QByteArray("CPU0 1 2 3 4");
    QTest::newRow("leading blank") << QByteArray(" cpu0 1 2 3 4");
    QTest::newRow("other line") << QByteArray("intr 1 2 3 4 5");
    QTest::newRow("carriage return") << QByteArray("cpu0 1 2 3 4\r");
    QTest::newRow("nul byte") << QByteArray("cpu0 1 2\0 3 4", 13);
    QTest::newRow("index at the limit") << QByteArray("cpu65536 1 2 3 4");
    QTest::newRow("index overflowing") << QByteArray("cpu18446744073709551617 1 2 3 4");
    QTest::newRow("only cpu") << QByteArray("cpu");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("only line feeds") << QByteArray("\n\n\n");
}

void TestProcStat::malformedLinesIgnored()
{
    QFETCH(QByteArray, line);

    // Room for every index a line could name, so that only the line's
    // form decides.
    HeldTicks held(ProcStat::MaxProcessors + 1);
    QCOMPARE(held.hold(line), std::size_t(0));
    QVERIFY(held.allZero());
    QVERIFY(held.guardIntact());

    // The line spoils neither its neighbours nor the counters held.
    HeldTicks mixed(ProcStat::MaxProcessors + 1);
    QCOMPARE(mixed.hold("cpu0 1 2 3 4\n" + line + "\ncpu1 5 6 7 8\n"), std::size_t(2));
    QVERIFY(mixed[0] == ticksOf(1, 2, 3, 4, 0, 0, 0, 0));
    QVERIFY(mixed[1] == ticksOf(5, 6, 7, 8, 0, 0, 0, 0));
    for (std::size_t i = 2; i < mixed.size(); ++i)
        QVERIFY(mixed[i] == ProcessorTicks());
}

void TestProcStat::processorsBeyondTheRecordsIgnored()
{
    HeldTicks held(2);
    QCOMPARE(held.hold(QByteArray(RecordedStat)), std::size_t(2));
    QVERIFY(held[1] == ticksOf(6685, 12, 955, 113700, 16, 1, 287, 2));
    QVERIFY(held.guardIntact());

    HeldTicks none(0);
    QCOMPARE(none.hold(QByteArray(RecordedStat)), std::size_t(0));
    QVERIFY(none.guardIntact());
    QCOMPARE(ProcStat::holdProcessorTicks(0, 10, 0, 4), std::size_t(0));
}

void TestProcStat::sparseNumbering()
{
    const QByteArray baText("cpu  30 0 30 300 0 0 0 0 0 0\n"
                            "cpu0 10 0 10 100 0 0 0 0 0 0\n"
                            "cpu2 20 0 20 200 0 0 0 0 0 0\n"
                            "cpu5 50 0 50 500 0 0 0 0 0 0\n"
                            "intr 0\n");
    HeldTicks held(6);
    QCOMPARE(held.hold(baText), std::size_t(3));
    QVERIFY(held[0] == ticksOf(10, 0, 10, 100, 0, 0, 0, 0));
    QVERIFY(held[1] == ProcessorTicks());
    QVERIFY(held[2] == ticksOf(20, 0, 20, 200, 0, 0, 0, 0));
    QVERIFY(held[3] == ProcessorTicks());
    QVERIFY(held[4] == ProcessorTicks());
    QVERIFY(held[5] == ticksOf(50, 0, 50, 500, 0, 0, 0, 0));
    QVERIFY(held.guardIntact());
}

void TestProcStat::offlineProcessorKeepsItsCounters()
{
    HeldTicks held(4);
    QCOMPARE(held.hold(QByteArray(RecordedStat)), std::size_t(4));
    // Processor 2 went offline: its line is gone, the others went on.
    const QByteArray baLater("cpu  1 1 1 1\n"
                             "cpu0 3000 0 2000 120000 30 0 900 3 0 0\n"
                             "cpu1 7000 12 1000 114000 16 1 290 2 0 0\n"
                             "cpu3 3000 0 910 117600 3 0 84 2 0 0\n");
    QCOMPARE(held.hold(baLater), std::size_t(3));
    QVERIFY(held[0] == ticksOf(3000, 0, 2000, 120000, 30, 0, 900, 3));
    QVERIFY(held[2] == ticksOf(2603, 0, 893, 117961, 4, 0, 131, 3));
    QVERIFY(held[3] == ticksOf(3000, 0, 910, 117600, 3, 0, 84, 2));
}

void TestProcStat::fieldThatGoesBackIsHeld_data()
{
    QTest::addColumn<ProcStat::Field>("field");
    QTest::newRow("user") << ProcStat::User;
    QTest::newRow("nice") << ProcStat::Nice;
    QTest::newRow("system") << ProcStat::System;
    QTest::newRow("idle") << ProcStat::Idle;
    QTest::newRow("iowait") << ProcStat::IoWait;
    QTest::newRow("irq") << ProcStat::Irq;
    QTest::newRow("softirq") << ProcStat::SoftIrq;
    QTest::newRow("steal") << ProcStat::Steal;
}

void TestProcStat::fieldThatGoesBackIsHeld()
{
    QFETCH(ProcStat::Field, field);

    // Every field rises by 10 except one, which drops by 500.
    QList<QByteArray> first;
    QList<QByteArray> second;
    for (int f = 0; f < ProcStat::FieldCount; ++f) {
        const int nBase = 1000 * (f + 1);
        first << QByteArray::number(nBase);
        second << QByteArray::number(f == field ? nBase - 500 : nBase + 10);
    }
    HeldTicks held(1);
    held.hold("cpu0 " + first.join(' ') + " 0 0\n");
    const ProcessorTimes before = ProcStat::processorTimes(held[0], 100);
    held.hold("cpu0 " + second.join(' ') + " 0 0\n");
    const ProcessorTimes after = ProcStat::processorTimes(held[0], 100);

    for (int f = 0; f < ProcStat::FieldCount; ++f)
        QCOMPARE(held[0].anTicks[f], uint64_t(1000 * (f + 1) + (f == field ? 0 : 10)));
    QVERIFY(after.nIdle >= before.nIdle);
    QVERIFY(after.nKernel >= before.nKernel);
    QVERIFY(after.nUser >= before.nUser);
    // Kernel time holds idle time, so it rises at least as much.
    QVERIFY(after.nKernel - before.nKernel >= after.nIdle - before.nIdle);
}

void TestProcStat::hugeNumbersCapped()
{
    const QByteArray baHuge("99999999999999999999999999999999999999999999");
    HeldTicks held(1);
    QCOMPARE(held.hold("cpu0 " + baHuge + " " + baHuge + " " + baHuge + " " + baHuge + " "
                       + baHuge + " " + baHuge + " " + baHuge + " " + baHuge + "\n"),
             std::size_t(1));
    for (int f = 0; f < ProcStat::FieldCount; ++f)
        QCOMPARE(held[0].anTicks[f], ProcStat::MaxTicks);

    // However slow the clock, the counts saturate instead of wrapping.
    const long anRates[] = {1, 100, 1000000000L};
    for (long nRate : anRates) {
        const ProcessorTimes times = ProcStat::processorTimes(held[0], nRate);
        QVERIFY(times.nIdle > 0);
        QVERIFY(times.nKernel >= times.nIdle);
        QVERIFY(times.nUser > 0);
    }
    const ProcessorTimes slowest = ProcStat::processorTimes(held[0], 1);
    QCOMPARE(slowest.nKernel, INT64_MAX);
}

void TestProcStat::tickRate_data()
{
    QTest::addColumn<long>("rate");
    QTest::addColumn<qint64>("user");

    // 3 ticks of user time at the given rate, in 100 ns.
    QTest::newRow("100 a second") << 100L << qint64(300000);
    QTest::newRow("250 a second") << 250L << qint64(120000);
    QTest::newRow("1000 a second") << 1000L << qint64(30000);
    QTest::newRow("1 a second") << 1L << qint64(30000000);
    QTest::newRow("unknown rate") << 0L << qint64(300000);
    QTest::newRow("negative rate") << -1L << qint64(300000);
    QTest::newRow("3 a second") << 3L << qint64(10000000);
    QTest::newRow("7 a second") << 7L << qint64(4285714);
}

void TestProcStat::tickRate()
{
    QFETCH(long, rate);
    QFETCH(qint64, user);

    HeldTicks held(1);
    held.hold("cpu0 3 0 0 0");
    QCOMPARE(qint64(ProcStat::processorTimes(held[0], rate).nUser), user);
}

void TestProcStat::largeText()
{
    // 128 processors and a long interrupt line: far beyond 12 KiB.
    QByteArray baText("cpu  1 2 3 4 5 6 7 8 0 0\n");
    for (int i = 0; i < 128; ++i) {
        baText += "cpu" + QByteArray::number(i) + ' ' + QByteArray::number(1000000 + i)
                  + " 0 " + QByteArray::number(2000000 + i) + ' ' + QByteArray::number(90000000 + i)
                  + " 7 0 " + QByteArray::number(i) + " 0 0 0\n";
    }
    baText += "intr 123456789";
    for (int i = 0; i < 2000; ++i)
        baText += " " + QByteArray::number(i * 7);
    baText += "\nctxt 1\n";
    QVERIFY(baText.size() > 12 * 1024);

    HeldTicks held(128);
    QCOMPARE(held.hold(baText), std::size_t(128));
    for (int i = 0; i < 128; ++i)
        QVERIFY2(held[i] == ticksOf(1000000 + i, 0, 2000000 + i, 90000000 + i, 7, 0, i, 0),
                 qPrintable(QString::number(i)));
    QVERIFY(held.guardIntact());
}

void TestProcStat::recordLayout()
{
    ProcessorTimes times;
    times.nIdle = 0x0102030405060708LL;
    times.nKernel = -2;
    times.nUser = 0x7f00000000000001LL;
    unsigned char abRecord[ProcStat::RecordSize];
    std::memset(abRecord, 0xaa, sizeof(abRecord));
    ProcStat::encodeRecord(times, abRecord);

    const unsigned char abIdle[] = {8, 7, 6, 5, 4, 3, 2, 1};
    QVERIFY(std::memcmp(abRecord, abIdle, 8) == 0);
    QCOMPARE(readCounter(abRecord + 8), int64_t(-2));
    QCOMPARE(readCounter(abRecord + 16), int64_t(0x7f00000000000001LL));
    for (int i = 24; i < ProcStat::RecordSize; ++i)
        QCOMPARE(int(abRecord[i]), 0);
}

void TestProcStat::recordsFillOnlyWhatIsAsked()
{
    HeldTicks held(4);
    held.hold(QByteArray(RecordedStat));
    std::vector<unsigned char> vecBuffer(3 * ProcStat::RecordSize, 0xcc);
    ProcStat::encodeRecords(&held[0], 2, 100, &vecBuffer[0]);

    for (int i = 0; i < 2; ++i) {
        const unsigned char *pRecord = &vecBuffer[std::size_t(i) * ProcStat::RecordSize];
        const ProcessorTimes expected = ProcStat::processorTimes(held[std::size_t(i)], 100);
        QCOMPARE(readCounter(pRecord), expected.nIdle);
        QCOMPARE(readCounter(pRecord + 8), expected.nKernel);
        QCOMPARE(readCounter(pRecord + 16), expected.nUser);
    }
    for (std::size_t i = 2 * ProcStat::RecordSize; i < vecBuffer.size(); ++i)
        QCOMPARE(int(vecBuffer[i]), 0xcc);
}

void TestProcStat::arbitraryBytesAreHarmless()
{
    // Mangled copies of a real text: whatever the parser makes of them, it
    // stays inside the array it is given and keeps every field capped.
    const QByteArray baOriginal(RecordedStat);
    const char acSpice[] = {'0', '9', ' ', '\t', '\n', 'c', 'p', 'u', '-', '\0', '\r', 'x'};
    uint32_t nState = 12345;
    const auto next = [&nState]() {
        nState = nState * 1103515245u + 12345u;
        return nState >> 8;
    };
    for (int nRound = 0; nRound < 3000; ++nRound) {
        QByteArray baText = baOriginal;
        const int nEdits = int(next() % 40);
        for (int e = 0; e < nEdits && !baText.isEmpty(); ++e) {
            const int nPos = int(next() % uint32_t(baText.size()));
            switch (next() % 4) {
            case 0: baText[nPos] = char(next()); break;
            case 1: baText[nPos] = acSpice[next() % sizeof(acSpice)]; break;
            case 2: baText.insert(nPos, QByteArray(int(next() % 30), '9')); break;
            default: baText.truncate(nPos); break;
            }
        }
        HeldTicks held(3);
        const std::size_t nUsed = held.hold(baText);
        QVERIFY(nUsed <= std::size_t(baText.count('\n') + 1));
        QVERIFY(held.guardIntact());
        for (std::size_t i = 0; i < held.size(); ++i) {
            for (int f = 0; f < ProcStat::FieldCount; ++f)
                QVERIFY(held[i].anTicks[f] <= ProcStat::MaxTicks);
            const ProcessorTimes times = ProcStat::processorTimes(held[i], 100);
            QVERIFY(times.nIdle >= 0 && times.nKernel >= times.nIdle && times.nUser >= 0);
        }
    }
}

void TestProcStat::wholeReadingChecked_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("nProcessors");
    QTest::addColumn<int>("nExpected");
    QTest::addColumn<ProcStat::ReadingProblem>("problem");

    const QByteArray baRecorded(RecordedStat);
    const QByteArray baTotal("cpu  57368 0 15987 1747503 1055 0 1608 36 0 0\n");
    QByteArray baRandom(4096, 0);
    quint32 nState = 0x9e3779b9u;
    for (char &c : baRandom) {
        nState = nState * 1664525u + 1013904223u;
        c = char(nState >> 24);
    }
    // Where the recorded text's lines of cpu2 and cpu3 start.
    const int nCpu2 = baRecorded.indexOf("cpu2 ");
    const int nCpu3 = baRecorded.indexOf("cpu3 ");

    QTest::newRow("a good file") << baRecorded << 4 << 4 << ProcStat::ReadingComplete;
    QTest::newRow("empty") << QByteArray() << 4 << 4 << ProcStat::NoProcessorLines;
    QTest::newRow("only the total line") << baTotal << 4 << 4 << ProcStat::NoProcessorLines;
    QTest::newRow("only the total line, one processor") << baTotal << 1 << 1 << ProcStat::NoProcessorLines;
    QTest::newRow("random bytes") << baRandom << 4 << 4 << ProcStat::NoProcessorLines;
    QTest::newRow("random bytes after the processors")
        << baRecorded.left(nCpu3 + int(qstrlen("cpu3 2999 0 908 117572 3 0 83 2 0 0\n"))) + baRandom << 4 << 4
        << ProcStat::ReadingComplete;
    QTest::newRow("truncated mid-line") << baRecorded.left(nCpu2 + 20) << 4 << 4 << ProcStat::CutLine;
    QTest::newRow("truncated mid-line, one processor expected")
        << baRecorded.left(nCpu2 + 20) << 4 << 1 << ProcStat::CutLine;
    QTest::newRow("truncated after the processor's name") << baRecorded.left(nCpu2 + 4) << 4 << 4
                                                          << ProcStat::CutLine;
    QTest::newRow("truncated at a line's end") << baRecorded.left(nCpu2) << 4 << 4
                                               << ProcStat::MissingProcessorLines;
    QTest::newRow("truncated in the lines after the processors")
        << baRecorded.left(baRecorded.indexOf("btime") + 3) << 4 << 4 << ProcStat::ReadingComplete;
    QTest::newRow("fewer cpuN lines than processors")
        << QByteArray(baTotal + "cpu0 1 2 3 4 5 6 7 8 0 0\ncpu1 1 2 3 4 5 6 7 8 0 0\n") << 4 << 4
        << ProcStat::MissingProcessorLines;
    // Processors 1 and 2 offline: the kernel lists 0 and 3 only.
    QTest::newRow("offline processors left out")
        << QByteArray(baTotal + "cpu0 1 2 3 4 5 6 7 8 0 0\ncpu3 1 2 3 4 5 6 7 8 0 0\n") << 4 << 2
        << ProcStat::ReadingComplete;
    QTest::newRow("lines beyond the processors asked are not counted")
        << QByteArray(baTotal + "cpu0 1 2 3 4 5 6 7 8 0 0\ncpu7 1 2 3 4 5 6 7 8 0 0\n") << 4 << 2
        << ProcStat::MissingProcessorLines;
    QTest::newRow("more lines than processors asked") << baRecorded << 2 << 2 << ProcStat::ReadingComplete;
    QTest::newRow("a processor line twice")
        << QByteArray(baTotal + "cpu0 1 2 3 4 5 6 7 8 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\n") << 4 << 2
        << ProcStat::MalformedProcessorLine;
    QTest::newRow("processor lines out of order")
        << QByteArray(baTotal + "cpu1 1 2 3 4 5 6 7 8 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\n") << 2 << 2
        << ProcStat::MalformedProcessorLine;
    QTest::newRow("a letter among the fields")
        << QByteArray(baTotal + "cpu0 1 2 3 4 5 6 7 8 0 0\ncpu1 1 2 x 4 5 6 7 8 0 0\n") << 2 << 2
        << ProcStat::MalformedProcessorLine;
    QTest::newRow("no line feed after the last processor line")
        << QByteArray(baTotal + "cpu0 1 2 3 4 5 6 7 8 0 0") << 1 << 1 << ProcStat::CutLine;
    QTest::newRow("nothing expected still needs one line") << baTotal << 4 << 0 << ProcStat::NoProcessorLines;
}

// A reading that lists no processor, fewer than are online, or cut or
// malformed processor lines, is no measurement; one that lists them all
// is, whatever other lines say.
void TestProcStat::wholeReadingChecked()
{
    QFETCH(QByteArray, text);
    QFETCH(int, nProcessors);
    QFETCH(int, nExpected);
    QFETCH(ProcStat::ReadingProblem, problem);

    QCOMPARE(int(ProcStat::checkReading(text.constData(), std::size_t(text.size()), std::size_t(nProcessors),
                                        std::size_t(nExpected))),
             int(problem));
    QCOMPARE(*ProcStat::readingProblemText(problem) == '\0', problem == ProcStat::ReadingComplete);
}

void TestProcStat::readerReadsWholeFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("capacity");

    QTest::newRow("empty") << 0 << 16;
    QTest::newRow("one byte") << 1 << 16;
    QTest::newRow("exactly the buffer") << 16 << 16;
    QTest::newRow("one byte more than the buffer") << 17 << 16;
    QTest::newRow("many times the buffer") << 40 * 1024 << 64;
    QTest::newRow("default buffer") << 100 * 1024 << 16384;
}

void TestProcStat::readerReadsWholeFile()
{
    QFETCH(int, size);
    QFETCH(int, capacity);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPath = dir.filePath(QStringLiteral("stat"));
    QByteArray baContent;
    for (int i = 0; i < size; ++i)
        baContent += char('a' + i % 26);
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(baContent);
    file.close();

    ProcStat::FileReader reader(QFile::encodeName(strPath).toStdString(), std::size_t(capacity));
    for (int nRead = 0; nRead < 2; ++nRead) {
        QVERIFY(reader.read());
        QCOMPARE(reader.size(), std::size_t(size));
        QVERIFY(reader.size() == 0 || std::memcmp(reader.data(), baContent.constData(), reader.size()) == 0);
    }
}

void TestProcStat::readerFollowsRewrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPath = dir.filePath(QStringLiteral("stat"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("short\n");
    file.flush();

    ProcStat::FileReader reader(QFile::encodeName(strPath).toStdString(), 8);
    QVERIFY(reader.read());
    QCOMPARE(QByteArray(reader.data(), int(reader.size())), QByteArray("short\n"));

    // The same file, still open in the reader, rewritten longer...
    const QByteArray baLong(1000, 'L');
    QVERIFY(file.resize(0));
    QVERIFY(file.seek(0));
    file.write(baLong);
    file.flush();
    QVERIFY(reader.read());
    QCOMPARE(QByteArray(reader.data(), int(reader.size())), baLong);
    const std::size_t nCapacity = reader.capacity();

    // ...then shorter: nothing of the longer text is left over, and the
    // buffer is not made again.
    QVERIFY(file.resize(0));
    QVERIFY(file.seek(0));
    file.write("tiny");
    file.flush();
    QVERIFY(reader.read());
    QCOMPARE(QByteArray(reader.data(), int(reader.size())), QByteArray("tiny"));
    QCOMPARE(reader.capacity(), nCapacity);
}

void TestProcStat::readerReportsFailureAndRecovers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPath = dir.filePath(QStringLiteral("later"));
    ProcStat::FileReader reader(QFile::encodeName(strPath).toStdString());
    errno = 0;
    QVERIFY(!reader.read());
    QCOMPARE(errno, ENOENT);
    QCOMPARE(reader.size(), std::size_t(0));

    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("cpu0 1 2 3 4\n");
    file.close();
    QVERIFY(reader.read());
    QCOMPARE(reader.size(), std::size_t(13));

    // A directory opens but cannot be read.
    ProcStat::FileReader directory(QFile::encodeName(dir.path()).toStdString());
    errno = 0;
    QVERIFY(!directory.read());
    QCOMPARE(errno, EISDIR);
}

void TestProcStat::readerCutsOversizedFileAtALine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPath = dir.filePath(QStringLiteral("big"));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Lines of 1000 bytes; the limit falls inside one of them.
    QByteArray baLine(999, '7');
    baLine += '\n';
    const std::size_t nLines = ProcStat::FileReader::MaxFileSize / 1000 + 2;
    for (std::size_t i = 0; i < nLines; ++i)
        QCOMPARE(file.write(baLine), qint64(1000));
    file.close();

    ProcStat::FileReader reader(QFile::encodeName(strPath).toStdString());
    QVERIFY(reader.read());
    QCOMPARE(reader.size(), ProcStat::FileReader::MaxFileSize / 1000 * 1000);
    QCOMPARE(reader.data()[reader.size() - 1], '\n');
}

void TestProcStat::readerReadsProcStatWhole()
{
    // /proc/stat claims a size of 0; read in small pieces it must still
    // come out whole, starting at "cpu" and ending with a line feed.
    ProcStat::FileReader reader("/proc/stat", 16);
    for (int nRead = 0; nRead < 3; ++nRead) {
        QVERIFY(reader.read());
        const QByteArray baText(reader.data(), int(reader.size()));
        QVERIFY(baText.startsWith("cpu "));
        QVERIFY(baText.endsWith('\n'));
        QVERIFY(baText.contains("\nctxt "));
        QVERIFY(baText.contains("\ncpu0 "));
    }
}

QTEST_GUILESS_MAIN(TestProcStat)

#include "tst_procstat.moc"
