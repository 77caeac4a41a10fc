#include "zucpuinfoex.h"

#include "fakeplatform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtTest/QtTest>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

// Each sampler owns its buffers alone.
static_assert(!std::is_copy_constructible<CZuCpuInfoEx>::value, "the sampler must not be copyable");
static_assert(!std::is_copy_assignable<CZuCpuInfoEx>::value, "the sampler must not be assignable");

// ThreadSanitizer's runtime brings its own operator new and delete, which
// do not link beside the counting ones below: under it, allocations are not
// counted (the other builds count them).
#if defined(__SANITIZE_THREAD__)
#  define ZU_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define ZU_COUNT_ALLOCATIONS 0
#  endif
#endif
#if !defined(ZU_COUNT_ALLOCATIONS)
#  define ZU_COUNT_ALLOCATIONS 1
#endif

// Counts the allocations of the process while g_bCountAllocations is set.
static bool g_bCountAllocations = false;
static int g_nAllocations = 0;

#if ZU_COUNT_ALLOCATIONS
void *operator new(std::size_t nSize)
{
    if (g_bCountAllocations)
        ++g_nAllocations;
    void *p = std::malloc(nSize ? nSize : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

const int32_t StatusRefused = int32_t(0xC0000001u);
const qint64 TwoTo31 = qint64(1) << 31;
const qint64 TwoTo32 = qint64(1) << 32;

// The failure reports in the log of the fake component
// (/tmp/fakecomponent/libzucpuinfo.so), in the test's temporary folder.
class LogWatch
{
public:
    static QString logPath() { return QDir::tempPath() + QLatin1String("/libzucpuinfo.so.1.log"); }

    static void clear()
    {
        QFile::remove(logPath());
        QFile::remove(QDir::tempPath() + QLatin1String("/libzucpuinfo.so.2.log"));
    }

    // One entry per report: the function it names when the report is well
    // formed, else a description of what is wrong with it.
    static QStringList reports()
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        static const QRegularExpression header(QStringLiteral(
            "^(.*zucpuinfoex\\.cpp)\\((\\d+)\\): in (\\S+) : "
            "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ([0-9a-f]{8})$"));
        QStringList result;
        // The text ends with a line feed, so the last item is empty.
        for (int i = 0; i + 1 < lines.size(); i += 2) {
            const QRegularExpressionMatch match = header.match(lines.at(i));
            if (!match.hasMatch()) {
                result << QStringLiteral("malformed header: ") + lines.at(i);
                continue;
            }
            if (i + 2 >= lines.size() || !lines.at(i + 1).isEmpty()) {
                result << QStringLiteral("message not empty: ") + lines.value(i + 1);
                continue;
            }
            if (!standsOnReport(match.captured(1), match.captured(2).toInt())) {
                result << QStringLiteral("line %1 is not a report: ").arg(match.captured(2))
                              + lines.at(i);
                continue;
            }
            result << match.captured(3);
        }
        return result;
    }

    // The last system error codes of the reports, as logged.
    static QStringList errorCodes()
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList result;
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.contains(QLatin1String(": in ")))
                result << line.right(8);
        }
        return result;
    }

private:
    // Whether the given line of the reporting source holds a report
    // statement; true when the source cannot be read from here.
    static bool standsOnReport(const QString &strFile, int nLine)
    {
        QFile source(strFile);
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
            return true;
        const QList<QByteArray> lines = source.readAll().split('\n');
        return nLine >= 1 && nLine <= lines.size() && lines.at(nLine - 1).contains("LOG_FAILURE");
    }
};

const QString GetCpuNumberName = QStringLiteral("CZuCpuInfoEx::GetCpuNumber");
const QString GetCpuUsageName = QStringLiteral("CZuCpuInfoEx::GetCpuUsage");
const QString InitDataName = QStringLiteral("CZuCpuInfoEx::InitData");

void setAllTimes(int nCpus, int64_t nIdle, int64_t nKernel, int64_t nUser)
{
    for (int i = 0; i < nCpus; ++i)
        FakePlatform::setTimes(i, nIdle, nKernel, nUser);
}

void addAllTimes(int nCpus, int64_t nIdle, int64_t nKernel, int64_t nUser)
{
    for (int i = 0; i < nCpus; ++i)
        FakePlatform::addTimes(i, nIdle, nKernel, nUser);
}

QQueue<float> queueOf(const QList<float> &values)
{
    QQueue<float> queue;
    for (float value : values)
        queue.append(value);
    return queue;
}

} // namespace

// Cases that run with the processor count cache filled, for whatever count
// ZU_FAKE_CPUS gives the process.
class TestCZuCpuInfoEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void cpuNumberIsCached();
    void processorIds_data();
    void processorIds();
    void constructionTakesFirstReading();
    void loadFraction_data();
    void loadFraction();
    void fractionsInProcessorOrderAndMean();
    void meanOverOnlineProcessors_data();
    void meanOverOnlineProcessors();
    void queueOnlyGrowsAtTheEnd();
    void refusedQuery();
    void refusedFirstReading();
    void queryFunctionMissing();
    void samplersKeepTheirOwnReadings();
    void samplingAllocatesNothing();
    void reportCarriesLastErrorCode();

private:
    int m_nCpus;
};

void TestCZuCpuInfoEx::initTestCase()
{
    FakePlatform::reset();
    m_nCpus = CZuCpuInfoEx::GetCpuNumber();
    const QByteArray baEnv = qgetenv("ZU_FAKE_CPUS");
    const int nExpected = baEnv.isEmpty() ? 4 : baEnv.toInt();
    QVERIFY2(nExpected > 0, "these cases need a positive ZU_FAKE_CPUS");
    QCOMPARE(m_nCpus, nExpected);
}

void TestCZuCpuInfoEx::init()
{
    FakePlatform::reset();
    LogWatch::clear();
}

void TestCZuCpuInfoEx::cpuNumberIsCached()
{
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), m_nCpus);
    // Whatever the system says now, the first positive answer stands.
    FakePlatform::setProcessorCount(0);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), m_nCpus);
    FakePlatform::setProcessorCount(m_nCpus + 5);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), m_nCpus);
    QCOMPARE(FakePlatform::processorCountCalls(), 0);
    QCOMPARE(LogWatch::reports(), QStringList());
}

void TestCZuCpuInfoEx::processorIds_data()
{
    // The ids the fake system gives, and the ids of processors 0, 1, ...
    // (as many of them as the process has).
    QTest::addColumn<QVector<int>>("systemIds");
    QTest::addColumn<QVector<int>>("expected");

    QVector<int> vecIndexes;
    for (int i = 0; i < m_nCpus; ++i)
        vecIndexes << i;
    QTest::newRow("no gaps: the index") << QVector<int>() << vecIndexes;
    QTest::newRow("gaps") << (QVector<int>() << 0 << 2 << 3 << 5)
                          << (QVector<int>() << 0 << 2 << 3 << 5 << 6 << 7);
    QTest::newRow("no processor 0") << (QVector<int>() << 3 << 4)
                                    << (QVector<int>() << 3 << 4 << 5 << 6);
    QTest::newRow("a second group") << (QVector<int>() << 0 << 1 << 64 << 65)
                                    << (QVector<int>() << 0 << 1 << 64 << 65 << 66);
}

void TestCZuCpuInfoEx::processorIds()
{
    QFETCH(QVector<int>, systemIds);
    QFETCH(QVector<int>, expected);
    FakePlatform::setProcessorIds(std::vector<int>(systemIds.begin(), systemIds.end()));

    for (int i = 0; i < qMin(m_nCpus, expected.size()); ++i)
        QCOMPARE(CZuCpuInfoEx::GetProcessorId(i), expected.at(i));
    // No processor has an index outside the count, whatever the system
    // would answer for it.
    const int anOutside[] = {-1, m_nCpus, m_nCpus + 1, INT_MAX, INT_MIN};
    for (int nIndex : anOutside)
        QCOMPARE(CZuCpuInfoEx::GetProcessorId(nIndex), -1);
    // The count comes from the cache, and nothing failed.
    QCOMPARE(FakePlatform::processorCountCalls(), 0);
    QCOMPARE(LogWatch::reports(), QStringList());
}

void TestCZuCpuInfoEx::constructionTakesFirstReading()
{
    CZuCpuInfoEx sampler;
    QCOMPARE(FakePlatform::queryCalls(), 1);
    QCOMPARE(FakePlatform::lastQueryClass(), uint32_t(8));
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(m_nCpus * 48));

    QQueue<float> queue;
    sampler.GetCpuUsage(queue);
    QCOMPARE(FakePlatform::queryCalls(), 2);
    QCOMPARE(FakePlatform::lastQueryClass(), uint32_t(8));
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(m_nCpus * 48));
    QCOMPARE(LogWatch::reports(), QStringList());
}

void TestCZuCpuInfoEx::loadFraction_data()
{
    QTest::addColumn<qint64>("baseIdle");
    QTest::addColumn<qint64>("baseKernel");
    QTest::addColumn<qint64>("baseUser");
    QTest::addColumn<qint64>("idle");
    QTest::addColumn<qint64>("kernel");
    QTest::addColumn<qint64>("user");
    QTest::addColumn<float>("fraction");

    // 100 - 300 / 500 * 100
    QTest::newRow("40 percent") << qint64(0) << qint64(0) << qint64(0)
                                << qint64(300) << qint64(400) << qint64(100) << 0.4f;
    QTest::newRow("40 percent from a later reading")
        << qint64(1000000) << qint64(2000000) << qint64(500000)
        << qint64(1000300) << qint64(2000400) << qint64(500100) << 0.4f;
    QTest::newRow("idle throughout") << qint64(100) << qint64(200) << qint64(50)
                                     << qint64(600) << qint64(700) << qint64(50) << 0.0f;
    QTest::newRow("idle counter frozen") << qint64(100) << qint64(200) << qint64(50)
                                         << qint64(100) << qint64(500) << qint64(250) << 1.0f;
    QTest::newRow("no time passed") << qint64(100) << qint64(200) << qint64(50)
                                    << qint64(100) << qint64(200) << qint64(50) << 0.0f;
    // Kernel time includes idle time, so this cannot happen; it still
    // gives a number that can be drawn and printed.
    QTest::newRow("idle moved, nothing else") << qint64(100) << qint64(200) << qint64(50)
                                              << qint64(110) << qint64(200) << qint64(50) << 0.0f;
    QTest::newRow("not clamped below 0") << qint64(0) << qint64(0) << qint64(0)
                                         << qint64(600) << qint64(400) << qint64(100) << -0.2f;
    QTest::newRow("not clamped above 1") << qint64(500) << qint64(0) << qint64(0)
                                         << qint64(0) << qint64(400) << qint64(100) << 2.0f;
    // Kernel 3 * 2^31: high half 1, low half 2^31, which counts as unsigned;
    // read as signed, idle would be -2^31 and kernel 2^31, giving 2.0.
    QTest::newRow("low half unsigned") << qint64(0) << qint64(0) << qint64(0)
                                                 << TwoTo31 << 3 * TwoTo31 << qint64(0)
                                                 << float(2.0 / 3.0);
    // A negative count has a negative high half: from -2^32 to 2^31 is
    // 3 * 2^31.
    QTest::newRow("high half signed") << qint64(0) << -TwoTo32 << qint64(0)
                                      << TwoTo31 << TwoTo31 << qint64(0) << float(2.0 / 3.0);
    QTest::newRow("beyond 32 bits") << qint64(0) << qint64(0) << qint64(0)
                                    << 5 * TwoTo32 << 8 * TwoTo32 << 2 * TwoTo32 << 0.5f;
    QTest::newRow("near 2^53") << (qint64(1) << 52) << (qint64(1) << 52) << qint64(0)
                               << (qint64(1) << 52) + 250 << (qint64(1) << 52) + 1000
                               << qint64(0) << 0.75f;
}

void TestCZuCpuInfoEx::loadFraction()
{
    QFETCH(qint64, baseIdle);
    QFETCH(qint64, baseKernel);
    QFETCH(qint64, baseUser);
    QFETCH(qint64, idle);
    QFETCH(qint64, kernel);
    QFETCH(qint64, user);
    QFETCH(float, fraction);

    setAllTimes(m_nCpus, baseIdle, baseKernel, baseUser);
    CZuCpuInfoEx sampler;
    setAllTimes(m_nCpus, idle, kernel, user);
    QQueue<float> queue;
    const float fMean = sampler.GetCpuUsage(queue);

    QCOMPARE(queue.size(), m_nCpus);
    for (int i = 0; i < m_nCpus; ++i) {
        QVERIFY2(std::isfinite(queue.at(i)), qPrintable(QString::number(i)));
        QCOMPARE(queue.at(i), fraction);
    }
    QVERIFY(std::isfinite(fMean));
    QCOMPARE(fMean, fraction * 100.0f);
    QCOMPARE(LogWatch::reports(), QStringList());
}

void TestCZuCpuInfoEx::fractionsInProcessorOrderAndMean()
{
    // Processor i is busy 10, 20, 30 or 40 percent of 1000 units in turn.
    CZuCpuInfoEx sampler;
    double dSum = 0.0;
    for (int i = 0; i < m_nCpus; ++i) {
        const int nBusy = 100 * (i % 4 + 1);
        FakePlatform::addTimes(i, 1000 - nBusy, 800, 200);
        dSum += nBusy / 10.0;
    }
    QQueue<float> queue;
    const float fMean = sampler.GetCpuUsage(queue);

    QCOMPARE(queue.size(), m_nCpus);
    for (int i = 0; i < m_nCpus; ++i)
        QCOMPARE(queue.at(i), (i % 4 + 1) / 10.0f);
    QCOMPARE(fMean, float(dSum / m_nCpus));
    if (m_nCpus == 4)
        QCOMPARE(fMean, 25.0f);
}

void TestCZuCpuInfoEx::meanOverOnlineProcessors_data()
{
    // What processors 0 to 3 do in the interval, a letter each: B busy
    // throughout, H half busy, N half busy and not allowed to this
    // process, S online but counting no time (a sample within one tick),
    // X offline (an offline processor counts no time), W busy until it
    // went offline during the interval. Processors past 3 are busy, or with
    // restBusy false count no time. sum is the usages of processors 0 to 3
    // added up, counted how many of them the mean is over.
    QTest::addColumn<QString>("roles");
    QTest::addColumn<bool>("restBusy");
    QTest::addColumn<bool>("availabilityFails");
    QTest::addColumn<double>("sum");
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("availabilityCalls");

    QTest::newRow("every processor online and busy") << "BBBB" << true << false << 400.0 << 4 << 0;
    QTest::newRow("one offline") << "BBBX" << true << false << 300.0 << 3 << 1;
    QTest::newRow("two offline, one half busy") << "HXBX" << true << false << 150.0 << 2 << 1;
    QTest::newRow("online but not allowed still counts") << "BBNX" << true << false << 250.0 << 3 << 1;
    QTest::newRow("online and within one tick counts as idle") << "BBBS" << true << false << 300.0 << 4 << 1;
    QTest::newRow("went offline during the interval") << "BBBW" << true << false << 400.0 << 4 << 0;
    QTest::newRow("availability unreadable: every processor counts")
        << "BBBX" << true << true << 300.0 << 4 << 1;
    QTest::newRow("nothing counted anywhere") << "SXSS" << false << false << 0.0 << 4 << 0;
}

void TestCZuCpuInfoEx::meanOverOnlineProcessors()
{
    QFETCH(QString, roles);
    QFETCH(bool, restBusy);
    QFETCH(bool, availabilityFails);
    QFETCH(double, sum);
    QFETCH(int, counted);
    QFETCH(int, availabilityCalls);
    if (m_nCpus < 4)
        QSKIP("needs four processors");

    std::vector<int> vecOffline;
    std::vector<int> vecAllowed;
    CZuCpuInfoEx sampler;
    for (int i = 0; i < m_nCpus; ++i) {
        const QChar cRole = i < 4 ? roles.at(i) : QChar(restBusy ? 'B' : 'S');
        const int nId = CZuCpuInfoEx::GetProcessorId(i);
        if (cRole == 'B' || cRole == 'W')
            FakePlatform::addTimes(i, 0, 800, 200);
        else if (cRole == 'H' || cRole == 'N')
            FakePlatform::addTimes(i, 500, 800, 200);
        if (cRole == 'X' || cRole == 'W')
            vecOffline.push_back(nId);
        if (cRole != 'N')
            vecAllowed.push_back(nId);
    }
    FakePlatform::setOfflineIds(vecOffline);
    FakePlatform::setAllowedIds(vecAllowed);
    if (availabilityFails)
        FakePlatform::setAvailabilityError(5);
    const int nCallsBefore = FakePlatform::availabilityCalls();

    QQueue<float> queue;
    const float fMean = sampler.GetCpuUsage(queue);
    const double dRest = restBusy ? 100.0 * (m_nCpus - 4) : 0.0;
    QCOMPARE(fMean, float((sum + dRest) / (counted + m_nCpus - 4)));
    QCOMPARE(queue.size(), m_nCpus);
    QCOMPARE(FakePlatform::availabilityCalls() - nCallsBefore, availabilityCalls);
    QCOMPARE(LogWatch::reports(), QStringList());
}

void TestCZuCpuInfoEx::queueOnlyGrowsAtTheEnd()
{
    CZuCpuInfoEx sampler;
    addAllTimes(m_nCpus, 250, 1000, 0);
    QQueue<float> queue = queueOf(QList<float>() << 7.5f << -3.0f);
    sampler.GetCpuUsage(queue);

    QCOMPARE(queue.size(), 2 + m_nCpus);
    QCOMPARE(queue.at(0), 7.5f);
    QCOMPARE(queue.at(1), -3.0f);
    for (int i = 0; i < m_nCpus; ++i)
        QCOMPARE(queue.at(2 + i), 0.75f);
}

void TestCZuCpuInfoEx::refusedQuery()
{
    CZuCpuInfoEx sampler;
    addAllTimes(m_nCpus, 100, 400, 100);
    FakePlatform::setQueryStatus(StatusRefused);
    QQueue<float> queue = queueOf(QList<float>() << 0.5f);
    QCOMPARE(sampler.GetCpuUsage(queue), 0.0f);
    QCOMPARE(queue, queueOf(QList<float>() << 0.5f << 0.0f));
    QCOMPARE(LogWatch::reports(), QStringList() << GetCpuUsageName);

    // Measured from the reading at construction, over both intervals:
    // idle 100 + 400 of 500 + 1000.
    FakePlatform::setQueryStatus(0);
    addAllTimes(m_nCpus, 400, 900, 100);
    queue.clear();
    const float fMean = sampler.GetCpuUsage(queue);
    QCOMPARE(queue.size(), m_nCpus);
    for (int i = 0; i < m_nCpus; ++i)
        QCOMPARE(queue.at(i), float(2.0 / 3.0));
    QCOMPARE(fMean, float(200.0 / 3.0));
    QCOMPARE(LogWatch::reports(), QStringList() << GetCpuUsageName);
}

void TestCZuCpuInfoEx::refusedFirstReading()
{
    FakePlatform::setQueryStatusFunction([](int nQuery) { return nQuery == 1 ? StatusRefused : 0; });
    setAllTimes(m_nCpus, 100, 200, 0);
    CZuCpuInfoEx sampler;
    QCOMPARE(FakePlatform::queryCalls(), 1);
    QCOMPARE(LogWatch::reports(), QStringList() << InitDataName);

    // With no reading to start from, the first sample covers everything
    // the system counted since it started.
    setAllTimes(m_nCpus, 600, 1000, 200);
    QQueue<float> queue;
    QCOMPARE(sampler.GetCpuUsage(queue), 50.0f);
    QCOMPARE(queue.size(), m_nCpus);
    for (int i = 0; i < m_nCpus; ++i)
        QCOMPARE(queue.at(i), 0.5f);

    // From then on it measures from its previous reading.
    addAllTimes(m_nCpus, 100, 100, 0);
    queue.clear();
    QCOMPARE(sampler.GetCpuUsage(queue), 0.0f);
    QCOMPARE(queue.size(), m_nCpus);
    for (int i = 0; i < m_nCpus; ++i)
        QCOMPARE(queue.at(i), 0.0f);
    QCOMPARE(LogWatch::reports(), QStringList() << InitDataName);
}

void TestCZuCpuInfoEx::queryFunctionMissing()
{
    FakePlatform::setQueryAvailable(false);
    CZuCpuInfoEx sampler;
    QCOMPARE(LogWatch::reports(), QStringList() << InitDataName);

    // The lookup is made once: a query that turns up later is not used.
    FakePlatform::setQueryAvailable(true);
    QQueue<float> queue = queueOf(QList<float>() << 0.25f << 0.5f);
    for (int nCall = 0; nCall < 2; ++nCall) {
        addAllTimes(m_nCpus, 0, 100, 0);
        QCOMPARE(sampler.GetCpuUsage(queue), 0.0f);
        QCOMPARE(queue, queueOf(QList<float>() << 0.25f << 0.5f));
    }
    QCOMPARE(FakePlatform::queryCalls(), 0);
    QCOMPARE(LogWatch::reports(), QStringList() << InitDataName << GetCpuUsageName << GetCpuUsageName);
}

void TestCZuCpuInfoEx::samplersKeepTheirOwnReadings()
{
    CZuCpuInfoEx first;
    addAllTimes(m_nCpus, 100, 100, 0);
    CZuCpuInfoEx second;
    addAllTimes(m_nCpus, 0, 100, 0);

    QQueue<float> queFirst;
    QQueue<float> queSecond;
    QCOMPARE(first.GetCpuUsage(queFirst), 50.0f);
    QCOMPARE(second.GetCpuUsage(queSecond), 100.0f);
    QCOMPARE(queFirst.size(), m_nCpus);
    QCOMPARE(queSecond.size(), m_nCpus);
    QCOMPARE(queFirst.last(), 0.5f);
    QCOMPARE(queSecond.last(), 1.0f);
}

void TestCZuCpuInfoEx::samplingAllocatesNothing()
{
    if (!ZU_COUNT_ALLOCATIONS)
        QSKIP("allocations are not counted under ThreadSanitizer");
    CZuCpuInfoEx sampler;
    QQueue<float> queue;
    queue.reserve(4 * m_nCpus + 1);
    for (int nSample = 0; nSample < 3; ++nSample) {
        addAllTimes(m_nCpus, 10, 40, 10);
        g_nAllocations = 0;
        g_bCountAllocations = true;
        const float fMean = sampler.GetCpuUsage(queue);
        g_bCountAllocations = false;
        QCOMPARE(fMean, 80.0f);
        QCOMPARE(g_nAllocations, 0);
    }
    QCOMPARE(queue.size(), 3 * m_nCpus);
}

void TestCZuCpuInfoEx::reportCarriesLastErrorCode()
{
    CZuCpuInfoEx sampler;
    FakePlatform::setQueryStatus(StatusRefused);
    FakePlatform::setLastErrorCode(31);
    QQueue<float> queue;
    sampler.GetCpuUsage(queue);
    FakePlatform::setLastErrorCode(0xC0000001ul);
    sampler.GetCpuUsage(queue);
    QCOMPARE(LogWatch::reports(), QStringList() << GetCpuUsageName << GetCpuUsageName);
    QCOMPARE(LogWatch::errorCodes(), QStringList() << QStringLiteral("0000001f")
                                                   << QStringLiteral("c0000001"));
}

// Cases that need the processor count cache empty when they start: each
// runs in a process of its own (see CMakeLists.txt), started with the
// count that ZU_FAKE_CPUS gives.
class TestCZuCpuInfoExFreshProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void cpuNumberAsksOnce();
    void constructorFillsCache();
    void cpuNumberUnknownThenKnown();
    void samplerBuiltAtCountZero();

private:
    bool m_bCacheTouched = false;
};

// Skips a case that would not find the cache empty.
#define REQUIRE_FRESH_CACHE() \
    do { \
        if (m_bCacheTouched) \
            QSKIP("needs a process of its own: run with --fresh-process <case>"); \
        m_bCacheTouched = true; \
    } while (0)

void TestCZuCpuInfoExFreshProcess::init()
{
    FakePlatform::reset();
    LogWatch::clear();
}

void TestCZuCpuInfoExFreshProcess::cpuNumberAsksOnce()
{
    REQUIRE_FRESH_CACHE();
    QCOMPARE(FakePlatform::processorCountCalls(), 0);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 4);
    QCOMPARE(FakePlatform::processorCountCalls(), 1);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 4);
    QCOMPARE(FakePlatform::processorCountCalls(), 1);
    FakePlatform::setProcessorCount(8);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 4);
    QCOMPARE(FakePlatform::processorCountCalls(), 1);
    QCOMPARE(LogWatch::reports(), QStringList());
}

void TestCZuCpuInfoExFreshProcess::constructorFillsCache()
{
    REQUIRE_FRESH_CACHE();
    FakePlatform::setProcessorCount(3);
    CZuCpuInfoEx sampler;
    QCOMPARE(FakePlatform::processorCountCalls(), 1);
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(3 * 48));
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 3);
    CZuCpuInfoEx another;
    QCOMPARE(FakePlatform::processorCountCalls(), 1);
    QCOMPARE(LogWatch::reports(), QStringList());
}

void TestCZuCpuInfoExFreshProcess::cpuNumberUnknownThenKnown()
{
    REQUIRE_FRESH_CACHE();
    QVERIFY2(qgetenv("ZU_FAKE_CPUS").toInt() <= 0, "this case needs ZU_FAKE_CPUS of 0 or less");
    for (int nCall = 1; nCall <= 3; ++nCall) {
        QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 1);
        QCOMPARE(FakePlatform::processorCountCalls(), nCall);
    }
    QCOMPARE(LogWatch::reports(), QStringList() << GetCpuNumberName << GetCpuNumberName
                                                << GetCpuNumberName);

    FakePlatform::setProcessorCount(6);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 6);
    QCOMPARE(FakePlatform::processorCountCalls(), 4);
    FakePlatform::setProcessorCount(0);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 6);
    QCOMPARE(FakePlatform::processorCountCalls(), 4);
    QCOMPARE(LogWatch::reports().size(), 3);
}

void TestCZuCpuInfoExFreshProcess::samplerBuiltAtCountZero()
{
    REQUIRE_FRESH_CACHE();
    FakePlatform::setProcessorCount(0);
    CZuCpuInfoEx sampler;
    QCOMPARE(FakePlatform::queryCalls(), 1);
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(0));
    QCOMPARE(LogWatch::reports(), QStringList() << GetCpuNumberName);

    // The count becomes known; the sampler keeps the buffers it has.
    FakePlatform::setProcessorCount(3);
    QCOMPARE(CZuCpuInfoEx::GetCpuNumber(), 3);
    setAllTimes(3, 100, 400, 100);
    QQueue<float> queue = queueOf(QList<float>() << 0.5f);
    const float fMean = sampler.GetCpuUsage(queue);
    QCOMPARE(FakePlatform::queryCalls(), 2);
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(0));
    QVERIFY(std::isfinite(fMean));
    QCOMPARE(fMean, 0.0f);
    QCOMPARE(queue, queueOf(QList<float>() << 0.5f));

    FakePlatform::setQueryStatus(StatusRefused);
    QCOMPARE(sampler.GetCpuUsage(queue), 0.0f);
    QCOMPARE(queue, queueOf(QList<float>() << 0.5f << 0.0f));
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(0));
    FakePlatform::setQueryStatus(0);

    // A sampler built now has buffers for all three.
    CZuCpuInfoEx later;
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(3 * 48));
    addAllTimes(3, 100, 400, 100);
    queue.clear();
    QCOMPARE(later.GetCpuUsage(queue), 80.0f);
    QCOMPARE(queue.size(), 3);
    QCOMPARE(LogWatch::reports(), QStringList() << GetCpuNumberName << GetCpuUsageName);
}

// "--fresh-process <case>" runs one case of TestCZuCpuInfoExFreshProcess;
// anything else runs TestCZuCpuInfoEx with the usual QtTest arguments.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--fresh-process") == 0) {
        QStringList arguments;
        arguments << QString::fromLocal8Bit(argv[0]);
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        TestCZuCpuInfoExFreshProcess test;
        return QTest::qExec(&test, arguments);
    }
    TestCZuCpuInfoEx test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zucpuinfoex.moc"
