// The time split the sampler's pass over /proc/stat leaves for the split
// readers: made from the columns that pass keeps, it must be what the
// split's own parse of the same text gives, and the load must be what the
// pass gave without them; a reader takes it only when fresh.

#include "cpubreakdown.h"
#include "procstat.h"
#include "splitshare.h"

#include <QtTest/QtTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const int64_t Millisecond = 1000 * 1000;

std::vector<int> indexes(int nCount)
{
    std::vector<int> vec;
    for (int i = 0; i < nCount; ++i)
        vec.push_back(i);
    return vec;
}

ZuBreakdown::Counters marked(uint64_t nMark)
{
    ZuBreakdown::Counters c;
    for (int k = 0; k < ZuBreakdown::KindCount; ++k)
        c.an[k] = nMark + uint64_t(k);
    return c;
}

bool sameCounters(const ZuBreakdown::Counters &a, const ZuBreakdown::Counters &b)
{
    return std::memcmp(a.an, b.an, sizeof a.an) == 0;
}

QString describe(const ZuBreakdown::Counters &c)
{
    QStringList lst;
    for (int k = 0; k < ZuBreakdown::KindCount; ++k)
        lst << QString::number(c.an[k]);
    return lst.join(QLatin1Char(' '));
}

} // namespace

class TestSplitShare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void sharedParseAsSeparate_data();
    void sharedParseAsSeparate();
    void take_data();
    void take();
    void readersCounted();
    void idsOutsideTheReading();
    void samplersAndReadersOnThreads();
};

void TestSplitShare::init() { ZuSplitShare::clear(); }

void TestSplitShare::sharedParseAsSeparate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("ticksPerSecond");
    // Whether the sampler's query takes the reading as complete, and so
    // leaves its split to the readers (else they parse the file themselves).
    QTest::addColumn<bool>("shared");

    const QByteArray tail = "intr 1992923 0 0 0\nctxt 3161121\nbtime 1797960396\n"
                            "softirq 514572 0 57845 6 13925\n";
    QTest::newRow("a recorded machine of four")
        << QByteArray("cpu  57368 0 15987 1747503 1055 0 1608 36 0 0\n"
                      "cpu0 2041 0 1067 118153 26 0 848 3 0 0\n"
                      "cpu1 6685 12 955 113700 16 1 287 2 0 0\n"
                      "cpu2 2603 0 893 117961 4 0 131 3 0 0\n"
                      "cpu3 2999 0 908 117572 3 0 83 2 0 0\n") + tail
        << 4 << 100 << true;
    QTest::newRow("old kernel: user, nice, system and idle only")
        << QByteArray("cpu  40 8 12 900\ncpu0 10 2 3 400\ncpu1 30 6 9 500\n") + tail
        << 2 << 100 << true;
    QTest::newRow("kernel without steal: seven columns")
        << QByteArray("cpu0 10 2 3 400 5 6 7\ncpu1 30 6 9 500 1 2 3\n") << 2 << 100 << true;
    QTest::newRow("steal, guest and guest nice")
        << QByteArray("cpu0 1000 200 300 4000 50 6 7 80 300 50\n"
                      "cpu1 900 100 300 4000 50 6 7 90 0 100\n") << 2 << 250 << true;
    QTest::newRow("guest above user (counted apart)")
        << QByteArray("cpu0 100 20 30 400 5 6 7 8 150 40\n") << 1 << 100 << true;
    QTest::newRow("more columns than known")
        << QByteArray("cpu0 1 2 3 4 5 6 7 8 9 10 11 12\ncpu1 12 11 10 9 8 7 6 5 4 3 2 1\n")
        << 2 << 1000 << true;
    QTest::newRow("tabs and runs of blanks")
        << QByteArray("cpu0\t1  2\t\t3 4 5\ncpu1 \t6 7 8 9\n") << 2 << 100 << true;
    QTest::newRow("an offline processor")
        << QByteArray("cpu  1 2 3 4\ncpu0 10 2 3 400 1 1 1 1\ncpu1 20 2 3 400 1 1 1 1\n"
                      "cpu3 40 2 3 400 1 1 1 1\n") + tail
        << 4 << 100 << true;
    QTest::newRow("ids with gaps, processors beyond the count left out")
        << QByteArray("cpu0 10 2 3 400 1 2 3 4 0 0\ncpu2 20 2 3 400 1 2 3 4 0 0\n"
                      "cpu5 50 2 3 400 1 2 3 4 0 0\ncpu9 90 2 3 400 1 2 3 4 0 0\n")
        << 8 << 100 << true;
    QTest::newRow("numbers beyond 2^40 and 2^50")
        << QByteArray("cpu0 1099511627777 2 3 4 5 6 7 8 1099511627776 0\n"
                      "cpu1 99999999999999999999 1125899906842625 3 4 5 6 7 8 9 99999999999999999\n")
        << 2 << 100 << true;
    QTest::newRow("truncated last line")
        << QByteArray("cpu0 10 2 3 400 1 2 3 4\ncpu1 20 2 3 40") << 2 << 100 << false;
    QTest::newRow("a malformed processor line")
        << QByteArray("cpu0 10 2 3 400 1 2 3 4\ncpu1 20 2 x 400\ncpu2 1 2 3 4\n")
        << 3 << 100 << false;
    QTest::newRow("processors out of order")
        << QByteArray("cpu1 10 2 3 400\ncpu0 20 2 3 400\n") << 2 << 100 << false;
    QTest::newRow("no processor line") << QByteArray("cpu  1 2 3 4\nintr 5\n") << 2 << 100 << false;
}

void TestSplitShare::sharedParseAsSeparate()
{
    QFETCH(QByteArray, text);
    QFETCH(int, processors);
    QFETCH(int, ticksPerSecond);
    QFETCH(bool, shared);
    const std::size_t n = std::size_t(processors);

    // The load: the pass that keeps the columns holds and counts as the
    // pass without them.
    std::vector<ProcStat::ProcessorTicks> vecPlain(n, ProcStat::ProcessorTicks());
    std::vector<ProcStat::ProcessorTicks> vecWith(n, ProcStat::ProcessorTicks());
    std::vector<uint64_t> vecColumns(n * ProcStat::ColumnCount, 7777);
    std::vector<unsigned char> vecSeen(n, 0);
    const std::size_t nPlain = ProcStat::holdProcessorTicks(text.constData(), std::size_t(text.size()),
                                                            &vecPlain[0], n);
    const std::size_t nWith = ProcStat::holdProcessorTicks(text.constData(), std::size_t(text.size()),
                                                           &vecWith[0], n, &vecColumns[0], &vecSeen[0]);
    QCOMPARE(nWith, nPlain);
    std::vector<unsigned char> vecPlainRecords(n * ProcStat::RecordSize);
    std::vector<unsigned char> vecWithRecords(n * ProcStat::RecordSize);
    ProcStat::encodeRecords(&vecPlain[0], n, ticksPerSecond, &vecPlainRecords[0]);
    ProcStat::encodeRecords(&vecWith[0], n, ticksPerSecond, &vecWithRecords[0]);
    QVERIFY(vecPlainRecords == vecWithRecords);

    // The split: the counters made from the kept columns are those the
    // split's own parse makes from the same text, for the same processors.
    std::vector<ZuBreakdown::Counters> vecSeparate(n, marked(1000));
    std::vector<unsigned char> vecSeparateSeen(n, 0);
    QCOMPARE(ZuBreakdown::parseLinux(text.constData(), std::size_t(text.size()), ticksPerSecond,
                                     &vecSeparate[0], &vecSeparateSeen[0], n),
             nPlain);
    for (std::size_t i = 0; i < n; ++i) {
        QCOMPARE(int(vecSeen[i]), int(vecSeparateSeen[i]));
        if (!vecSeen[i])
            continue;
        ZuBreakdown::Counters counters = marked(2000);
        ZuBreakdown::linuxCounters(&vecColumns[i * ProcStat::ColumnCount], ticksPerSecond, counters);
        QVERIFY2(sameCounters(counters, vecSeparate[i]),
                 qPrintable(QStringLiteral("processor %1: %2, separately %3")
                                .arg(i).arg(describe(counters), describe(vecSeparate[i]))));
    }

    // The query shares only complete readings, as it samples only those.
    QCOMPARE(ProcStat::checkReading(text.constData(), std::size_t(text.size()), n, 1)
                 == ProcStat::ReadingComplete,
             shared);
    if (!shared)
        return;
    const int64_t nStamp = ZuSplitShare::now();
    ZuSplitShare::publishLinux(nStamp, &vecColumns[0], &vecSeen[0], n, ticksPerSecond);
    std::vector<ZuBreakdown::Counters> vecTaken(n, marked(3000));
    std::vector<unsigned char> vecRead(n, 9);
    int64_t nLast = 0;
    QVERIFY(ZuSplitShare::take(indexes(processors), nStamp, &nLast, &vecTaken[0], &vecRead[0]));
    QCOMPARE(nLast, nStamp);
    for (std::size_t i = 0; i < n; ++i) {
        QCOMPARE(int(vecRead[i]), int(vecSeparateSeen[i]));
        // A processor without a line keeps what the caller held.
        QVERIFY(sameCounters(vecTaken[i], vecSeparateSeen[i] ? vecSeparate[i] : marked(3000)));
    }
}

void TestSplitShare::take_data()
{
    QTest::addColumn<int>("published");      // processors in the reading, 0 for none
    QTest::addColumn<QList<int>>("seen");    // of those, the ones with a line
    QTest::addColumn<qint64>("age");         // ms, the reading's age when taken
    QTest::addColumn<qint64>("lastBefore");  // ms before the reading, the reader's last; -1 at it
    QTest::addColumn<QList<int>>("ids");     // the places the reader asks for
    QTest::addColumn<bool>("abandoned");     // a later reading begun, not published
    QTest::addColumn<bool>("taken");

    QTest::newRow("fresh, newer") << 4 << QList<int>{0, 1, 2, 3} << qint64(1) << qint64(5)
                                  << QList<int>{0, 1, 2, 3} << false << true;
    QTest::newRow("never read before") << 4 << QList<int>{0, 1, 2, 3} << qint64(0) << qint64(0)
                                       << QList<int>{0, 1, 2, 3} << false << true;
    QTest::newRow("at the age limit") << 2 << QList<int>{0, 1} << qint64(50) << qint64(5)
                                      << QList<int>{0, 1} << false << true;
    QTest::newRow("too old") << 2 << QList<int>{0, 1} << qint64(51) << qint64(5)
                             << QList<int>{0, 1} << false << false;
    QTest::newRow("not newer than the reader's last") << 2 << QList<int>{0, 1} << qint64(1)
                                                      << qint64(-1) << QList<int>{0, 1} << false << false;
    QTest::newRow("nothing published") << 0 << QList<int>() << qint64(1) << qint64(5)
                                       << QList<int>{0, 1} << false << false;
    QTest::newRow("fewer processors than asked") << 2 << QList<int>{0, 1} << qint64(1) << qint64(5)
                                                 << QList<int>{0, 1, 2} << false << false;
    QTest::newRow("none of those asked has a line") << 4 << QList<int>{3} << qint64(1) << qint64(5)
                                                    << QList<int>{0, 1} << false << false;
    QTest::newRow("an offline one among them") << 3 << QList<int>{0, 2} << qint64(1) << qint64(5)
                                               << QList<int>{0, 1, 2} << false << true;
    QTest::newRow("a later reading abandoned") << 2 << QList<int>{0, 1} << qint64(1) << qint64(5)
                                               << QList<int>{0, 1} << true << false;
    QTest::newRow("places with gaps") << 6 << QList<int>{0, 2, 5} << qint64(1) << qint64(5)
                                      << QList<int>{0, 2, 5} << false << true;
}

void TestSplitShare::take()
{
    QFETCH(int, published);
    QFETCH(QList<int>, seen);
    QFETCH(qint64, age);
    QFETCH(qint64, lastBefore);
    QFETCH(QList<int>, ids);
    QFETCH(bool, abandoned);
    QFETCH(bool, taken);

    const int64_t nNow = ZuSplitShare::now();
    const int64_t nStamp = nNow - age * Millisecond;
    if (published > 0) {
        ZuSplitShare::Publisher publisher(nStamp, std::size_t(published));
        for (int i : seen) {
            publisher.counters()[i] = marked(uint64_t(100 * (i + 1)));
            publisher.seen()[i] = 1;
        }
        publisher.publish();
    }
    if (abandoned) {
        // A reading begun and not published (the query found it lacking)
        // leaves nothing to take, not even the reading before it.
        ZuSplitShare::Publisher unpublished(nNow, std::size_t(published));
        Q_UNUSED(unpublished);
    }

    int64_t nLast = lastBefore < 0 ? nStamp : (lastBefore == 0 ? 0 : nStamp - lastBefore * Millisecond);
    const int64_t nLastBefore = nLast;
    std::vector<ZuBreakdown::Counters> vecOut(std::size_t(ids.size()), marked(9));
    std::vector<unsigned char> vecRead(std::size_t(ids.size()), 7);
    QCOMPARE(ZuSplitShare::take(std::vector<int>(ids.begin(), ids.end()), nNow, &nLast, &vecOut[0],
                                &vecRead[0]),
             taken);
    for (int i = 0; i < ids.size(); ++i) {
        const bool bSeen = taken && seen.contains(ids[i]);
        QCOMPARE(int(vecRead[std::size_t(i)]), taken ? int(bSeen) : 7);
        QVERIFY(sameCounters(vecOut[std::size_t(i)],
                             bSeen ? marked(uint64_t(100 * (ids[i] + 1))) : marked(9)));
    }
    QCOMPARE(nLast, taken ? nStamp : nLastBefore);
    if (taken) {
        // The same reading is not taken twice.
        QVERIFY(!ZuSplitShare::take(std::vector<int>(ids.begin(), ids.end()), nNow, &nLast,
                                    &vecOut[0], &vecRead[0]));
    }
}

void TestSplitShare::readersCounted()
{
    QVERIFY(!ZuSplitShare::wanted());
    ZuSplitShare::addReader();
    ZuSplitShare::addReader();
    QVERIFY(ZuSplitShare::wanted());
    ZuSplitShare::removeReader();
    QVERIFY(ZuSplitShare::wanted());
    ZuSplitShare::removeReader();
    QVERIFY(!ZuSplitShare::wanted());
}

// Ids a reading does not cover, in any order the reader keeps them, are
// refused rather than read past the reading's end.
void TestSplitShare::idsOutsideTheReading()
{
    {
        ZuSplitShare::Publisher publisher(ZuSplitShare::now(), 2);
        publisher.counters()[0] = marked(10);
        publisher.counters()[1] = marked(20);
        publisher.seen()[0] = 1;
        publisher.seen()[1] = 1;
        publisher.publish();
    }
    std::vector<ZuBreakdown::Counters> vecTaken(3);
    for (const std::vector<int> &vecIds : { std::vector<int>{ 5, 0 }, std::vector<int>{ 1, -1 },
                                            std::vector<int>{ 0, 7, 1 } }) {
        int64_t nLast = 0;
        QVERIFY(!ZuSplitShare::take(vecIds, ZuSplitShare::now(), &nLast, vecTaken.data(), nullptr));
        QCOMPARE(nLast, int64_t(0));
    }
    int64_t nLast = 0;
    QVERIFY(ZuSplitShare::take({ 1, 0 }, ZuSplitShare::now(), &nLast, vecTaken.data(), nullptr));
    QVERIFY(sameCounters(vecTaken[0], marked(20)));
    QVERIFY(sameCounters(vecTaken[1], marked(10)));
}

// Samplers publish from their threads while readers come and go and take
// from theirs: every reading taken is one whole publication (each
// processor's counters carry the same mark), and the reader count ends
// where it began. Run under ThreadSanitizer too.
void TestSplitShare::samplersAndReadersOnThreads()
{
    const std::size_t nProcessors = 8;
    const int nRounds = 2000;
    std::atomic<bool> bTorn{false};
    std::atomic<int> nReadersDone{0};
    std::atomic<int> nTaken{0};
    std::vector<std::thread> vecThreads;
    // The samplers publish until both readers have finished their rounds.
    for (int t = 0; t < 2; ++t) {
        vecThreads.emplace_back([&, t]() {
            for (int r = 0; nReadersDone.load() < 2; ++r) {
                if (!ZuSplitShare::wanted())
                    continue;
                ZuSplitShare::Publisher publisher(ZuSplitShare::now(), nProcessors);
                for (std::size_t i = 0; i < nProcessors; ++i) {
                    publisher.counters()[i] = marked((uint64_t(r) * 2 + uint64_t(t)) * 100);
                    publisher.seen()[i] = 1;
                }
                publisher.publish();
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        vecThreads.emplace_back([&]() {
            std::vector<ZuBreakdown::Counters> vecTaken(nProcessors);
            for (int r = 0; r < nRounds; ++r) {
                ZuSplitShare::addReader();
                int64_t nLast = 0;
                if (ZuSplitShare::take(indexes(int(nProcessors)), ZuSplitShare::now(), &nLast,
                                       vecTaken.data(), nullptr)) {
                    ++nTaken;
                    for (std::size_t i = 1; i < nProcessors; ++i) {
                        if (!sameCounters(vecTaken[i], vecTaken[0]))
                            bTorn = true;
                    }
                }
                ZuSplitShare::removeReader();
            }
            ++nReadersDone;
        });
    }
    for (std::thread &thread : vecThreads)
        thread.join();
    QVERIFY(!bTorn);
    QVERIFY(nTaken.load() > 0);
    QVERIFY(!ZuSplitShare::wanted());
}

QTEST_APPLESS_MAIN(TestSplitShare)
#include "tst_splitshare.moc"
