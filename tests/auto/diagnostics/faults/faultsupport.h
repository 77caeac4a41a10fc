#ifndef FAULTSUPPORT_H
#define FAULTSUPPORT_H

// What the fault tests share: the diagnostic log of the fake component,
// folder listings, the check that a log holds whole reports only, and
// child processes (for a changed user or a mount namespace of their own).

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cerrno>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace FaultTest {

// The fake platform's component (/tmp/fakecomponent/libzucpuinfo.so).
inline QString logName() { return QStringLiteral("libzucpuinfo.so.1.log"); }
inline QString copyName() { return QStringLiteral("libzucpuinfo.so.2.log"); }

const int RotationSize = 8192;
// The longest report: two lines of 1023 bytes, each with its line feed.
const int MaxReportSize = 2 * 1024;

inline QByteArray readAll(const QString &strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline QStringList entriesOf(const QString &strFolder)
{
    QStringList lst = QDir(strFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                | QDir::NoDotAndDotDot);
    lst.sort();
    return lst;
}

// Whether every entry of the folder is the log or its copy.
inline bool onlyLogFiles(const QString &strFolder, QString &strWhy)
{
    for (const QString &strName : entriesOf(strFolder)) {
        if (strName != logName() && strName != copyName()) {
            strWhy = QStringLiteral("%1 holds %2").arg(strFolder, strName);
            return false;
        }
    }
    return true;
}

struct Report
{
    QByteArray baHeader;
    QByteArray baMessage;
};

// Splits a log into its reports; false (with a reason) when a line is not
// whole, a header is malformed or a report lacks its message line.
inline bool parseReports(const QByteArray &baLog, QList<Report> &lstReports, QString &strWhy)
{
    static const QRegularExpression header(QStringLiteral(
        "^.+\\(\\d+\\): in .+ : \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d [0-9a-f]{8}$"));
    if (!baLog.isEmpty() && !baLog.endsWith('\n')) {
        strWhy = QStringLiteral("the last line is not whole: ") + QString::fromLatin1(baLog.right(60));
        return false;
    }
    QList<QByteArray> lstLines = baLog.split('\n');
    lstLines.removeLast();
    for (int i = 0; i < lstLines.size(); i += 2) {
        if (!header.match(QString::fromLatin1(lstLines.at(i))).hasMatch()) {
            strWhy = QStringLiteral("line %1 is no header: %2").arg(i).arg(QString::fromLatin1(lstLines.at(i).left(100)));
            return false;
        }
        if (i + 1 >= lstLines.size()) {
            strWhy = QStringLiteral("the last report has no message line");
            return false;
        }
        Report report;
        report.baHeader = lstLines.at(i);
        report.baMessage = lstLines.at(i + 1);
        lstReports.append(report);
    }
    return true;
}

// Checks that the temporary folder holds nothing but the log and its copy,
// both within their bounds and made of whole reports.
inline bool logIsSound(const QString &strFolder, QString &strWhy, QList<Report> *pReports = 0)
{
    if (!onlyLogFiles(strFolder, strWhy))
        return false;
    const QByteArray baLog = readAll(strFolder + QLatin1Char('/') + logName());
    const QByteArray baCopy = readAll(strFolder + QLatin1Char('/') + copyName());
    if (baLog.size() >= RotationSize) {
        strWhy = QStringLiteral("the log holds %1 bytes").arg(baLog.size());
        return false;
    }
    if (baCopy.size() >= RotationSize + MaxReportSize) {
        strWhy = QStringLiteral("the copy holds %1 bytes").arg(baCopy.size());
        return false;
    }
    QList<Report> lstReports;
    if (!parseReports(baCopy, lstReports, strWhy) || !parseReports(baLog, lstReports, strWhy))
        return false;
    if (pReports)
        *pReports = lstReports;
    return true;
}

// Runs this executable again with the arguments, waits for it and returns
// its exit code (-1 if it could not be started or did not end normally).
// Its standard error is the test's.
inline int runChild(const QStringList &lstArguments)
{
    std::vector<std::string> vecArguments;
    vecArguments.push_back("/proc/self/exe");
    for (const QString &str : lstArguments)
        vecArguments.push_back(str.toStdString());
    std::vector<char *> vecArgv;
    for (std::string &str : vecArguments)
        vecArgv.push_back(&str[0]);
    vecArgv.push_back(0);

    const pid_t nChild = ::fork();
    if (nChild < 0)
        return -1;
    if (nChild == 0) {
        ::execv("/proc/self/exe", &vecArgv[0]);
        ::_exit(127);
    }
    int nStatus = 0;
    while (::waitpid(nChild, &nStatus, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

} // namespace FaultTest

#endif // FAULTSUPPORT_H
