// The Linux backend of the platform layer, on the machine the test runs on.

#include "zuplatform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <unistd.h>

// Counts the allocations of the process while g_bCountAllocations is set.
static bool g_bCountAllocations = false;
static int g_nAllocations = 0;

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

namespace {

const int RecordSize = ZuPlatform::ProcessorRecordSize;
const unsigned char Filler = 0xcc;

struct Counters
{
    int64_t nIdle;
    int64_t nKernel;
    int64_t nUser;
};

int64_t readCounter(const unsigned char *p)
{
    uint64_t nBits = 0;
    for (int i = 7; i >= 0; --i)
        nBits = (nBits << 8) | p[i];
    return int64_t(nBits);
}

Counters countersOf(const std::vector<unsigned char> &vecBuffer, int nRecord)
{
    const unsigned char *p = &vecBuffer[std::size_t(nRecord) * RecordSize];
    Counters counters = {readCounter(p), readCounter(p + 8), readCounter(p + 16)};
    return counters;
}

int32_t query(std::vector<unsigned char> &vecBuffer, uint32_t nLength, uint32_t *pReturned = 0)
{
    return ZuPlatform::findSystemQuery()(ZuPlatform::ProcessorPerformanceInformation,
                                         &vecBuffer[0], nLength, pReturned);
}

} // namespace

class TestLinuxBackend : public QObject
{
    Q_OBJECT

private slots:
    void processorCountIsConfiguredCount();
    void processorIdIsTheKernelNumber();
    void queryRefusesBadCalls_data();
    void queryRefusesBadCalls();
    void queryFillsWhatFits_data();
    void queryFillsWhatFits();
    void countersNeverGoDown();
    void steadyQueryingAllocatesNothing();
    void componentIsTheModuleHoldingTheBackend();
    void lastErrorCodeIsErrno();
};

void TestLinuxBackend::processorCountIsConfiguredCount()
{
    QCOMPARE(long(ZuPlatform::processorCount()), sysconf(_SC_NPROCESSORS_CONF));
    QVERIFY(ZuPlatform::processorCount() > 0);
    QCOMPARE(ZuPlatform::pathSeparator(), '/');
}

void TestLinuxBackend::processorIdIsTheKernelNumber()
{
    // Record N of the query comes from the line "cpuN", offline processors
    // (no line) included, so every index is the kernel's number.
    const int nCpus = ZuPlatform::processorCount();
    for (int i = 0; i < nCpus; ++i)
        QCOMPARE(ZuPlatform::processorId(i), i);
    QCOMPARE(ZuPlatform::processorId(65535), 65535);
    QCOMPARE(ZuPlatform::processorId(-1), -1);
    // No line past this number is read, so no record has it.
    QCOMPARE(ZuPlatform::processorId(65536), -1);
}

void TestLinuxBackend::queryRefusesBadCalls_data()
{
    QTest::addColumn<uint>("infoClass");
    QTest::addColumn<uint>("length");
    QTest::addColumn<bool>("nullBuffer");
    QTest::addColumn<int>("error");

    QTest::newRow("no room") << 8u << 0u << false << EINVAL;
    QTest::newRow("less than one record") << 8u << uint(RecordSize - 1) << false << EINVAL;
    QTest::newRow("other class") << 5u << uint(4 * RecordSize) << false << EINVAL;
    QTest::newRow("no buffer") << 8u << uint(4 * RecordSize) << true << EFAULT;
}

void TestLinuxBackend::queryRefusesBadCalls()
{
    QFETCH(uint, infoClass);
    QFETCH(uint, length);
    QFETCH(bool, nullBuffer);
    QFETCH(int, error);

    std::vector<unsigned char> vecBuffer(4 * RecordSize, Filler);
    uint32_t nReturned = 12345;
    errno = 0;
    const int32_t nStatus = ZuPlatform::findSystemQuery()(
        infoClass, nullBuffer ? 0 : &vecBuffer[0], length, &nReturned);
    QVERIFY(nStatus != 0);
    QCOMPARE(errno, error);
    QCOMPARE(nReturned, uint32_t(12345));
    for (unsigned char c : vecBuffer)
        QCOMPARE(int(c), int(Filler));
}

void TestLinuxBackend::queryFillsWhatFits_data()
{
    const int nCpus = ZuPlatform::processorCount();
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("spare");

    QTest::newRow("one record") << 1 << 0;
    QTest::newRow("two records and a part") << 2 << 20;
    QTest::newRow("every processor") << nCpus << 0;
    QTest::newRow("every processor and a part") << nCpus << RecordSize - 1;
    QTest::newRow("more than there are processors") << nCpus + 3 << 0;
}

void TestLinuxBackend::queryFillsWhatFits()
{
    QFETCH(int, records);
    QFETCH(int, spare);

    const uint32_t nLength = uint32_t(records * RecordSize + spare);
    // Room beyond the length given, to see that nothing is written there.
    std::vector<unsigned char> vecBuffer(nLength + RecordSize, Filler);
    uint32_t nReturned = 0;
    QCOMPARE(query(vecBuffer, nLength, &nReturned), int32_t(0));
    QCOMPARE(nReturned, uint32_t(records * RecordSize));

    const int nCpus = ZuPlatform::processorCount();
    for (int i = 0; i < records; ++i) {
        const Counters c = countersOf(vecBuffer, i);
        QVERIFY(c.nIdle >= 0);
        QVERIFY(c.nUser >= 0);
        QVERIFY(c.nKernel >= c.nIdle);
        if (i < nCpus)
            QVERIFY2(c.nKernel + c.nUser > 0, qPrintable(QString::number(i)));
        const unsigned char *pUnused = &vecBuffer[std::size_t(i) * RecordSize + 24];
        for (int b = 0; b < 24; ++b)
            QCOMPARE(int(pUnused[b]), 0);
    }
    for (std::size_t i = std::size_t(records) * RecordSize; i < vecBuffer.size(); ++i)
        QCOMPARE(int(vecBuffer[i]), int(Filler));
}

void TestLinuxBackend::countersNeverGoDown()
{
    const int nCpus = ZuPlatform::processorCount();
    std::vector<unsigned char> vecBuffer(std::size_t(nCpus) * RecordSize);
    QCOMPARE(query(vecBuffer, uint32_t(vecBuffer.size())), int32_t(0));
    std::vector<Counters> vecPrevious;
    for (int i = 0; i < nCpus; ++i)
        vecPrevious.push_back(countersOf(vecBuffer, i));

    for (int nQuery = 0; nQuery < 200; ++nQuery) {
        QCOMPARE(query(vecBuffer, uint32_t(vecBuffer.size())), int32_t(0));
        for (int i = 0; i < nCpus; ++i) {
            const Counters c = countersOf(vecBuffer, i);
            const Counters &p = vecPrevious[std::size_t(i)];
            QVERIFY(c.nIdle >= p.nIdle);
            QVERIFY(c.nKernel >= p.nKernel);
            QVERIFY(c.nUser >= p.nUser);
            // Kernel time holds idle time, so it rises at least as much.
            QVERIFY(c.nKernel - p.nKernel >= c.nIdle - p.nIdle);
            vecPrevious[std::size_t(i)] = c;
        }
    }
}

void TestLinuxBackend::steadyQueryingAllocatesNothing()
{
    const int nCpus = ZuPlatform::processorCount();
    std::vector<unsigned char> vecBuffer(std::size_t(nCpus) * RecordSize);
    QCOMPARE(query(vecBuffer, uint32_t(vecBuffer.size())), int32_t(0));
    for (int nQuery = 0; nQuery < 20; ++nQuery) {
        g_nAllocations = 0;
        g_bCountAllocations = true;
        const int32_t nStatus = query(vecBuffer, uint32_t(vecBuffer.size()));
        g_bCountAllocations = false;
        QCOMPARE(nStatus, int32_t(0));
        QCOMPARE(g_nAllocations, 0);
    }
}

void TestLinuxBackend::componentIsTheModuleHoldingTheBackend()
{
    // Linked straight into this test, the backend is part of its executable.
    const std::string strPath = ZuPlatform::componentFilePath();
    QVERIFY(!strPath.empty());
    QCOMPARE(QFileInfo(QString::fromStdString(strPath)).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

void TestLinuxBackend::lastErrorCodeIsErrno()
{
    errno = EACCES;
    QCOMPARE(ZuPlatform::lastErrorCode(), (unsigned long)EACCES);
    errno = 0;
    QCOMPARE(ZuPlatform::lastErrorCode(), 0ul);
}

QTEST_GUILESS_MAIN(TestLinuxBackend)

#include "tst_linuxbackend.moc"
