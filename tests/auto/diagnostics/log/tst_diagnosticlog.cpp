#include "fakeplatform.h"
#include "logfileshim.h"
#include "zulog.h"
#include "zulogfile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Whether this is a ThreadSanitizer build, whose processes run several
// times slower.
#if defined(__SANITIZE_THREAD__)
#  define ZU_THREAD_SANITIZER 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define ZU_THREAD_SANITIZER 1
#  endif
#endif
#if !defined(ZU_THREAD_SANITIZER)
#  define ZU_THREAD_SANITIZER 0
#endif
const bool BuiltWithThreadSanitizer = ZU_THREAD_SANITIZER;

namespace {

const char *const ComponentPath = "/opt/zu/libzucpuinfo.so";
const char *const LogName = "libzucpuinfo.so.1.log";
const char *const CopyName = "libzucpuinfo.so.2.log";
const int RotationSize = 8192;
// The longest report: two lines of 1023 bytes, each with its line feed.
const int MaxReportSize = 2 * 1024;

// Argument that turns the test executable into one of several writers.
const char *const WriterArgument = "--write-reports";
// Argument that turns it into a writer that stops right after it opened
// the log, until the test lets it go on.
const char *const PausedWriterArgument = "--paused-writer";
const char *const PausedWriterMessage = "the paused writer's report";
// Argument that turns it into a process that holds the lock of a file
// (and, with "writing", keeps appending to it) until its standard input
// ends, like flock(1) holding a log while it runs a command.
const char *const LockHolderArgument = "--hold-lock";

QByteArray readAll(const QString &strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeAll(const QString &strPath, const QByteArray &baContent)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(baContent) == baContent.size();
}

QStringList entriesOf(const QString &strFolder)
{
    QStringList lst = QDir(strFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                | QDir::NoDotAndDotDot);
    lst.sort();
    return lst;
}

// What lstat() says the path is, without following a link.
enum Kind { Missing, RegularFile, Directory, SymbolicLink, Fifo, OtherKind };

Kind kindOf(const QString &strPath)
{
    struct stat st;
    if (::lstat(QFile::encodeName(strPath).constData(), &st) != 0)
        return Missing;
    if (S_ISREG(st.st_mode))
        return RegularFile;
    if (S_ISDIR(st.st_mode))
        return Directory;
    if (S_ISLNK(st.st_mode))
        return SymbolicLink;
    if (S_ISFIFO(st.st_mode))
        return Fifo;
    return OtherKind;
}

// How a line meets the rotation.
enum Rotation { NoRotation, RotationAfterTheLine, RotationBeforeTheLine };

// What a case plants in the temporary folder in the way of the writer.
enum Obstacle { LinkToFile, LinkToNowhere, PlantedDirectory, SecondName, PlantedFifo, ReadFifo,
                OtherUsersFile };

struct Report
{
    QByteArray baHeader;
    QByteArray baMessage;
    quint32 nErrorCode;
};

// Splits a log into its reports; false (with a reason) when a line is not
// ended, a header is malformed or a report lacks its message line.
bool parseReports(const QByteArray &baLog, QList<Report> &lstReports, QString &strWhy)
{
    // Clang names a function of an anonymous namespace
    // "(anonymous namespace)::name", with a space in it.
    static const QRegularExpression header(QStringLiteral(
        "^.+\\(\\d+\\): in .+ : \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ([0-9a-f]{8})$"));
    if (!baLog.isEmpty() && !baLog.endsWith('\n')) {
        strWhy = QStringLiteral("the last line is not whole");
        return false;
    }
    QList<QByteArray> lstLines = baLog.split('\n');
    lstLines.removeLast();
    if (lstLines.size() % 2 != 0) {
        strWhy = QStringLiteral("odd number of lines: %1").arg(lstLines.size());
        return false;
    }
    for (int i = 0; i < lstLines.size(); i += 2) {
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(lstLines.at(i)));
        if (!match.hasMatch()) {
            strWhy = QStringLiteral("line %1 is no header: %2").arg(i).arg(QString::fromLatin1(lstLines.at(i).left(80)));
            return false;
        }
        Report report;
        report.baHeader = lstLines.at(i);
        report.baMessage = lstLines.at(i + 1);
        report.nErrorCode = match.captured(1).toUInt(0, 16);
        lstReports.append(report);
    }
    return true;
}

// The message of report nReport of writer nWriter; long, so that the log
// rotates often while the writers run.
QByteArray writerMessage(int nWriter, int nReport)
{
    return "writer " + QByteArray::number(nWriter) + " report " + QByteArray::number(nReport) + ' '
         + QByteArray(600 + nReport % 7 * 30, char('a' + nWriter)) + " end";
}

quint32 writerErrorCode(int nWriter, int nReport)
{
    return quint32(nWriter) << 16 | quint32(nReport);
}

// Waits until every one of the files exists; false after a minute.
bool waitForFiles(const QStringList &lstFiles)
{
    QElapsedTimer waited;
    waited.start();
    for (const QString &strFile : lstFiles) {
        while (!QFileInfo::exists(strFile)) {
            if (waited.elapsed() > 60000)
                return false;
            QThread::msleep(1);
        }
    }
    return true;
}

// The environment variable that sets how many reports each of the many
// writers writes, for a longer run by hand.
const char *const WriterReportsVariable = "ZU_LOG_WRITER_REPORTS";

// A writer's call that took this long may have given up waiting for the
// lock, which is allowed; a report missing from any other call is lost.
const qint64 SlowCallMicroseconds = qint64(ZuLogFile::LockWaitMilliseconds) * 1000;

// Restricts this process to the first two processors it may use, where it
// may use two or more.
void runOnTwoProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int nCpu = 0, nTaken = 0; nCpu < CPU_SETSIZE && nTaken < 2; ++nCpu) {
        if (CPU_ISSET(nCpu, &allowed)) {
            CPU_SET(nCpu, &two);
            ++nTaken;
        }
    }
    ::sched_setaffinity(0, sizeof(two), &two);
}

// Child process: writer <writer> of <reports> reports, waiting for the
// start file in <meeting folder> so that all writers write at the same
// time, with every generation of the log kept in <kept folder>, on two
// processors if <pinned> is 1. On its standard output it names every call
// that took SlowCallMicroseconds or longer, then the longest call.
int runWriter(const QStringList &lstArguments)
{
    if (lstArguments.size() != 7)
        return 3;
    const int nWriter = lstArguments.at(1).toInt();
    const int nReports = lstArguments.at(2).toInt();
    FakePlatform::setComponentFilePath(lstArguments.at(3).toStdString());
    LogFileShim::keepRenamed(".1.log", QFile::encodeName(lstArguments.at(5)).toStdString());
    if (lstArguments.at(6) == QLatin1String("1"))
        runOnTwoProcessors();
    if (!waitForFiles(QStringList() << lstArguments.at(4) + QStringLiteral("/start")))
        return 2;
    QElapsedTimer call;
    qint64 nLongest = 0;
    for (int i = 0; i < nReports; ++i) {
        const QByteArray baMessage = writerMessage(nWriter, i);
        FakePlatform::setLastErrorCode(writerErrorCode(nWriter, i));
        call.start();
        LOG_FAILURE(baMessage.constData());
        const qint64 nTook = call.nsecsElapsed() / 1000;
        nLongest = qMax(nLongest, nTook);
        if (nTook >= SlowCallMicroseconds)
            std::printf("slow %d %lld\n", i, (long long)nTook);
    }
    std::printf("longest %lld\n", (long long)nLongest);
    return 0;
}

// What the many writers left: every report of each writer, in the order of
// the files and lines it was found in.
struct WriterAccount
{
    QVector<QVector<int> > vecSeen;   // per writer, the report numbers found
    QString strWhy;                   // the first report that is no writer's
};

// Adds the reports of one file to the account; false when the file holds a
// torn or foreign report.
bool account(const QByteArray &baFile, int nWriters, int nReports, WriterAccount &acc)
{
    QList<Report> lstReports;
    if (!parseReports(baFile, lstReports, acc.strWhy))
        return false;
    for (const Report &report : lstReports) {
        const int nWriter = int(report.nErrorCode >> 16);
        const int nReport = int(report.nErrorCode & 0xffff);
        if (nWriter >= nWriters || nReport >= nReports || report.baMessage != writerMessage(nWriter, nReport)) {
            acc.strWhy = QStringLiteral("report torn or mixed: ") + QString::fromLatin1(report.baHeader);
            return false;
        }
        acc.vecSeen[nWriter].append(nReport);
    }
    return true;
}

// Child process: one report, stopped by the shim once it has opened the
// log; it tells the test on its standard output and goes on when the test
// writes to its standard input.
int runPausedWriter(const QStringList &lstArguments)
{
    if (lstArguments.size() != 2)
        return 3;
    FakePlatform::setComponentFilePath(lstArguments.at(1).toStdString());
    FakePlatform::setLastErrorCode(0xc0de);
    LogFileShim::pauseAfterOpen(".1.log", STDOUT_FILENO, STDIN_FILENO);
    LOG_FAILURE(PausedWriterMessage);
    return 0;
}

// Child process: takes the lock of <file>, says so with one byte on its
// standard output and holds it until its standard input ends; with
// "writing" it appends a line to the file every two milliseconds meanwhile.
int runLockHolder(const QStringList &lstArguments)
{
    if (lstArguments.size() != 3)
        return 3;
    const bool bWriting = lstArguments.at(2) == QLatin1String("writing");
    const int nFd = ::open(QFile::encodeName(lstArguments.at(1)).constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (nFd < 0 || ::flock(nFd, LOCK_EX) != 0)
        return 2;
    if (::write(STDOUT_FILENO, "l", 1) != 1)
        return 2;
    struct pollfd input;
    input.fd = STDIN_FILENO;
    input.events = POLLIN;
    char c;
    for (;;) {
        input.revents = 0;
        if (::poll(&input, 1, bWriting ? 2 : -1) > 0 && ::read(STDIN_FILENO, &c, 1) <= 0)
            break;
        if (bWriting && ::write(nFd, "holder\n", 7) != 7)
            return 2;
    }
    return 0;
}

ino_t inodeOf(const QString &strPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0 ? st.st_ino : 0;
}

// Reports until the log has been renamed to the copy once more; false if
// that does not happen.
bool rotateOnce(const QString &strLogPath)
{
    for (int i = 0; i < 100; ++i) {
        LOG_FAILURE(QByteArray(1000, char('p' + i % 8)).constData());
        if (!QFileInfo::exists(strLogPath))
            return true;
    }
    return false;
}

const char *messageThatChangesTheErrorCode()
{
    FakePlatform::setLastErrorCode(7);
    return "changed";
}

} // namespace

// Reports from a real member function, to see what the macro captures;
// outside the anonymous namespace, whose name would be part of its own.
class DiagnosticProbe
{
public:
    static int s_nLine;

    void report(const QMap<int, QString> &) const
    {
        s_nLine = __LINE__; LOG_FAILURE("probe message");
    }
};

int DiagnosticProbe::s_nLine = 0;

class tst_DiagnosticLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void qualifiedFunctionName_data();
    void qualifiedFunctionName();
    void headerLine_data();
    void headerLine();
    void reportLines_data();
    void reportLines();
    void macroNamesTheReportingSite();
    void macroTakesTheErrorCodeFirst();
    void writeLogLineFormats();
    void longLinesAreCut_data();
    void longLinesAreCut();
    void moduleFilePath_data();
    void moduleFilePath();
    void logName_data();
    void logName();
    void nothingWrittenWithoutFileName_data();
    void nothingWrittenWithoutFileName();
    void rotation_data();
    void rotation();
    void reportStaysInOneFile();
    void diskUseStaysBounded();
    void blockedCopy_data();
    void blockedCopy();
    void missingTempFolder();
    void readOnlyTempFolder();
    void plantedObstacle_data();
    void plantedObstacle();
    void filesAreOwnerOnly();
    void heldLock_data();
    void heldLock();
    void rotatedUnderTheWriter_data();
    void rotatedUnderTheWriter();
    void manyWriters_data();
    void manyWriters();

private:
    QString tempFolder() const { return m_strCaseFolder + QStringLiteral("/tmp"); }
    QString logPath() const { return tempFolder() + QLatin1Char('/') + QLatin1String(LogName); }
    QString copyPath() const { return tempFolder() + QLatin1Char('/') + QLatin1String(CopyName); }

    QScopedPointer<QTemporaryDir> m_pBase;
    QByteArray m_baOriginalTmpDir;
    QString m_strCaseFolder;
    int m_nCase;
};

void tst_DiagnosticLog::initTestCase()
{
    m_baOriginalTmpDir = qgetenv("TMPDIR");
    m_pBase.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/diagnostics-XXXXXX")));
    QVERIFY(m_pBase->isValid());
    m_nCase = 0;
}

// Every case gets an empty temporary folder of its own, and a sibling
// folder for the files it plants outside it.
void tst_DiagnosticLog::init()
{
    FakePlatform::reset();
    FakePlatform::setComponentFilePath(ComponentPath);
    m_strCaseFolder = m_pBase->path() + QStringLiteral("/case%1").arg(++m_nCase);
    QVERIFY(QDir().mkpath(tempFolder()));
    QVERIFY(QDir().mkpath(m_strCaseFolder + QStringLiteral("/outside")));
    qputenv("TMPDIR", QFile::encodeName(tempFolder()));
}

void tst_DiagnosticLog::cleanup()
{
    // Folders a case made read-only must be removable again.
    QFile::setPermissions(tempFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TMPDIR", m_baOriginalTmpDir);
}

void tst_DiagnosticLog::qualifiedFunctionName_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("member, GCC") << QByteArray("float CZuCpuInfoEx::GetCpuUsage(QQueue<float>&)")
                                 << QByteArray("CZuCpuInfoEx::GetCpuUsage");
    QTest::newRow("member, Clang") << QByteArray("float CZuCpuInfoEx::GetCpuUsage(QQueue<float> &)")
                                   << QByteArray("CZuCpuInfoEx::GetCpuUsage");
    QTest::newRow("constructor") << QByteArray("CZuCpuInfoEx::CZuCpuInfoEx()")
                                 << QByteArray("CZuCpuInfoEx::CZuCpuInfoEx");
    QTest::newRow("destructor") << QByteArray("CZuCpuInfoEx::~CZuCpuInfoEx()")
                                << QByteArray("CZuCpuInfoEx::~CZuCpuInfoEx");
    QTest::newRow("static") << QByteArray("static int CZuCpuInfoEx::GetCpuNumber()")
                            << QByteArray("CZuCpuInfoEx::GetCpuNumber");
    QTest::newRow("virtual") << QByteArray("virtual void ZuCpuInfoWidget::paintEvent(QPaintEvent*)")
                             << QByteArray("ZuCpuInfoWidget::paintEvent");
    QTest::newRow("const") << QByteArray("int ZuCpuInfoWnd::cpuMask() const")
                           << QByteArray("ZuCpuInfoWnd::cpuMask");
    QTest::newRow("template arguments in parameters")
        << QByteArray("void ZuCpuInfoWnd::fill(const QMap<int, QString>&, QList<QPair<int, int> >) const")
        << QByteArray("ZuCpuInfoWnd::fill");
    QTest::newRow("template return type") << QByteArray("QList<QPair<int, int> > Foo::pairs() const")
                                          << QByteArray("Foo::pairs");
    QTest::newRow("function type in return type") << QByteArray("std::function<void(int)> Foo::callback()")
                                                  << QByteArray("Foo::callback");
    QTest::newRow("pointer return, Clang") << QByteArray("const char *Foo::name() const")
                                           << QByteArray("Foo::name");
    QTest::newRow("reference return, GCC") << QByteArray("QQueue<float>& Foo::queue()")
                                           << QByteArray("Foo::queue");
    QTest::newRow("call operator") << QByteArray("bool Foo::operator()(int) const")
                                   << QByteArray("Foo::operator()");
    QTest::newRow("less operator") << QByteArray("bool Foo::operator<(const Foo&) const")
                                   << QByteArray("Foo::operator<");
    QTest::newRow("shift operator") << QByteArray("QDebug operator<<(QDebug, const Foo&)")
                                    << QByteArray("operator<<");
    QTest::newRow("arrow operator") << QByteArray("Foo* Foo::operator->()")
                                    << QByteArray("Foo::operator->");
    QTest::newRow("subscript operator") << QByteArray("int& Foo::operator[](int)")
                                        << QByteArray("Foo::operator[]");
    QTest::newRow("conversion operator") << QByteArray("Foo::operator bool() const")
                                         << QByteArray("Foo::operator bool");
    QTest::newRow("name starting with operator") << QByteArray("void Foo::operators(int)")
                                                 << QByteArray("Foo::operators");
    QTest::newRow("namespaces") << QByteArray("void zu::detail::Foo::bar()")
                                << QByteArray("zu::detail::Foo::bar");
    QTest::newRow("class template") << QByteArray("void Foo<T>::bar(T) [with T = int]")
                                    << QByteArray("Foo<T>::bar");
    QTest::newRow("anonymous namespace, GCC") << QByteArray("void {anonymous}::helper(int)")
                                              << QByteArray("{anonymous}::helper");
    QTest::newRow("anonymous namespace, Clang") << QByteArray("void (anonymous namespace)::helper(int)")
                                                << QByteArray("(anonymous namespace)::helper");
    QTest::newRow("lambda, GCC") << QByteArray("CZuCpuInfoEx::GetCpuUsage(QQueue<float>&)::<lambda()>")
                                 << QByteArray("CZuCpuInfoEx::GetCpuUsage");
    QTest::newRow("free function") << QByteArray("int main(int, char**)") << QByteArray("main");
    QTest::newRow("already plain") << QByteArray("CZuCpuInfoEx::GetCpuUsage")
                                   << QByteArray("CZuCpuInfoEx::GetCpuUsage");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void tst_DiagnosticLog::qualifiedFunctionName()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(ZuDiagnostics::qualifiedFunctionName(text.constData()), expected);
}

void tst_DiagnosticLog::headerLine_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<quint32>("errorCode");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("afternoon, code 31")
        << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << quint32(31)
        << QByteArray("src/zucpuinfoex.cpp(148): in CZuCpuInfoEx::GetCpuUsage : 2024/03/05 14:07:09 0000001f");
    QTest::newRow("morning, code 0")
        << QDateTime(QDate(2023, 2, 1), QTime(9, 5, 3)) << quint32(0)
        << QByteArray("src/zucpuinfoex.cpp(148): in CZuCpuInfoEx::GetCpuUsage : 2023/02/01 09:05:03 00000000");
    QTest::newRow("midnight")
        << QDateTime(QDate(2025, 12, 31), QTime(0, 0, 0)) << quint32(0xabcdef)
        << QByteArray("src/zucpuinfoex.cpp(148): in CZuCpuInfoEx::GetCpuUsage : 2025/12/31 00:00:00 00abcdef");
    QTest::newRow("last second of the day")
        << QDateTime(QDate(2025, 11, 30), QTime(23, 59, 59)) << quint32(0xffffffffu)
        << QByteArray("src/zucpuinfoex.cpp(148): in CZuCpuInfoEx::GetCpuUsage : 2025/11/30 23:59:59 ffffffff");
}

void tst_DiagnosticLog::headerLine()
{
    QFETCH(QDateTime, time);
    QFETCH(quint32, errorCode);
    QFETCH(QByteArray, expected);
    const QByteArray baReport = ZuDiagnostics::formatReport(
        "src/zucpuinfoex.cpp", 148, "float CZuCpuInfoEx::GetCpuUsage(QQueue<float>&)", time,
        errorCode, "");
    QCOMPARE(baReport, expected + "\n\n");
}

void tst_DiagnosticLog::reportLines_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expectedLine");

    QTest::newRow("empty message") << QByteArray("") << QByteArray("");
    QTest::newRow("plain message") << QByteArray("cpuNumber") << QByteArray("cpuNumber");
    QTest::newRow("format directives are text")
        << QByteArray("%s %n %d %%") << QByteArray("%s %n %d %%");
    QTest::newRow("message longer than a line")
        << QByteArray(2000, 'm') << QByteArray(1023, 'm');
}

// The report goes to the log as it is formatted: header, then message.
void tst_DiagnosticLog::reportLines()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expectedLine);
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QByteArray baHeader = "zucpuinfownd.cpp(115): in ZuCpuInfoWnd::setCpuEnableNumber : "
                                "2024/03/05 14:07:09 00000000\n";
    QCOMPARE(ZuDiagnostics::formatReport("zucpuinfownd.cpp", 115,
                                         "void ZuCpuInfoWnd::setCpuEnableNumber(int)", time, 0,
                                         message.constData()),
             baHeader + expectedLine + '\n');

    ZuDiagnostics::reportFailure(0, "zucpuinfownd.cpp", 115,
                                 "void ZuCpuInfoWnd::setCpuEnableNumber(int)", message.constData());
    const QByteArray baLog = readAll(logPath());
    const QList<QByteArray> lstLines = baLog.split('\n');
    QCOMPARE(lstLines.size(), 3);
    QVERIFY(lstLines.at(0).startsWith("zucpuinfownd.cpp(115): in ZuCpuInfoWnd::setCpuEnableNumber : "));
    QCOMPARE(lstLines.at(1), expectedLine);
    QCOMPARE(lstLines.at(2), QByteArray());
}

void tst_DiagnosticLog::macroNamesTheReportingSite()
{
    FakePlatform::setLastErrorCode(42);
    DiagnosticProbe().report(QMap<int, QString>());

    // One statement in each branch: the macro must stand as a statement.
    const bool bSecond = true;
    if (!bSecond)
        LOG_FAILURE("first");
    else
        LOG_FAILURE(QStringLiteral("second"));

    QList<Report> lstReports;
    QString strWhy;
    QVERIFY2(parseReports(readAll(logPath()), lstReports, strWhy), qPrintable(strWhy));
    QCOMPARE(lstReports.size(), 2);
    const QByteArray baSite = QByteArray(__FILE__) + '(' + QByteArray::number(DiagnosticProbe::s_nLine)
                            + "): in DiagnosticProbe::report : ";
    QVERIFY2(lstReports.at(0).baHeader.startsWith(baSite), lstReports.at(0).baHeader.constData());
    QCOMPARE(lstReports.at(0).nErrorCode, quint32(42));
    QCOMPARE(lstReports.at(0).baMessage, QByteArray("probe message"));
    QVERIFY2(lstReports.at(1).baHeader.contains("): in tst_DiagnosticLog::macroNamesTheReportingSite : "),
             lstReports.at(1).baHeader.constData());
    QCOMPARE(lstReports.at(1).baMessage, QByteArray("second"));
}

void tst_DiagnosticLog::macroTakesTheErrorCodeFirst()
{
    FakePlatform::setLastErrorCode(0x2a);
    LOG_FAILURE(messageThatChangesTheErrorCode());
    QList<Report> lstReports;
    QString strWhy;
    QVERIFY2(parseReports(readAll(logPath()), lstReports, strWhy), qPrintable(strWhy));
    QCOMPARE(lstReports.size(), 1);
    QCOMPARE(lstReports.at(0).nErrorCode, quint32(0x2a));
    QCOMPARE(lstReports.at(0).baMessage, QByteArray("changed"));
}

void tst_DiagnosticLog::writeLogLineFormats()
{
    WriteLogLine("plain");
    WriteLogLine("%d|%5.2f|%s|%08x|%%", 42, 3.14159, "text", 0x1fu);
    WriteLogLine("%s", "");
    WriteLogLine(QStringLiteral("from QString %d"), 7);
    WriteLogLine(QString::fromLatin1("no values"));
    QCOMPARE(readAll(logPath()),
             QByteArray("plain\n42| 3.14|text|0000001f|%\n\nfrom QString 7\nno values\n"));
}

void tst_DiagnosticLog::longLinesAreCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("kept");

    QTest::newRow("one short of the limit") << 1022 << 1022;
    QTest::newRow("at the limit") << 1023 << 1023;
    QTest::newRow("one over the limit") << 1024 << 1023;
    QTest::newRow("twice the buffer") << 2048 << 1023;
}

void tst_DiagnosticLog::longLinesAreCut()
{
    QFETCH(int, length);
    QFETCH(int, kept);
    QByteArray baText;
    for (int i = 0; i < length; ++i)
        baText.append(char('a' + i % 26));
    WriteLogLine("%s", baText.constData());
    QCOMPARE(readAll(logPath()), baText.left(kept) + '\n');
}

void tst_DiagnosticLog::moduleFilePath_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<QString>("expected");

    QTest::newRow("known") << QByteArray(ComponentPath) << QString::fromLatin1(ComponentPath);
    QTest::newRow("UTF-8") << QByteArray("/opt/z\xc3\xbc/libzucpuinfo.so")
                           << QString(QStringLiteral("/opt/z") + QChar(0xfc) + QStringLiteral("/libzucpuinfo.so"));
    QTest::newRow("unknown keeps the string") << QByteArray() << QStringLiteral("kept");
}

void tst_DiagnosticLog::moduleFilePath()
{
    QFETCH(QByteArray, component);
    QFETCH(QString, expected);
    FakePlatform::setComponentFilePath(component.toStdString());
    QString strPath = QStringLiteral("kept");
    GetModuleFilePath(strPath);
    QCOMPARE(strPath, expected);
}

void tst_DiagnosticLog::logName_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("logName");
    QTest::addColumn<QString>("copyName");

    QTest::newRow("shared object") << QByteArray(ComponentPath) << '/'
                                   << QString::fromLatin1(LogName) << QString::fromLatin1(CopyName);
    QTest::newRow("digit 1 in folder and name") << QByteArray("/opt/zu1/lib1zu1.so.1") << '/'
                                                << QStringLiteral("lib1zu1.so.1.1.log")
                                                << QStringLiteral("lib1zu1.so.1.2.log");
    QTest::newRow("Windows path") << QByteArray("C:\\Program Files\\Zu1\\ZuCpuInfo1.dll") << '\\'
                                  << QStringLiteral("ZuCpuInfo1.dll.1.log")
                                  << QStringLiteral("ZuCpuInfo1.dll.2.log");
}

// The log and its copy are named after the component's file, in the
// temporary folder, whatever digits the name holds.
void tst_DiagnosticLog::logName()
{
    QFETCH(QByteArray, component);
    QFETCH(char, separator);
    QFETCH(QString, logName);
    QFETCH(QString, copyName);
    FakePlatform::setComponentFilePath(component.toStdString());
    FakePlatform::setPathSeparator(separator);

    WriteLogLine("first");
    QCOMPARE(entriesOf(tempFolder()), QStringList() << logName);
    QCOMPARE(readAll(tempFolder() + QLatin1Char('/') + logName), QByteArray("first\n"));

    QVERIFY(writeAll(tempFolder() + QLatin1Char('/') + logName, QByteArray(RotationSize - 1, 'x')));
    WriteLogLine("rotates");
    QCOMPARE(entriesOf(tempFolder()), QStringList() << copyName);
    QCOMPARE(entriesOf(m_strCaseFolder), QStringList() << QStringLiteral("outside") << QStringLiteral("tmp"));
}

void tst_DiagnosticLog::nothingWrittenWithoutFileName_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<char>("separator");

    QTest::newRow("no path") << QByteArray() << '/';
    QTest::newRow("no separator") << QByteArray("libzucpuinfo.so") << '/';
    QTest::newRow("separator only first") << QByteArray("/libzucpuinfo.so") << '/';
    QTest::newRow("Windows separator only first") << QByteArray("\\ZuCpuInfo.dll") << '\\';
    QTest::newRow("other system's separator") << QByteArray(ComponentPath) << '\\';
    QTest::newRow("no name after the folder") << QByteArray("/opt/zu/") << '/';
}

void tst_DiagnosticLog::nothingWrittenWithoutFileName()
{
    QFETCH(QByteArray, component);
    QFETCH(char, separator);
    FakePlatform::setComponentFilePath(component.toStdString());
    FakePlatform::setPathSeparator(separator);
    LOG_FAILURE("report");
    WriteLogLine("line");
    QCOMPARE(entriesOf(tempFolder()), QStringList());
    QCOMPARE(entriesOf(m_strCaseFolder), QStringList() << QStringLiteral("outside") << QStringLiteral("tmp"));
}

void tst_DiagnosticLog::rotation_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<int>("rotation");

    QTest::newRow("new log") << 0 << 60 << int(NoRotation);
    QTest::newRow("reaches 8191") << RotationSize - 1 - 61 << 60 << int(NoRotation);
    QTest::newRow("reaches 8192") << RotationSize - 61 << 60 << int(RotationAfterTheLine);
    QTest::newRow("40 short, 61 more") << RotationSize - 40 << 60 << int(RotationAfterTheLine);
    // A log left this long (the copy's place was taken, or an earlier run
    // left it) becomes the copy as it is, and the line starts the new log.
    QTest::newRow("already at 8192") << RotationSize << 60 << int(RotationBeforeTheLine);
    QTest::newRow("already over") << RotationSize + 500 << 60 << int(RotationBeforeTheLine);
}

// Once a line brings the log to 8192 bytes, the log becomes the copy
// (replacing the earlier one) and the next line starts a new log.
void tst_DiagnosticLog::rotation()
{
    QFETCH(int, existing);
    QFETCH(int, lineLength);
    QFETCH(int, rotation);
    const QByteArray baEarlierCopy("earlier copy\n");
    QVERIFY(writeAll(copyPath(), baEarlierCopy));
    const QByteArray baExisting(existing, 'e');
    if (existing > 0)
        QVERIFY(writeAll(logPath(), baExisting));
    const QByteArray baLine = QByteArray(lineLength, 'l') + '\n';

    WriteLogLine("%s", baLine.left(lineLength).constData());
    switch (rotation) {
    case NoRotation:
        QCOMPARE(readAll(logPath()), baExisting + baLine);
        QCOMPARE(readAll(copyPath()), baEarlierCopy);
        return;
    case RotationAfterTheLine:
        QVERIFY(!QFileInfo::exists(logPath()));
        QCOMPARE(readAll(copyPath()), baExisting + baLine);
        break;
    case RotationBeforeTheLine:
        QCOMPARE(readAll(logPath()), baLine);
        QCOMPARE(readAll(copyPath()), baExisting);
        break;
    }

    const QByteArray baCopy = readAll(copyPath());
    const QByteArray baLog = readAll(logPath());
    WriteLogLine("next");
    QCOMPARE(readAll(logPath()), baLog + "next\n");
    QCOMPARE(readAll(copyPath()), baCopy);
}

// The rotation comes after the whole report, never between its lines.
void tst_DiagnosticLog::reportStaysInOneFile()
{
    const QByteArray baExisting(RotationSize - 20, 'e');
    QVERIFY(writeAll(logPath(), baExisting));
    LOG_FAILURE("the message line");
    QVERIFY(!QFileInfo::exists(logPath()));
    const QByteArray baCopy = readAll(copyPath());
    QVERIFY(baCopy.startsWith(baExisting));
    QList<Report> lstReports;
    QString strWhy;
    QVERIFY2(parseReports(baCopy.mid(baExisting.size()), lstReports, strWhy), qPrintable(strWhy));
    QCOMPARE(lstReports.size(), 1);
    QCOMPARE(lstReports.at(0).baMessage, QByteArray("the message line"));

    LOG_FAILURE("in the new log");
    lstReports.clear();
    QVERIFY2(parseReports(readAll(logPath()), lstReports, strWhy), qPrintable(strWhy));
    QCOMPARE(lstReports.size(), 1);
    QCOMPARE(lstReports.at(0).baMessage, QByteArray("in the new log"));
}

void tst_DiagnosticLog::diskUseStaysBounded()
{
    qint64 nLargest = 0;
    for (int i = 0; i < 5000; ++i) {
        FakePlatform::setLastErrorCode(quint32(i));
        LOG_FAILURE(QByteArray((i * 37) % 1100, char('a' + i % 26)).constData());
        const qint64 nLog = QFileInfo(logPath()).size();
        const qint64 nCopy = QFileInfo(copyPath()).size();
        QVERIFY2(nLog < RotationSize, qPrintable(QStringLiteral("log %1 bytes after report %2").arg(nLog).arg(i)));
        QVERIFY2(nCopy < RotationSize + MaxReportSize,
                 qPrintable(QStringLiteral("copy %1 bytes after report %2").arg(nCopy).arg(i)));
        nLargest = qMax(nLargest, nLog + nCopy);
    }
    qDebug("largest disk use of log and copy over 5000 reports: %lld bytes", nLargest);
    QCOMPARE(entriesOf(tempFolder()), QStringList() << QString::fromLatin1(LogName) << QString::fromLatin1(CopyName));

    // Both files hold whole reports only, the latest ones in order.
    QList<Report> lstReports;
    QString strWhy;
    QVERIFY2(parseReports(readAll(copyPath()) + readAll(logPath()), lstReports, strWhy), qPrintable(strWhy));
    QVERIFY(!lstReports.isEmpty());
    QCOMPARE(lstReports.last().nErrorCode, quint32(4999));
    for (int i = 1; i < lstReports.size(); ++i)
        QCOMPARE(lstReports.at(i).nErrorCode, lstReports.at(i - 1).nErrorCode + 1);
}

void tst_DiagnosticLog::blockedCopy_data()
{
    QTest::addColumn<int>("messageLength");
    QTest::newRow("short reports") << 100;
    QTest::newRow("reports of all lengths") << -1;
    QTest::newRow("longest reports") << 2000;
}

// A directory in the copy's place (another user's, in a shared temporary
// folder) stops the rotation: the log then stops growing instead of filling
// the disk. Once the directory is gone, the next report rotates the full
// log and starts the new one; from then on every report is kept, and after
// each one the log and the copy together hold no more than twice the
// rotation size and one report.
void tst_DiagnosticLog::blockedCopy()
{
    QFETCH(int, messageLength);
    const auto message = [messageLength](int i) {
        return QByteArray(messageLength >= 0 ? messageLength : i * 37 % 1100, char('a' + i % 26));
    };
    QVERIFY(QDir().mkdir(copyPath()));
    for (int i = 0; i < 100; ++i) {
        FakePlatform::setLastErrorCode(quint32(i));
        LOG_FAILURE(message(i).constData());
        const qint64 nLog = QFileInfo(logPath()).size();
        QVERIFY2(nLog < RotationSize + MaxReportSize,
                 qPrintable(QStringLiteral("log %1 bytes after report %2").arg(nLog).arg(i)));
    }
    const QByteArray baFull = readAll(logPath());
    QVERIFY2(baFull.size() >= RotationSize, qPrintable(QStringLiteral("log holds %1 bytes").arg(baFull.size())));
    QCOMPARE(kindOf(copyPath()), Directory);
    QCOMPARE(entriesOf(copyPath()), QStringList());
    QList<Report> lstReports;
    QString strWhy;
    QVERIFY2(parseReports(baFull, lstReports, strWhy), qPrintable(strWhy));
    for (int i = 0; i < lstReports.size(); ++i)
        QCOMPARE(lstReports.at(i).nErrorCode, quint32(i));

    QVERIFY(QDir().rmdir(copyPath()));
    qint64 nLargest = 0;
    for (int i = 100; i < 400; ++i) {
        FakePlatform::setLastErrorCode(quint32(i));
        LOG_FAILURE(message(i).constData());
        const QByteArray baLog = readAll(logPath());
        const QByteArray baCopy = readAll(copyPath());
        if (i == 100)
            QCOMPARE(baCopy, baFull);
        QVERIFY2(baLog.size() < RotationSize && baCopy.size() < RotationSize + MaxReportSize,
                 qPrintable(QStringLiteral("log %1 and copy %2 bytes after report %3")
                                .arg(baLog.size()).arg(baCopy.size()).arg(i)));
        nLargest = qMax(nLargest, qint64(baLog.size() + baCopy.size()));
        // The report is the last of the log, or of the copy if it rotated.
        lstReports.clear();
        QVERIFY2(parseReports(baLog.isEmpty() ? baCopy : baLog, lstReports, strWhy), qPrintable(strWhy));
        QVERIFY2(!lstReports.isEmpty() && lstReports.last().nErrorCode == quint32(i),
                 qPrintable(QStringLiteral("report %1 is missing").arg(i)));
    }
    qDebug("log stopped at %d bytes while the copy's place was taken; largest disk use of log and copy "
           "after it was freed: %lld bytes", int(baFull.size()), nLargest);
    QVERIFY(nLargest <= 2 * RotationSize + MaxReportSize);
}

void tst_DiagnosticLog::missingTempFolder()
{
    // Named apart from every other case, to look for it at the root too.
    FakePlatform::setComponentFilePath("/opt/zu/zudiagnostics-missing-folder.so");
    const QString strAtRoot = QDir::rootPath() + QStringLiteral("zudiagnostics-missing-folder.so.1.log");
    if (QFileInfo::exists(strAtRoot))
        QSKIP("a log of that name is already at the root of the file system");
    const QString strMissing = m_strCaseFolder + QStringLiteral("/missing");
    qputenv("TMPDIR", QFile::encodeName(strMissing));

    LOG_FAILURE("report");
    WriteLogLine("line");
    QVERIFY(!QFileInfo::exists(strMissing));
    QVERIFY(!QFileInfo::exists(strAtRoot));
    QCOMPARE(entriesOf(m_strCaseFolder), QStringList() << QStringLiteral("outside") << QStringLiteral("tmp"));
}

void tst_DiagnosticLog::readOnlyTempFolder()
{
    if (::geteuid() == 0)
        QSKIP("running as root, which writes into read-only folders: the case cannot be shown");
    QVERIFY(QFile::setPermissions(tempFolder(), QFile::ReadOwner | QFile::ExeOwner));
    LOG_FAILURE("report");
    WriteLogLine("line");
    QCOMPARE(entriesOf(tempFolder()), QStringList());
}

void tst_DiagnosticLog::plantedObstacle_data()
{
    QTest::addColumn<int>("obstacle");
    QTest::addColumn<bool>("atCopy");

    QTest::newRow("link to a file at the log") << int(LinkToFile) << false;
    QTest::newRow("link to nowhere at the log") << int(LinkToNowhere) << false;
    QTest::newRow("directory at the log") << int(PlantedDirectory) << false;
    QTest::newRow("second name of a file at the log") << int(SecondName) << false;
    QTest::newRow("FIFO at the log") << int(PlantedFifo) << false;
    QTest::newRow("FIFO with a reader at the log") << int(ReadFifo) << false;
    QTest::newRow("another user's file at the log") << int(OtherUsersFile) << false;
    QTest::newRow("link to a file at the copy") << int(LinkToFile) << true;
    QTest::newRow("link to nowhere at the copy") << int(LinkToNowhere) << true;
    QTest::newRow("directory at the copy") << int(PlantedDirectory) << true;
    QTest::newRow("second name of a file at the copy") << int(SecondName) << true;
}

// Someone else's files in the shared temporary folder: a link, a second
// name (hard link), a directory or a FIFO planted at the log's or the
// copy's path is never written through, and what it leads to stays as it
// was.
void tst_DiagnosticLog::plantedObstacle()
{
    QFETCH(int, obstacle);
    QFETCH(bool, atCopy);
    const QString strPath = atCopy ? copyPath() : logPath();
    const QByteArray baPath = QFile::encodeName(strPath);
    const QString strTarget = m_strCaseFolder + QStringLiteral("/outside/target");
    const QByteArray baTarget("target content\n");
    int nReader = -1;

    switch (obstacle) {
    case LinkToFile:
        QVERIFY(writeAll(strTarget, baTarget));
        QVERIFY(QFile::link(strTarget, strPath));
        break;
    case LinkToNowhere:
        QVERIFY(QFile::link(strTarget, strPath));
        break;
    case PlantedDirectory:
        QVERIFY(QDir().mkdir(strPath));
        break;
    case SecondName:
        QVERIFY(writeAll(strTarget, baTarget));
        QCOMPARE(::link(QFile::encodeName(strTarget).constData(), baPath.constData()), 0);
        break;
    case OtherUsersFile:
        if (::geteuid() != 0)
            QSKIP("only root can plant a file that belongs to another user");
        QVERIFY(writeAll(strPath, baTarget));
        QCOMPARE(::chown(baPath.constData(), 65534, 65534), 0);
        QVERIFY(QFile::setPermissions(strPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                      | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
        break;
    case PlantedFifo:
    case ReadFifo:
        QCOMPARE(::mkfifo(baPath.constData(), 0600), 0);
        if (obstacle == ReadFifo) {
            nReader = ::open(baPath.constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(nReader >= 0);
        }
        break;
    }
    const QByteArray baExisting(RotationSize - 30, 'e');
    if (atCopy)
        QVERIFY(writeAll(logPath(), baExisting));

    LOG_FAILURE("report");
    WriteLogLine("line");

    if (nReader >= 0) {
        char szRead[16];
        const ssize_t nRead = ::read(nReader, szRead, sizeof(szRead));
        ::close(nReader);
        QVERIFY2(nRead <= 0, "the FIFO's reader got the report");
    }
    if (obstacle == LinkToFile || obstacle == SecondName)
        QCOMPARE(readAll(strTarget), baTarget);
    else
        QVERIFY(!QFileInfo::exists(strTarget));
    if (obstacle == OtherUsersFile)
        QCOMPARE(readAll(strPath), baTarget);

    if (!atCopy) {
        const Kind kind = obstacle == PlantedDirectory ? Directory
                        : obstacle == SecondName || obstacle == OtherUsersFile ? RegularFile
                        : obstacle == PlantedFifo || obstacle == ReadFifo ? Fifo : SymbolicLink;
        QCOMPARE(kindOf(strPath), kind);
        if (kind == Directory)
            QCOMPARE(entriesOf(strPath), QStringList());
        QCOMPARE(entriesOf(tempFolder()), QStringList() << QString::fromLatin1(LogName));
    } else if (obstacle == PlantedDirectory) {
        // The log cannot become the copy: it is left as it is, full, and
        // the line after the report finds no room.
        QCOMPARE(kindOf(strPath), Directory);
        QCOMPARE(entriesOf(strPath), QStringList());
        QVERIFY(readAll(logPath()).startsWith(baExisting + QByteArray(__FILE__)));
        QVERIFY(readAll(logPath()).endsWith("\nreport\n"));
    } else {
        // The planted entry is replaced by the log, not written through.
        QCOMPARE(kindOf(strPath), RegularFile);
        QVERIFY(readAll(strPath).startsWith(baExisting + QByteArray(__FILE__)));
        QVERIFY(readAll(strPath).endsWith("\nreport\n"));
        QCOMPARE(readAll(logPath()), QByteArray("line\n"));
    }
}

void tst_DiagnosticLog::filesAreOwnerOnly()
{
    // A permissive mask, so that only the writer's own mode counts.
    const mode_t nOldMask = ::umask(0);
    LOG_FAILURE("report");
    struct stat st;
    const bool bLogFound = ::stat(QFile::encodeName(logPath()).constData(), &st) == 0;
    const mode_t nLogMode = st.st_mode & 07777;
    QVERIFY(writeAll(logPath(), QByteArray(RotationSize, 'e')));
    WriteLogLine("rotates");
    const bool bCopyFound = ::stat(QFile::encodeName(copyPath()).constData(), &st) == 0;
    const mode_t nCopyMode = st.st_mode & 07777;
    WriteLogLine("new log");
    const bool bNewLogFound = ::stat(QFile::encodeName(logPath()).constData(), &st) == 0;
    const mode_t nNewLogMode = st.st_mode & 07777;
    ::umask(nOldMask);

    QVERIFY(bLogFound);
    QCOMPARE(int(nLogMode), 0600);
    QVERIFY(bCopyFound);
    QCOMPARE(int(nCopyMode), 0600);
    QVERIFY(bNewLogFound);
    QCOMPARE(int(nNewLogMode), 0600);
}

void tst_DiagnosticLog::heldLock_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<int>("waitMilliseconds");

    QTest::newRow("holder does nothing") << false << ZuLogFile::LockWaitMilliseconds;
    QTest::newRow("holder keeps writing") << true << ZuLogFile::LockWaitLimitMilliseconds;
}

// Another process of the user holds the log's lock and does not let go: a
// report waits for it a bounded time, then is dropped, and the caller goes
// on. One that holds the lock but keeps the log growing looks like writers
// taking turns and is waited for longer, but also only so long. The delay
// is asserted generously: at least the wait (the writer counts only its
// pauses) and well under what a stalled caller would show.
void tst_DiagnosticLog::heldLock()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: starts a child process with QProcess, which qemu-user's refused clone(CLONE_PIDFD) breaks");
#endif
    QFETCH(bool, writing);
    QFETCH(int, waitMilliseconds);
    LOG_FAILURE("before the lock is taken");
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(),
                 QStringList() << QString::fromLatin1(LockHolderArgument) << logPath()
                               << QString::fromLatin1(writing ? "writing" : "idle"));
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    QVERIFY2(holder.waitForReadyRead(60000), "the holder did not take the lock");
    QCOMPARE(holder.read(1), QByteArray("l"));

    QElapsedTimer delay;
    delay.start();
    LOG_FAILURE("while the lock is held");
    const qint64 nReport = delay.restart();
    WriteLogLine("line while the lock is held");
    const qint64 nLine = delay.elapsed();
    qInfo("lock held by a process that %s: report delayed %lld ms, line %lld ms",
          writing ? "keeps writing" : "does nothing", nReport, nLine);
    const QByteArray baHeld = readAll(logPath());

    holder.closeWriteChannel();
    QVERIFY2(holder.waitForFinished(60000), "the holder did not finish");
    QCOMPARE(holder.exitCode(), 0);
    LOG_FAILURE("after the lock is free");

    QVERIFY2(nReport >= waitMilliseconds && nReport < 2 * waitMilliseconds + 1000,
             qPrintable(QStringLiteral("the report took %1 ms").arg(nReport)));
    QVERIFY2(nLine >= waitMilliseconds && nLine < 2 * waitMilliseconds + 1000,
             qPrintable(QStringLiteral("the line took %1 ms").arg(nLine)));
    QVERIFY(!baHeld.contains("while the lock is held"));
    const QByteArray baLog = readAll(logPath());
    QVERIFY(baLog.startsWith(baHeld));
    QVERIFY(baLog.endsWith("\nafter the lock is free\n"));
}

void tst_DiagnosticLog::rotatedUnderTheWriter_data()
{
    QTest::addColumn<int>("rotations");
    QTest::newRow("log still in place") << 0;
    QTest::newRow("log became the copy") << 1;
    QTest::newRow("log became the copy and was replaced") << 2;
}

// A writer opens the log and, before it has looked at what it opened, other
// reports rotate the log once or twice: the file it holds is then the copy,
// or has no name at all. Its report must go to the log that is current when
// it writes, not into the copy and not be dropped.
void tst_DiagnosticLog::rotatedUnderTheWriter()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: starts a child process with QProcess, which qemu-user's refused clone(CLONE_PIDFD) breaks");
#endif
    QFETCH(int, rotations);
    LOG_FAILURE("before the paused writer");
    const ino_t nOpened = inodeOf(logPath());
    QVERIFY(nOpened != 0);

    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(),
                 QStringList() << QString::fromLatin1(PausedWriterArgument) << QString::fromLatin1(ComponentPath));
    QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
    // The writer has the log open once it says so.
    QVERIFY2(writer.waitForReadyRead(60000), "the writer did not reach its pause");
    QCOMPARE(writer.read(1), QByteArray("o"));
    QCOMPARE(inodeOf(logPath()), nOpened);

    for (int i = 0; i < rotations; ++i)
        QVERIFY(rotateOnce(logPath()));
    if (rotations == 1)
        QCOMPARE(inodeOf(copyPath()), nOpened);
    if (rotations == 2) {
        // No name in the folder is left for the file the writer holds.
        for (const QString &strName : entriesOf(tempFolder()))
            QVERIFY(inodeOf(tempFolder() + QLatin1Char('/') + strName) != nOpened);
    }

    writer.write("g");
    writer.closeWriteChannel();
    QVERIFY2(writer.waitForFinished(60000), "the writer did not finish");
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);

    QList<Report> lstInCopy;
    QList<Report> lstInLog;
    QString strWhy;
    QVERIFY2(parseReports(readAll(copyPath()), lstInCopy, strWhy), qPrintable(strWhy));
    QVERIFY2(parseReports(readAll(logPath()), lstInLog, strWhy), qPrintable(strWhy));
    for (const Report &report : lstInCopy)
        QVERIFY2(report.baMessage != PausedWriterMessage, "the report went into the copy");
    QVERIFY2(!lstInLog.isEmpty() && lstInLog.last().baMessage == PausedWriterMessage,
             "the paused writer's report is not the last of the log");
    QCOMPARE(lstInLog.last().nErrorCode, quint32(0xc0de));
    int nFound = 0;
    for (const Report &report : lstInLog)
        nFound += report.baMessage == PausedWriterMessage ? 1 : 0;
    QCOMPARE(nFound, 1);
}

void tst_DiagnosticLog::manyWriters_data()
{
    QTest::addColumn<int>("writers");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<int>("reports");

    // Few processors for many writers is where a writer is most often
    // stopped between its open and its lock while others rotate the log.
    QTest::newRow("16 writers on two processors") << 16 << true << 2000;
    QTest::newRow("64 writers") << 64 << false << 250;
}

// Many processes write one log at once, so that it rotates every few
// reports. The shim keeps every generation of the log under a second name,
// so that every report any writer wrote can be found: each generation and
// the log hold whole reports only, each generation was a full log when it
// was rotated, and every writer's reports are all there, once and in order.
// A report may only be missing from a call that waited the whole bounded
// time for the lock; the test tells such a report apart from a lost one,
// and fails on either. ZU_LOG_WRITER_REPORTS sets the reports per writer;
// many-writers.sh runs the case again and again on two processors.
void tst_DiagnosticLog::manyWriters()
{
#ifdef ZU_TEST_UNDER_QEMU_USER
    QSKIP("under qemu-user: starts a child process with QProcess, which qemu-user's refused clone(CLONE_PIDFD) breaks");
#endif
    QFETCH(int, writers);
    QFETCH(bool, pinned);
    QFETCH(int, reports);
    const QByteArray baReports = qgetenv(WriterReportsVariable);
    if (!baReports.isEmpty())
        reports = qBound(1, baReports.toInt(), 0xffff);

    const QString strMeeting = m_strCaseFolder + QStringLiteral("/outside");
    const QString strKept = m_strCaseFolder + QStringLiteral("/kept");
    QVERIFY(QDir().mkpath(strKept));
    std::vector<std::unique_ptr<QProcess> > vecWriters;
    for (int i = 0; i < writers; ++i) {
        std::unique_ptr<QProcess> pWriter(new QProcess);
        pWriter->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pWriter->start(QCoreApplication::applicationFilePath(),
                       QStringList() << QString::fromLatin1(WriterArgument) << QString::number(i)
                                     << QString::number(reports) << QString::fromLatin1(ComponentPath)
                                     << strMeeting << strKept << QString::number(pinned ? 1 : 0));
        QVERIFY2(pWriter->waitForStarted(), qPrintable(pWriter->errorString()));
        vecWriters.push_back(std::move(pWriter));
    }
    QElapsedTimer running;
    running.start();
    QVERIFY(writeAll(strMeeting + QStringLiteral("/start"), QByteArray()));

    // Per writer, the calls that waited long enough to give up on the lock.
    QVector<QSet<int> > vecSlow(writers);
    qint64 nLongest = 0;
    for (int i = 0; i < writers; ++i) {
        QProcess &writer = *vecWriters[std::size_t(i)];
        QVERIFY2(writer.waitForFinished(300000), "a writer did not finish in five minutes");
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        for (const QByteArray &baLine : writer.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> lstWords = baLine.split(' ');
            if (lstWords.size() == 3 && lstWords.at(0) == "slow")
                vecSlow[i].insert(lstWords.at(1).toInt());
            else if (lstWords.size() == 2 && lstWords.at(0) == "longest")
                nLongest = qMax(nLongest, lstWords.at(1).toLongLong());
        }
    }
    const qint64 nMilliseconds = running.elapsed();

    WriterAccount acc;
    acc.vecSeen.resize(writers);
    const QStringList lstGenerations = entriesOf(strKept);
    for (const QString &strGeneration : lstGenerations) {
        const QByteArray baGeneration = readAll(strKept + QLatin1Char('/') + strGeneration);
        QVERIFY2(baGeneration.size() >= RotationSize && baGeneration.size() < RotationSize + MaxReportSize,
                 qPrintable(QStringLiteral("generation %1 holds %2 bytes").arg(strGeneration).arg(baGeneration.size())));
        QVERIFY2(account(baGeneration, writers, reports, acc),
                 qPrintable(QStringLiteral("generation %1: %2").arg(strGeneration, acc.strWhy)));
    }
    // The copy is the latest generation, kept already.
    QVERIFY(!lstGenerations.isEmpty());
    QCOMPARE(readAll(copyPath()), readAll(strKept + QLatin1Char('/') + lstGenerations.last()));
    const QByteArray baLog = readAll(logPath());
    QVERIFY2(baLog.size() < RotationSize, qPrintable(QStringLiteral("the log holds %1 bytes").arg(baLog.size())));
    QVERIFY2(account(baLog, writers, reports, acc), qPrintable(QStringLiteral("the log: ") + acc.strWhy));

    int nLost = 0;
    int nGaveUp = 0;
    QString strDisorder;
    QString strFirstLost;
    for (int w = 0; w < writers; ++w) {
        const QVector<int> &vecSeen = acc.vecSeen.at(w);
        for (int i = 1; i < vecSeen.size() && strDisorder.isEmpty(); ++i) {
            if (vecSeen.at(i) <= vecSeen.at(i - 1))
                strDisorder = QStringLiteral("writer %1: report %2 after %3").arg(w).arg(vecSeen.at(i)).arg(vecSeen.at(i - 1));
        }
        const QSet<int> setSeen(vecSeen.constBegin(), vecSeen.constEnd());
        for (int n = 0; n < reports; ++n) {
            if (setSeen.contains(n))
                continue;
            if (vecSlow.at(w).contains(n)) {
                ++nGaveUp;
            } else {
                ++nLost;
                if (strFirstLost.isEmpty())
                    strFirstLost = QStringLiteral(", the first: writer %1, report %2").arg(w).arg(n);
            }
        }
    }
    int nSlow = 0;
    for (const QSet<int> &setSlow : vecSlow)
        nSlow += setSlow.size();
    qInfo("%d writers%s, %d reports: %lld ms, %d generations, longest call %.1f ms, %d calls of %d ms or more; "
          "%d reports lost, %d dropped after the bounded wait for the lock",
          writers, pinned ? " on two processors" : "", writers * reports, nMilliseconds,
          int(lstGenerations.size()), double(nLongest) / 1000.0, nSlow, ZuLogFile::LockWaitMilliseconds,
          nLost, nGaveUp);
    QVERIFY2(strDisorder.isEmpty(), qPrintable(strDisorder));
    QVERIFY2(nLost == 0, qPrintable(QStringLiteral("%1 reports lost%2").arg(nLost).arg(strFirstLost)));
    // Giving up after the bounded wait is allowed: how often it happens
    // depends on how the processes are scheduled, and a loaded machine can
    // hold a writer that has the lock off its processor past the wait (a
    // sanitizer build at a load of 26 dropped 4 in a hundred). A lock that
    // is kept, or a wait that does not wait, drops most reports; the bound
    // of one in four leaves the scheduling its room and still catches them
    // (the figure above is the measure). Under ThreadSanitizer every writer
    // runs several times slower and holds the lock that much longer, so
    // there the fraction is not checked (the other builds check it); lost
    // and disordered reports still fail.
    if (BuiltWithThreadSanitizer)
        return;
    QVERIFY2(nGaveUp * 4 <= writers * reports,
             qPrintable(QStringLiteral("%1 of %2 reports dropped after the bounded wait for the lock")
                            .arg(nGaveUp).arg(writers * reports)));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList lstArguments = app.arguments().mid(1);
    if (!lstArguments.isEmpty() && lstArguments.first() == QLatin1String(WriterArgument))
        return runWriter(lstArguments);
    if (!lstArguments.isEmpty() && lstArguments.first() == QLatin1String(PausedWriterArgument))
        return runPausedWriter(lstArguments);
    if (!lstArguments.isEmpty() && lstArguments.first() == QLatin1String(LockHolderArgument))
        return runLockHolder(lstArguments);
    tst_DiagnosticLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diagnosticlog.moc"
