// Faults from the system around the component: a failing or missing
// processor-times query through the panel, counters that go backwards,
// processors that go offline and come back, and a temporary folder that
// cannot take the log (read-only, full) or a component name that would put
// the log elsewhere. In each the caller gets its neutral result, nothing
// crashes, and nothing but the log and its copy is written.

#include "faultsupport.h"
#include "../../widgets/zucpuinfownd/paneltestsupport.h"

#include "fakeplatform.h"
#include "procstat.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zulog.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopedPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVector>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace FaultTest;
using namespace PanelTest;

namespace {

const int32_t StatusRefused = int32_t(0xC0000001u);
const char *const ChildArgument = "--child";
// Exit code of a child that cannot show its case here.
const int ChildSkipped = 77;
const int WriterCount = 8;
const int WriterReports = 100;
const uid_t NobodyId = 65534;

int cpuCount()
{
    return CZuCpuInfoEx::GetCpuNumber();
}

// Parts of a child's run that failed, on its standard error.
int childFailure(const char *pszWhat)
{
    std::fprintf(stderr, "child: %s\n", pszWhat);
    return 1;
}

int childSkip(const char *pszWhat)
{
    std::fprintf(stderr, "child: %s (%s)\n", pszWhat, std::strerror(errno));
    return ChildSkipped;
}

// The neutral results of the sampler when its query is refused and when
// the query function is missing; false when they are not.
bool samplerAnswersNeutrally()
{
    FakePlatform::setQueryAvailable(true);
    FakePlatform::setQueryStatus(StatusRefused);
    {
        CZuCpuInfoEx sampler;
        for (int i = 0; i < 50; ++i) {
            QQueue<float> queue;
            if (sampler.GetCpuUsage(queue) != 0.0f || queue.size() != 1 || queue.at(0) != 0.0f)
                return false;
        }
    }
    FakePlatform::setQueryAvailable(false);
    {
        CZuCpuInfoEx sampler;
        QQueue<float> queue;
        if (sampler.GetCpuUsage(queue) != 0.0f || !queue.isEmpty())
            return false;
    }
    FakePlatform::setQueryAvailable(true);
    FakePlatform::setQueryStatus(0);
    return true;
}

QByteArray writerMessage(int nWriter, int nReport)
{
    return "writer " + QByteArray::number(nWriter) + " report " + QByteArray::number(nReport) + ' '
         + QByteArray(40 + (nReport * 53 + nWriter * 17) % 300, char('a' + nWriter)) + " end";
}

// Child: one of the writers of a shared log, TMPDIR inherited.
int runWriter(int nWriter)
{
    for (int i = 0; i < WriterReports; ++i) {
        FakePlatform::setLastErrorCode(quint32(nWriter) << 16 | quint32(i));
        LOG_FAILURE(writerMessage(nWriter, i).constData());
    }
    return 0;
}

// Child: the temporary folder cannot be written. Run as root, it first
// becomes the user nobody, for whom the folder is read-only.
int runReadOnly(int argc, char **argv, const QString &strFolder)
{
    if (::geteuid() == 0) {
        if (::setgroups(0, 0) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            return childSkip("cannot become the user nobody");
    }
    const QByteArray baFolder = QFile::encodeName(strFolder);
    if (::access(baFolder.constData(), W_OK) == 0)
        return childSkip("the folder is writable for this user all the same");
    qputenv("TMPDIR", baFolder);

    LOG_FAILURE("report");
    WriteLogLine("line %d", 1);
    if (!samplerAnswersNeutrally())
        return childFailure("the sampler's results are not neutral");

    // The panel's own failure report: the states stay as they were.
    QApplication app(argc, argv);
    FakePlatform::reset();
    ZuCpuInfoWnd panel;
    const int nMask = panel.cpuMask();
    panel.setCpuEnableNumber(INT_MAX);
    if (panel.cpuMask() != nMask)
        return childFailure("an out-of-range count changed the states");
    FakePlatform::setQueryStatus(StatusRefused);
    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));
    panel.showCpuUsage();
    if (spy.count() != 1 || spy.at(0).at(0).toString() != QLatin1String("CPU: 0.00%"))
        return childFailure("the panel's text after a refused sample is not CPU: 0.00%");
    return 0;
}

// Makes this process root of a user namespace of its own, mapped to the
// real user, so that it may mount file systems in its mount namespace.
bool enterUserNamespace()
{
    const uid_t nUid = ::getuid();
    const gid_t nGid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    const auto writeFile = [](const char *pszPath, const QByteArray &baText) {
        const int nFd = ::open(pszPath, O_WRONLY);
        if (nFd < 0)
            return false;
        const bool bOk = ::write(nFd, baText.constData(), size_t(baText.size())) == baText.size();
        ::close(nFd);
        return bOk;
    };
    return writeFile("/proc/self/setgroups", "deny")
        && writeFile("/proc/self/uid_map", "0 " + QByteArray::number(nUid) + " 1")
        && writeFile("/proc/self/gid_map", "0 " + QByteArray::number(nGid) + " 1");
}

// Fills the file system of strPath until it is full; returns the size of
// the filler file.
off_t fill(const QByteArray &baFiller)
{
    const int nFd = ::open(baFiller.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (nFd < 0)
        return -1;
    const QByteArray baBlock(4096, 'f');
    while (::write(nFd, baBlock.constData(), size_t(baBlock.size())) > 0) {
    }
    struct stat st;
    ::fstat(nFd, &st);
    ::close(nFd);
    return st.st_size;
}

// Child: the temporary folder lies on a small file system of its own
// (a tmpfs in a mount namespace of this process, gone when it ends), which
// is full or has a page or two left; the log must hold whole reports only.
int runFullDisk(const QString &strMode, const QString &strMountPoint)
{
    if (::unshare(CLONE_NEWNS) != 0 && (::geteuid() == 0 || !enterUserNamespace()))
        return childSkip("no mount namespace of its own (needs root or user namespaces)");
    if (::mount(0, "/", 0, MS_REC | MS_PRIVATE, 0) != 0)
        return childSkip("cannot make the mounts private");
    const QByteArray baMountPoint = QFile::encodeName(strMountPoint);
    if (::mount("tmpfs", baMountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
        return childSkip("cannot mount a tmpfs");

    const QString strTemp = strMountPoint + QStringLiteral("/tmp");
    if (!QDir().mkdir(strTemp))
        return childFailure("cannot make the temporary folder");
    qputenv("TMPDIR", QFile::encodeName(strTemp));
    const QByteArray baFiller = QFile::encodeName(strMountPoint + QStringLiteral("/filler"));
    const off_t nFilled = fill(baFiller);
    if (nFilled <= 8192)
        return childFailure("the tmpfs did not fill as expected");
    if (strMode != QLatin1String("full")) {
        // Free one page (two if the filler ended in a part of one).
        if (::truncate(baFiller.constData(), (nFilled / 4096 - 1) * 4096) != 0)
            return childFailure("cannot free a page");
    }

    if (strMode == QLatin1String("writers")) {
        std::vector<pid_t> vecWriters;
        for (int i = 0; i < WriterCount; ++i) {
            const pid_t nPid = ::fork();
            if (nPid == 0)
                ::_exit(runWriter(i));
            vecWriters.push_back(nPid);
        }
        for (pid_t nPid : vecWriters) {
            int nStatus = 0;
            if (::waitpid(nPid, &nStatus, 0) != nPid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
                return childFailure("a writer failed");
        }
    } else {
        if (!samplerAnswersNeutrally())
            return childFailure("the sampler's results are not neutral");
        for (int i = 0; i < 200; ++i)
            LOG_FAILURE(QByteArray(17 + i * 31 % 400, 'r').constData());
    }

    QString strWhy;
    QList<Report> lstReports;
    if (!logIsSound(strTemp, strWhy, &lstReports)) {
        std::fprintf(stderr, "child: on the full disk: %s\n", qPrintable(strWhy));
        return 1;
    }
    for (const Report &report : lstReports) {
        if (strMode == QLatin1String("writers") && !report.baMessage.startsWith("writer ")) {
            std::fprintf(stderr, "child: torn report: %s\n", report.baMessage.left(80).constData());
            return 1;
        }
    }
    if (entriesOf(strMountPoint) != QStringList() << QStringLiteral("filler") << QStringLiteral("tmp"))
        return childFailure("something besides the log was written");

    // With room again, the log goes on with whole reports.
    ::unlink(baFiller.constData());
    for (int i = 0; i < 20; ++i)
        LOG_FAILURE(QByteArray("after " + QByteArray::number(i)).constData());
    lstReports.clear();
    if (!logIsSound(strTemp, strWhy, &lstReports)) {
        std::fprintf(stderr, "child: after space was freed: %s\n", qPrintable(strWhy));
        return 1;
    }
    if (lstReports.isEmpty() || lstReports.last().baMessage != "after 19")
        return childFailure("the reports written after space was freed are missing");
    return 0;
}

// The reports of the file-size limit case: their messages, and the
// site's line, so that the test can make each report's text again.
QByteArray limitMessage(int i)
{
    return QByteArray(20 + i * 53 % 400, char('a' + i % 26));
}

// Child: the process may write files of at most <limit> bytes, as after
// ulimit -f. A report that would take the log past the limit must be
// skipped whole: the process lives on (a write past the limit raises
// SIGXFSZ, which would end it), its handling of SIGXFSZ is left as it was,
// and the log and copy hold exactly the reports that fitted, in whole
// lines.
int runFileSizeLimit(const QString &strLimit)
{
    const rlim_t nLimit = rlim_t(strLimit.toULongLong());
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return childSkip("cannot read the file-size limit");
    limit.rlim_cur = nLimit;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return childSkip("cannot lower the file-size limit");
    struct sigaction before;
    ::sigaction(SIGXFSZ, 0, &before);

    const int nReports = 80;
    int nLine = 0;
    const char *pszFunction = ZU_FUNCTION_TEXT;
    for (int i = 0; i < nReports; ++i) {
        FakePlatform::setLastErrorCode(quint32(i));
        nLine = __LINE__; LOG_FAILURE(limitMessage(i).constData());
    }

    struct sigaction after;
    ::sigaction(SIGXFSZ, 0, &after);
    if (after.sa_handler != before.sa_handler || after.sa_flags != before.sa_flags)
        return childFailure("the handling of SIGXFSZ changed");
    const QString strTemp = QDir::tempPath();
    const QByteArray baLog = readAll(strTemp + QLatin1Char('/') + logName());
    const QByteArray baCopy = readAll(strTemp + QLatin1Char('/') + copyName());
    if (rlim_t(baLog.size()) > nLimit || rlim_t(baCopy.size()) > nLimit)
        return childFailure("a file is past the limit");

    // What the writer keeps: every report that fits under the limit, with
    // the rotation as ever.
    QByteArray baExpectedLog;
    QByteArray baExpectedCopy;
    const QDateTime time = QDateTime::currentDateTime();
    for (int i = 0; i < nReports; ++i) {
        const QByteArray baReport = ZuDiagnostics::formatReport(__FILE__, nLine, pszFunction, time, quint32(i),
                                                                limitMessage(i).constData());
        if (baExpectedLog.size() >= RotationSize) {
            baExpectedCopy = baExpectedLog;
            baExpectedLog.clear();
        }
        if (rlim_t(baExpectedLog.size() + baReport.size()) > nLimit)
            continue;
        baExpectedLog += baReport;
        if (baExpectedLog.size() >= RotationSize) {
            baExpectedCopy = baExpectedLog;
            baExpectedLog.clear();
        }
    }
    // The time in each header is the only part that may differ.
    static const QRegularExpression timeOfReport(QStringLiteral("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    const auto withoutTimes = [](const QByteArray &baText) {
        return QString::fromLatin1(baText).replace(timeOfReport, QStringLiteral("T"));
    };
    if (withoutTimes(baLog) != withoutTimes(baExpectedLog) || withoutTimes(baCopy) != withoutTimes(baExpectedCopy)) {
        std::fprintf(stderr, "child: log %d bytes, copy %d bytes; expected %d and %d\n", int(baLog.size()),
                     int(baCopy.size()), int(baExpectedLog.size()), int(baExpectedCopy.size()));
        return childFailure("the files do not hold the reports that fit");
    }
    return 0;
}

int runChildCase(int argc, char **argv)
{
    const QString strCase = QString::fromLocal8Bit(argv[2]);
    FakePlatform::reset();
    if (strCase == QLatin1String("writer") && argc == 4)
        return runWriter(std::atoi(argv[3]));
    if (strCase == QLatin1String("readonly") && argc == 4)
        return runReadOnly(argc, argv, QString::fromLocal8Bit(argv[3]));
    if (strCase == QLatin1String("filesizelimit") && argc == 4)
        return runFileSizeLimit(QString::fromLocal8Bit(argv[3]));
    if (strCase == QLatin1String("fulldisk") && argc == 5)
        return runFullDisk(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    return childFailure("unknown child case");
}

// ---- the panel's model of what it is fed

// Loads, in percent, of processor nCpu in refresh nRefresh.
int loadOf(int nCpu, int nRefresh)
{
    return (nCpu * 37 + nRefresh * 11) % 101;
}

// Counters the fake system reports before the panel is built: the load
// of all time is 100 - 3000 / 6000 * 100 = 50 %.
const int64_t StartIdle = 3000;
const int64_t StartKernel = 5000;
const int64_t StartUser = 1000;

// How many pixels of a meter column of height 20 a sample fills.
int barPixels(double v)
{
    const double dTop = 20.0 - 20.0 * v;
    if (std::isnan(dTop) || dTop >= 20.0)
        return 0;
    if (dTop <= 0.0)
        return 20;
    return 20 - int(dTop);
}

int barPixelsIn(const QImage &image, int x)
{
    int nPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (isBarColour(image.pixel(x, y)))
            ++nPixels;
    }
    return nPixels;
}

// Whether the meter draws exactly the samples of lstReceived, newest at
// the right, each within a pixel (the float the sampler makes may lie on
// either side of a pixel boundary).
bool meterShows(ZuCpuInfoWidget *pMeter, const QList<float> &lstReceived, QString &strWhy)
{
    const QImage image = renderMeter(pMeter);
    const int w = image.width();
    for (int i = 0; i < w; ++i) {
        const int x = w - 1 - i;
        const int nGot = barPixelsIn(image, x);
        const int nExpected = i < lstReceived.size() ? barPixels(lstReceived.at(lstReceived.size() - 1 - i)) : 0;
        if (std::abs(nGot - nExpected) > (i < lstReceived.size() ? 1 : 0)) {
            strWhy = QStringLiteral("column %1: %2 pixels instead of %3").arg(x).arg(nGot).arg(nExpected);
            return false;
        }
    }
    return true;
}

// The number in a usage text "CPU:%5.2f%", or NaN when the text is not of
// that form.
double usageIn(const QString &strText)
{
    static const QRegularExpression form(QStringLiteral("^CPU:(-?[ 0-9]*[0-9]\\.[0-9][0-9])%$"));
    const QRegularExpressionMatch match = form.match(strText);
    if (!match.hasMatch() || strText.size() < 10)
        return std::nan("");
    return match.captured(1).trimmed().toDouble();
}

enum QueryFault { OneInThree, FirstAndOneInThree, EveryOne, Burst, Missing };

} // namespace

class tst_Faults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void panelUnderFailingQueries_data();
    void panelUnderFailingQueries();
    void countersGoingBackwards_data();
    void countersGoingBackwards();
    void processorsOfflineAndOnline();

    void logNameThatNamesAFolder_data();
    void logNameThatNamesAFolder();
    void readOnlyTempFolder();
    void fullTempFolder_data();
    void fullTempFolder();
    void fileSizeLimit_data();
    void fileSizeLimit();

private:
    // The case's own temporary folder, which holds only what it writes.
    QString tempPath() const { return m_pCaseFolder->path(); }

    QByteArray m_baTmpDir;
    QScopedPointer<QTemporaryDir> m_pCaseFolder;
};

void tst_Faults::init()
{
    FakePlatform::reset();
    m_baTmpDir = qgetenv("TMPDIR");
    m_pCaseFolder.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/case-XXXXXX")));
    QVERIFY(m_pCaseFolder->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_pCaseFolder->path()));
}

void tst_Faults::cleanup()
{
    QString strWhy;
    const bool bSound = logIsSound(tempPath(), strWhy);
    qputenv("TMPDIR", m_baTmpDir);
    m_pCaseFolder.reset();
    QVERIFY2(bSound, qPrintable(strWhy));
}

void tst_Faults::panelUnderFailingQueries_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("one sample in three refused") << int(OneInThree);
    QTest::newRow("first reading and one sample in three refused") << int(FirstAndOneInThree);
    QTest::newRow("every sample refused") << int(EveryOne);
    QTest::newRow("300 samples in a row refused") << int(Burst);
    QTest::newRow("query function missing") << int(Missing);
}

// Many refreshes with the query failing: every meter draws exactly what
// the successful samples gave it (meter 0 also the 0 of a refused one),
// every text is the mean of the latest successful sample or 0.00, and the
// user's clicks keep the mask right throughout.
void tst_Faults::panelUnderFailingQueries()
{
    QFETCH(int, fault);
    const int n = cpuCount();
    const int nRefreshes = 1500;

    std::function<bool(int)> refused;
    switch (fault) {
    case OneInThree: refused = [](int q) { return q % 3 == 0; }; break;
    case FirstAndOneInThree: refused = [](int q) { return q == 1 || q % 3 == 0; }; break;
    case EveryOne: refused = [](int) { return true; }; break;
    case Burst: refused = [](int q) { return q >= 100 && q < 400; }; break;
    case Missing: refused = [](int) { return false; }; break;
    }
    FakePlatform::setQueryStatusFunction([refused](int q) { return refused(q) ? StatusRefused : 0; });
    FakePlatform::setQueryAvailable(fault != Missing);
    for (int i = 0; i < n; ++i)
        FakePlatform::setTimes(i, StartIdle, StartKernel, StartUser);

    ZuCpuInfoWnd panel;
    // Only the test's own refreshes: the model counts every one.
    timerOf(panel)->stop();
    resizePanel(panel, 1000);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), n);
    QSignalSpy textSpy(&panel, SIGNAL(totleCpuUsage(QString)));
    QSignalSpy maskSpy(&panel, SIGNAL(cpuAffinityChanged(int)));

    // Idle and whole time since the latest successful reading.
    const bool bFirstRead = fault != Missing && !refused(1);
    QVector<double> vecIdle(n, bFirstRead ? 0.0 : double(StartIdle));
    QVector<double> vecElapsed(n, bFirstRead ? 0.0 : double(StartKernel + StartUser));
    QVector<QList<float> > vecReceived(n);
    QVector<int> vecState(n, 1);
    int nQuery = fault == Missing ? 0 : 1;

    for (int k = 1; k <= nRefreshes; ++k) {
        for (int i = 0; i < n; ++i) {
            const int nLoad = loadOf(i, k);
            const int nUser = nLoad / 2;
            FakePlatform::addTimes(i, 100 - nLoad, 100 - nUser, nUser);
            vecIdle[i] += 100 - nLoad;
            vecElapsed[i] += 100;
        }
        panel.showCpuUsage();

        double dExpectedMean = 0.0;
        if (fault != Missing && !refused(++nQuery)) {
            double dSum = 0.0;
            for (int i = 0; i < n; ++i) {
                const double dUsage = 100.0 - vecIdle[i] / vecElapsed[i] * 100.0;
                vecReceived[i].append(float(dUsage / 100.0));
                dSum += dUsage;
                vecIdle[i] = vecElapsed[i] = 0.0;
            }
            dExpectedMean = dSum / n;
        } else if (fault != Missing) {
            vecReceived[0].append(0.0f);
        }
        for (int i = 0; i < n; ++i) {
            while (vecReceived[i].size() > 60)
                vecReceived[i].removeFirst();
        }

        QCOMPARE(textSpy.count(), k);
        const QString strText = textSpy.at(k - 1).at(0).toString();
        const double dShown = usageIn(strText);
        QVERIFY2(std::fabs(dShown - dExpectedMean) <= 0.0051,
                 qPrintable(QStringLiteral("refresh %1: %2 where %3 was due").arg(k).arg(strText).arg(dExpectedMean)));

        if (k % 25 == 0 && n > 1) {
            const int nCpu = (k / 25) % n;
            int nEnabled = 0;
            for (int s : vecState)
                nEnabled += s;
            // The last enabled processor offers no button.
            if (!(nEnabled == 1 && vecState[nCpu] == 1)) {
                vecState[nCpu] = 1 - vecState[nCpu];
                unsigned int nBits = 0;
                for (int i = 0; i < n; ++i)
                    nBits |= vecState[i] ? 1u << (i % 32) : 0u;
                const int nMask = int(nBits);
                const int nSignals = maskSpy.count();
                clickButton(lstMeters.at(nCpu));
                QCOMPARE(maskSpy.count(), nSignals + 1);
                QCOMPARE(maskSpy.last().at(0).toInt(), nMask);
                QCOMPARE(panel.cpuMask(), nMask);
            }
        }
        if (k % 50 == 0 || k == nRefreshes) {
            for (int i = 0; i < n; ++i) {
                QString strWhy;
                QVERIFY2(meterShows(lstMeters.at(i), vecReceived[i], strWhy),
                         qPrintable(QStringLiteral("refresh %1, meter %2: %3").arg(k).arg(i).arg(strWhy)));
            }
        }
    }
    QString strWhy;
    QVERIFY2(logIsSound(tempPath(), strWhy), qPrintable(strWhy));
}

void tst_Faults::countersGoingBackwards_data()
{
    QTest::addColumn<qint64>("idle");
    QTest::addColumn<qint64>("kernel");
    QTest::addColumn<qint64>("user");

    // Processor 0's counters after a normal sample at (2000, 4000, 1000).
    QTest::newRow("idle goes back") << qint64(1000) << qint64(4100) << qint64(1000);
    QTest::newRow("kernel and user go back") << qint64(2050) << qint64(3500) << qint64(900);
    QTest::newRow("kernel below idle") << qint64(2200) << qint64(4100) << qint64(1000);
    QTest::newRow("reset to zero") << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("no time passed") << qint64(2000) << qint64(4000) << qint64(1000);
    QTest::newRow("64-bit extremes") << qint64(INT64_MAX) << qint64(INT64_MIN) << qint64(INT64_MAX);
    QTest::newRow("negative counters") << qint64(-5000) << qint64(-1) << qint64(-70000000000LL);
}

// A system that reports counters lower than before (or nonsense): the
// sample is taken as it comes, unclamped, the text stays a number, the
// meter draws what it can, and the next sample measures from there.
void tst_Faults::countersGoingBackwards()
{
    QFETCH(qint64, idle);
    QFETCH(qint64, kernel);
    QFETCH(qint64, user);
    const int n = cpuCount();

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    resizePanel(panel, 1000);
    ZuCpuInfoWidget *pMeter = metersOf(panel).at(0);
    QSignalSpy textSpy(&panel, SIGNAL(totleCpuUsage(QString)));
    // 60 % load on every processor.
    for (int i = 0; i < n; ++i)
        FakePlatform::setTimes(i, 2000, 4000, 1000);
    panel.showCpuUsage();
    FakePlatform::setTimes(0, idle, kernel, user);
    for (int i = 1; i < n; ++i)
        FakePlatform::setTimes(i, 2000, 4000, 1000);
    panel.showCpuUsage();

    const double dIdle = double(idle) - 2000.0;
    const double dElapsed = (double(kernel) - 4000.0) + (double(user) - 1000.0);
    const double dUsage = dElapsed != 0.0 ? 100.0 - dIdle / dElapsed * 100.0 : 0.0;
    const double dMean = (dUsage + 0.0 * (n - 1)) / n;
    QCOMPARE(textSpy.count(), 2);
    const QString strText = textSpy.at(1).at(0).toString();
    const double dShown = usageIn(strText);
    QVERIFY2(std::isfinite(dShown), qPrintable(strText));
    QVERIFY2(std::fabs(dShown - double(float(dMean))) <= 0.0051 + std::fabs(dMean) * 1e-6,
             qPrintable(QStringLiteral("%1 where %2 was due").arg(strText).arg(dMean)));

    QList<float> lstReceived;
    lstReceived << 0.6f << float(dUsage / 100.0);
    QString strWhy;
    QVERIFY2(meterShows(pMeter, lstReceived, strWhy), qPrintable(strWhy));

    // The odd reading is the base of the next sample: 50 % from there,
    // unless a counter lies where doubles are coarser than the steps.
    const auto isSmall = [](qint64 nValue) {
        const qint64 nExact = qint64(1) << 52;
        return nValue > -nExact && nValue < nExact;
    };
    const bool bRepresentable = isSmall(idle) && isSmall(kernel) && isSmall(user);
    if (bRepresentable) {
        FakePlatform::setTimes(0, idle + 500, kernel + 1000, user);
        for (int i = 1; i < n; ++i)
            FakePlatform::setTimes(i, 2500, 5000, 1000);
        panel.showCpuUsage();
        QCOMPARE(textSpy.at(2).at(0).toString(), QStringLiteral("CPU:50.00%"));
    } else {
        panel.showCpuUsage();
        QVERIFY(std::isfinite(usageIn(textSpy.at(2).at(0).toString())));
    }
    pMeter->repaint();
}

// Lines of /proc/stat that vanish while a processor is offline and come
// back, also with lower counters: the held counters never go down, the
// offline processor shows no load, and on its return its load since its
// last reading.
void tst_Faults::processorsOfflineAndOnline()
{
    if (cpuCount() != 4)
        QSKIP("worked out for four processors");
    // user nice system idle iowait irq softirq steal; processor 2 changes.
    const char *const apszReadings[] = {
        "cpu0 100 0 100 800 0 0 0 0\ncpu1 100 0 100 800 0 0 0 0\ncpu2 100 0 100 800 0 0 0 0\ncpu3 100 0 100 800 0 0 0 0\n",
        // Processor 2 goes offline: its line is gone.
        "cpu0 200 0 200 1600 0 0 0 0\ncpu1 200 0 200 1600 0 0 0 0\ncpu3 200 0 200 1600 0 0 0 0\n",
        // Still offline.
        "cpu0 300 0 300 2400 0 0 0 0\ncpu1 300 0 300 2400 0 0 0 0\ncpu3 300 0 300 2400 0 0 0 0\n",
        // Back, busy since: 300 more user and system, 400 more idle.
        "cpu0 400 0 400 3200 0 0 0 0\ncpu1 400 0 400 3200 0 0 0 0\ncpu2 400 0 400 1200 0 0 0 0\ncpu3 400 0 400 3200 0 0 0 0\n",
        // Back with counters below the held ones (idle reset by the
        // hotplug): idle held at 1200, user rises by 100, system by 100.
        "cpu0 500 0 500 4000 0 0 0 0\ncpu1 500 0 500 4000 0 0 0 0\ncpu2 500 0 500 10 0 0 0 0\ncpu3 500 0 500 4000 0 0 0 0\n",
        // And on from there.
        "cpu0 600 0 600 4800 0 0 0 0\ncpu1 600 0 600 4800 0 0 0 0\ncpu2 600 0 600 1400 0 0 0 0\ncpu3 600 0 600 4800 0 0 0 0\n",
    };
    // Processor 2's expected load fraction after each reading but the first.
    const float afExpected[] = {0.0f, 0.0f, 0.6f, 1.0f, 0.5f};
    const long nRate = 100;

    std::vector<ProcStat::ProcessorTicks> vecHeld(4, ProcStat::ProcessorTicks());
    std::vector<ProcStat::ProcessorTimes> vecPrevious(4);
    const auto read = [&](const char *pszText) {
        ProcStat::holdProcessorTicks(pszText, std::strlen(pszText), &vecHeld[0], vecHeld.size());
        for (int i = 0; i < 4; ++i) {
            const ProcStat::ProcessorTimes times = ProcStat::processorTimes(vecHeld[i], nRate);
            FakePlatform::setTimes(i, times.nIdle, times.nKernel, times.nUser);
        }
    };
    read(apszReadings[0]);
    CZuCpuInfoEx sampler;
    for (int r = 1; r < int(sizeof(apszReadings) / sizeof(apszReadings[0])); ++r) {
        read(apszReadings[r]);
        QQueue<float> queue;
        sampler.GetCpuUsage(queue);
        QCOMPARE(queue.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const ProcStat::ProcessorTimes times = ProcStat::processorTimes(vecHeld[i], nRate);
            if (r > 1) {
                QVERIFY(times.nIdle >= vecPrevious[i].nIdle);
                QVERIFY(times.nKernel >= vecPrevious[i].nKernel);
                QVERIFY(times.nUser >= vecPrevious[i].nUser);
            }
            vecPrevious[i] = times;
            QVERIFY2(queue.at(i) >= 0.0f && queue.at(i) <= 1.0f,
                     qPrintable(QStringLiteral("reading %1, processor %2: %3").arg(r).arg(i).arg(queue.at(i))));
        }
        QCOMPARE(queue.at(0), 0.2f);
        QCOMPARE(queue.at(2), afExpected[r - 1]);
    }
}

void tst_Faults::logNameThatNamesAFolder_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<char>("separator");

    QTest::newRow("folder after the last backslash") << QByteArray("C:\\Zu\\sub/libzucpuinfo.dll") << '\\';
    QTest::newRow("climbs out of the folder") << QByteArray("C:\\Zu\\../escaped.dll") << '\\';
    QTest::newRow("NUL in the name") << QByteArray("/opt/zu/libzu\0evil.so", 21) << '/';
}

// A component name that holds a folder separator or a NUL names no file
// in the temporary folder: nothing is written, here or anywhere.
void tst_Faults::logNameThatNamesAFolder()
{
    QFETCH(QByteArray, path);
    QFETCH(char, separator);

    QTemporaryDir outer(tempPath() + QStringLiteral("/names-XXXXXX"));
    QVERIFY(outer.isValid());
    const QString strTemp = outer.path() + QStringLiteral("/a/b/tmp");
    QVERIFY(QDir().mkpath(strTemp + QStringLiteral("/sub")));
    const QByteArray baOldTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(strTemp));
    FakePlatform::setComponentFilePath(std::string(path.constData(), std::size_t(path.size())));
    FakePlatform::setPathSeparator(separator);

    LOG_FAILURE("report");
    WriteLogLine("line %d", 1);
    const bool bNeutral = samplerAnswersNeutrally();
    qputenv("TMPDIR", baOldTmpDir);

    QVERIFY(bNeutral);
    QCOMPARE(entriesOf(strTemp), QStringList() << QStringLiteral("sub"));
    QCOMPARE(entriesOf(strTemp + QStringLiteral("/sub")), QStringList());
    QCOMPARE(entriesOf(outer.path() + QStringLiteral("/a/b")), QStringList() << QStringLiteral("tmp"));
    QCOMPARE(entriesOf(outer.path() + QStringLiteral("/a")), QStringList() << QStringLiteral("b"));
    QCOMPARE(entriesOf(outer.path()), QStringList() << QStringLiteral("a"));
}

// The user's temporary folder is read-only. Root writes into any folder,
// so as root the case runs in a child process that becomes nobody.
void tst_Faults::readOnlyTempFolder()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: runs the test again as a child through /proc/self/exe, which is qemu-user's own program there");
#endif
    QTemporaryDir base(tempPath() + QStringLiteral("/readonly-XXXXXX"));
    QVERIFY(base.isValid());
    const QString strFolder = base.path() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkdir(strFolder));
    const QByteArray baFolder = QFile::encodeName(strFolder);
    if (::geteuid() == 0) {
        // nobody must reach the folder, and own it, read-only.
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        QCOMPARE(::chown(baFolder.constData(), NobodyId, NobodyId), 0);
    }
    QCOMPARE(::chmod(baFolder.constData(), 0555), 0);

    const int nExit = runChild(QStringList() << QString::fromLatin1(ChildArgument)
                                             << QStringLiteral("readonly") << strFolder);
    ::chmod(baFolder.constData(), 0755);
    if (nExit == ChildSkipped)
        QSKIP("the folder could not be made read-only for the child (see its message above)");
    QCOMPARE(nExit, 0);
    QCOMPARE(entriesOf(strFolder), QStringList());
    QCOMPARE(entriesOf(base.path()), QStringList() << QStringLiteral("tmp"));
}

void tst_Faults::fullTempFolder_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("full") << QStringLiteral("full");
    QTest::newRow("a page left") << QStringLiteral("page");
    QTest::newRow("a page left, eight writers at once") << QStringLiteral("writers");
}

// The temporary folder on a full file system, or one that fills up while
// reports are written: no report is torn, whatever fits is whole, and once
// there is room again the log goes on.
void tst_Faults::fullTempFolder()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: runs the test again as a child through /proc/self/exe, which is qemu-user's own program there");
#endif
    QFETCH(QString, mode);
    QTemporaryDir base(tempPath() + QStringLiteral("/full-XXXXXX"));
    QVERIFY(base.isValid());
    const QString strMountPoint = base.path() + QStringLiteral("/mnt");
    QVERIFY(QDir().mkdir(strMountPoint));

    const int nExit = runChild(QStringList() << QString::fromLatin1(ChildArgument)
                                             << QStringLiteral("fulldisk") << mode << strMountPoint);
    if (nExit == ChildSkipped)
        QSKIP("no small file system could be mounted for the child (see its message above)");
    QCOMPARE(nExit, 0);
    // The file system went with the child's mount namespace.
    QCOMPARE(entriesOf(strMountPoint), QStringList());
    QCOMPARE(entriesOf(base.path()), QStringList() << QStringLiteral("mnt"));
}

void tst_Faults::fileSizeLimit_data()
{
    QTest::addColumn<qulonglong>("limit");
    QTest::newRow("4 KiB, as after ulimit -f 4") << qulonglong(4096);
    QTest::newRow("below the first report") << qulonglong(100);
    QTest::newRow("above the rotation size") << qulonglong(RotationSize + 3000);
}

// A low file-size limit in the host process: reports that would cross it
// are skipped, the host lives on and the log holds whole reports only.
void tst_Faults::fileSizeLimit()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: runs the test again as a child through /proc/self/exe, which is qemu-user's own program there");
#endif
    QFETCH(qulonglong, limit);
    const int nExit = runChild(QStringList() << QString::fromLatin1(ChildArgument) << QStringLiteral("filesizelimit")
                                             << QString::number(limit));
    if (nExit == ChildSkipped)
        QSKIP("the file-size limit could not be lowered (see the child's message above)");
    // -1: the child did not exit by itself (SIGXFSZ ends it with status 153
    // in a shell).
    QCOMPARE(nExit, 0);
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], ChildArgument) == 0)
        return runChildCase(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_Faults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
