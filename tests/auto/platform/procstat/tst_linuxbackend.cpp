// The Linux backend of the platform layer, on the machine the test runs on.

#include "zuplatform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/vfs.h>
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

int32_t query(std::vector<unsigned char> &vecBuffer, uint32_t nLength, uint32_t *pReturned = nullptr)
{
    return ZuPlatform::findSystemQuery()(ZuPlatform::ProcessorPerformanceInformation,
                                         &vecBuffer[0], nLength, pReturned);
}

const char OnlineListPath[] = "/sys/devices/system/cpu/online";
// Bytes that hold no answer readProcessorAvailability can give.
const unsigned char NoAnswer = 7;

// One digit per processor: its availability bits.
QByteArray digits(const std::vector<unsigned char> &vecFlags)
{
    QByteArray baDigits;
    for (unsigned char c : vecFlags)
        baDigits += char('0' + c);
    return baDigits;
}

// "changed 3333", "unchanged 3333" or "failed 7777": what one call
// answered, then the bytes after it.
QByteArray availabilityLine(std::vector<unsigned char> &vecFlags)
{
    const ZuPlatform::AvailabilityResult result =
        ZuPlatform::readProcessorAvailability(vecFlags.data(), int(vecFlags.size()));
    const char *pszResult = result == ZuPlatform::AvailabilityChanged     ? "changed "
                            : result == ZuPlatform::AvailabilityUnchanged ? "unchanged "
                                                                          : "failed ";
    return pszResult + digits(vecFlags);
}

// Writes the online list of a private mount namespace's stand-in sysfs
// folder, and only there: the folder must be a tmpfs.
bool writeStandInOnlineList(const char *pszList)
{
    struct statfs info;
    const long TmpfsMagic = 0x01021994;
    if (statfs("/sys/devices/system/cpu", &info) != 0 || long(info.f_type) != TmpfsMagic) {
        std::fprintf(stderr, "the processor folder is no stand-in; not writing it\n");
        return false;
    }
    const QByteArray baText = QByteArray(pszList) + '\n';
    const int nFile = ::open(OnlineListPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool bWritten = nFile >= 0 && ::write(nFile, baText.constData(), size_t(baText.size()))
                                            == ssize_t(baText.size());
    if (nFile >= 0)
        ::close(nFile);
    return bWritten;
}

// The test program run as a child: prints one availability line, or, given
// online lists, writes each into the stand-in sysfs folder in turn and
// prints a line after each. The bytes start as NoAnswer.
int printAvailability(int argc, char **argv)
{
    std::vector<unsigned char> vecFlags(std::size_t(ZuPlatform::processorCount()), NoAnswer);
    if (argc <= 2) {
        std::printf("%s\n", availabilityLine(vecFlags).constData());
        return 0;
    }
    for (int i = 2; i < argc; ++i) {
        if (!writeStandInOnlineList(argv[i]))
            return 2;
        std::printf("%s\n", availabilityLine(vecFlags).constData());
    }
    return 0;
}

// The availability lines of this program run as a child under the given
// command prefix; empty when it did not finish normally.
QByteArrayList childLines(const QString &strProgram, const QStringList &prefixArguments,
                          const QStringList &lists = QStringList(), int *pExitCode = nullptr)
{
    QProcess process;
    process.start(strProgram, QStringList(prefixArguments)
                                  << QCoreApplication::applicationFilePath()
                                  << QStringLiteral("--print-availability") << lists);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return QByteArrayList();
    }
    if (pExitCode)
        *pExitCode = process.exitCode();
    return process.readAllStandardOutput().trimmed().split('\n');
}

// The processors in the kernel's online list, read without the backend's
// parser; empty when there is no list.
QVector<bool> onlineProcessors(int nCount)
{
    QVector<bool> vecOnline(nCount, false);
    QFile file(QString::fromLatin1(OnlineListPath));
    if (!file.open(QIODevice::ReadOnly))
        return QVector<bool>();
    const QList<QByteArray> elements = file.readAll().trimmed().split(',');
    for (const QByteArray &element : elements) {
        const QList<QByteArray> ends = element.split('-');
        const int nFirst = ends.first().toInt();
        const int nLast = ends.last().toInt();
        for (int i = nFirst; i <= nLast && i < nCount; ++i)
            vecOnline[i] = true;
    }
    return vecOnline;
}

// Whether a private mount namespace can be made here (root, and unshare).
bool canMakePrivateMounts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        return false;
    QProcess process;
    process.start(QStringLiteral("unshare"), QStringList() << QStringLiteral("--mount")
                                                           << QStringLiteral("--propagation")
                                                           << QStringLiteral("private")
                                                           << QStringLiteral("true"));
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// The prefix that runs the child in a private mount namespace whose
// /sys/devices/system/cpu is an empty tmpfs: there the online list is
// missing until the child writes one. Nothing of it reaches the machine.
QStringList standInSysfsPrefix()
{
    return QStringList() << QStringLiteral("--mount") << QStringLiteral("--propagation")
                         << QStringLiteral("private") << QStringLiteral("sh")
                         << QStringLiteral("-c")
                         << QStringLiteral("mount -t tmpfs zu-stand-in /sys/devices/system/cpu "
                                           "|| exit 97; exec \"$@\"")
                         << QStringLiteral("sh");
}

} // namespace

class TestLinuxBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
    void availabilityFollowsTheSystem();
    void availabilityUnderTaskset();
    void availabilityFollowsTheOnlineList();
    void missingOnlineListMeansAllOnline();
    void steadyAvailabilityAllocatesNothing();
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

void TestLinuxBackend::availabilityFollowsTheSystem()
{
    const int nCpus = ZuPlatform::processorCount();
    const QVector<bool> vecOnline = onlineProcessors(nCpus);
    if (vecOnline.isEmpty())
        QSKIP("this system has no online list");
    cpu_set_t *pAffinity = CPU_ALLOC(4096);
    QVERIFY(pAffinity);
    const bool bAffinity = sched_getaffinity(0, CPU_ALLOC_SIZE(4096), pAffinity) == 0;

    // Two bytes past the processors, which the backend answers for too:
    // processor N is the kernel's number N.
    std::vector<unsigned char> vecFlags(std::size_t(nCpus) + 2, NoAnswer);
    QCOMPARE(ZuPlatform::readProcessorAvailability(vecFlags.data(), int(vecFlags.size())),
             ZuPlatform::AvailabilityChanged);
    for (int i = 0; i < nCpus; ++i) {
        const int nExpected = (vecOnline[i] ? ZuPlatform::ProcessorOnline : 0)
                              | (CPU_ISSET_S(i, CPU_ALLOC_SIZE(4096), pAffinity)
                                     ? ZuPlatform::ProcessorAllowed
                                     : 0);
        QVERIFY2(int(vecFlags[std::size_t(i)]) == nExpected, digits(vecFlags).constData());
    }
    CPU_FREE(pAffinity);
    QVERIFY(bAffinity);
    QCOMPARE(ZuPlatform::readProcessorAvailability(vecFlags.data(), int(vecFlags.size())),
             ZuPlatform::AvailabilityUnchanged);
    QCOMPARE(ZuPlatform::readProcessorAvailability(vecFlags.data(), 0),
             ZuPlatform::AvailabilityUnchanged);
}

void TestLinuxBackend::availabilityUnderTaskset()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: starts a child process with QProcess, which qemu-user's refused clone(CLONE_PIDFD) breaks");
#endif
    const int nCpus = ZuPlatform::processorCount();
    const QVector<bool> vecOnline = onlineProcessors(nCpus);
    if (nCpus < 3 || vecOnline.size() < 3 || !vecOnline[0] || !vecOnline[2])
        QSKIP("needs processors 0 and 2 online");
    if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
        QSKIP("taskset is not installed");
    const QByteArrayList lines = childLines(
        QStringLiteral("taskset"), QStringList() << QStringLiteral("-c") << QStringLiteral("0,2"));
    QCOMPARE(lines.size(), 1);
    QByteArray baExpected = "changed ";
    for (int i = 0; i < nCpus; ++i)
        baExpected += !vecOnline[i] ? '0' : (i == 0 || i == 2) ? '3' : '1';
    QCOMPARE(lines.first(), baExpected);
}

void TestLinuxBackend::availabilityFollowsTheOnlineList()
{
    // In a child whose processor folder is a stand-in, the online list is
    // rewritten between reads through the descriptor the backend keeps
    // open: a processor goes offline (the kernel, which knows better,
    // still lets the process run there), comes back, and a list that is
    // no list changes nothing.
    const int nCpus = ZuPlatform::processorCount();
    if (nCpus < 3)
        QSKIP("needs at least 3 processors");
    if (!canMakePrivateMounts())
        QSKIP("cannot make a private mount namespace here (needs root and unshare)");
    const QString strAll = QStringLiteral("0-%1").arg(nCpus - 1);
    const QString strWithout2 = nCpus == 3   ? QStringLiteral("0-1")
                                : nCpus == 4 ? QStringLiteral("0-1,3")
                                             : QStringLiteral("0-1,3-%1").arg(nCpus - 1);
    int nExitCode = -1;
    const QByteArrayList lines =
        childLines(QStringLiteral("unshare"), standInSysfsPrefix(),
                   QStringList() << strAll << strWithout2 << strWithout2 << strAll
                                 << QStringLiteral("0-x") << QStringLiteral("") << strAll,
                   &nExitCode);
    if (nExitCode == 97)
        QSKIP("cannot mount a tmpfs in a private mount namespace here");
    QCOMPARE(nExitCode, 0);

    // The child runs with this process's affinity.
    cpu_set_t *pAffinity = CPU_ALLOC(4096);
    QVERIFY(pAffinity);
    QVERIFY(sched_getaffinity(0, CPU_ALLOC_SIZE(4096), pAffinity) == 0);
    QByteArray baAll;
    QByteArray baWithout2;
    for (int i = 0; i < nCpus; ++i) {
        const bool bAllowed = CPU_ISSET_S(i, CPU_ALLOC_SIZE(4096), pAffinity);
        baAll += bAllowed ? '3' : '1';
        baWithout2 += i == 2 ? (bAllowed ? '2' : '0') : (bAllowed ? '3' : '1');
    }
    CPU_FREE(pAffinity);
    const QByteArrayList expected = QByteArrayList()
                                    << "changed " + baAll << "changed " + baWithout2
                                    << "unchanged " + baWithout2 << "changed " + baAll
                                    << "failed " + baAll << "failed " + baAll
                                    << "unchanged " + baAll;
    QCOMPARE(lines, expected);
}

void TestLinuxBackend::missingOnlineListMeansAllOnline()
{
    if (!canMakePrivateMounts())
        QSKIP("cannot make a private mount namespace here (needs root and unshare)");
    int nExitCode = -1;
    const QByteArrayList lines =
        childLines(QStringLiteral("unshare"), standInSysfsPrefix(), QStringList(), &nExitCode);
    if (nExitCode == 97)
        QSKIP("cannot mount a tmpfs in a private mount namespace here");
    QCOMPARE(nExitCode, 0);
    QCOMPARE(lines.size(), 1);
    // Every processor online; allowed as this process's affinity says.
    const QByteArray &baLine = lines.first();
    QVERIFY2(baLine.startsWith("changed ") && !baLine.contains('0') && !baLine.contains('2')
                 && !baLine.contains('7'),
             baLine.constData());
}

void TestLinuxBackend::steadyAvailabilityAllocatesNothing()
{
    const int nCpus = ZuPlatform::processorCount();
    std::vector<unsigned char> vecFlags(std::size_t(nCpus), NoAnswer);
    QVERIFY(ZuPlatform::readProcessorAvailability(vecFlags.data(), nCpus)
            != ZuPlatform::AvailabilityFailed);
    for (int nRead = 0; nRead < 20; ++nRead) {
        g_nAllocations = 0;
        g_bCountAllocations = true;
        const ZuPlatform::AvailabilityResult result =
            ZuPlatform::readProcessorAvailability(vecFlags.data(), nCpus);
        g_bCountAllocations = false;
        QCOMPARE(result, ZuPlatform::AvailabilityUnchanged);
        QCOMPARE(g_nAllocations, 0);
    }
}

// The test program, or with --print-availability the child that some
// tests run under taskset or in a private mount namespace.
int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--print-availability") == 0)
        return printAvailability(argc, argv);
    QCoreApplication app(argc, argv);
    TestLinuxBackend test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linuxbackend.moc"
