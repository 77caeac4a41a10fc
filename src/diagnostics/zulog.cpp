#include "zulog.h"

#include "zulogfile.h"
#include "zuplatform.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// One line of the log: at most LineBufferSize - 1 bytes, then "\n".
const int LineBufferSize = 1024;

// Size at which the log becomes the copy and a new log begins.
const std::size_t RotationSize = 8192;

// Formats into szLine (LineBufferSize bytes) and returns the length kept,
// or -1 when the format cannot be applied.
int formatInto(char *szLine, const char *pszFormat, va_list args)
{
    szLine[0] = '\0';
    if (qvsnprintf(szLine, LineBufferSize, pszFormat, args) < 0)
        return -1;
    szLine[LineBufferSize - 1] = '\0';
    return int(std::strlen(szLine));
}

void appendLine(QByteArray &baText, const char *pszLine, int nLength)
{
    baText.append(pszLine, qMin(nLength, LineBufferSize - 1));
    baText.append('\n');
}

QByteArray formatLine(const char *pszFormat, ...)
{
    char szLine[LineBufferSize];
    va_list args;
    va_start(args, pszFormat);
    const int nLength = formatInto(szLine, pszFormat, args);
    va_end(args);
    QByteArray baLine;
    if (nLength >= 0)
        appendLine(baLine, szLine, nLength);
    return baLine;
}

// The log's path and its copy's, as UTF-8; false when the component's own
// file name or the temporary folder is unknown.
bool findLogPaths(std::string &strLogPath, std::string &strCopyPath)
{
    QString strModule;
    GetModuleFilePath(strModule);
    const int nSeparator = int(strModule.lastIndexOf(QLatin1Char(ZuPlatform::pathSeparator())));
    // No folder before the name, or no name after the folder.
    if (nSeparator <= 0 || nSeparator == int(strModule.size()) - 1)
        return false;
    // A name that holds a folder separator ('/' where the system's own is
    // '\\') or a NUL would put the log somewhere else than the temporary
    // folder, or under another name.
    const QString strName = strModule.mid(nSeparator + 1);
    if (strName.contains(QLatin1Char('/')) || strName.contains(QChar(ushort(0))))
        return false;
    const QString strTempPath = QDir::tempPath();
    // Qt 6 reports a missing temporary folder as an empty path, which
    // would put the log at the root of the file system.
    if (strTempPath.isEmpty())
        return false;
    const QString strLog = strTempPath + QDir::separator() + strName + QLatin1String(".1.log");
    QString strCopy = strLog;
    strCopy[int(strCopy.lastIndexOf(QLatin1Char('1')))] = QLatin1Char('2');
    strLogPath = strLog.toUtf8().constData();
    strCopyPath = strCopy.toUtf8().constData();
    return true;
}

void appendToLog(const QByteArray &baText)
{
    std::string strLogPath;
    std::string strCopyPath;
    if (baText.isEmpty() || !findLogPaths(strLogPath, strCopyPath))
        return;
    ZuLogFile::append(strLogPath, strCopyPath, baText.constData(), std::size_t(baText.size()),
                      RotationSize);
}

void writeLineV(const char *pszFormat, va_list args)
{
    if (!pszFormat)
        return;
    char szLine[LineBufferSize];
    const int nLength = formatInto(szLine, pszFormat, args);
    if (nLength < 0)
        return;
    QByteArray baLine;
    appendLine(baLine, szLine, nLength);
    appendToLog(baLine);
}

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool startsWith(const QByteArray &baText, int nAt, const char *pszPrefix)
{
    const int nLength = int(std::strlen(pszPrefix));
    return nAt + nLength <= int(baText.size()) && std::memcmp(baText.constData() + nAt, pszPrefix, nLength) == 0;
}

// Whether the word "operator" (not a longer name) begins at nAt.
bool isOperatorKeyword(const QByteArray &baText, int nAt)
{
    if (!startsWith(baText, nAt, "operator"))
        return false;
    if (nAt > 0 && isIdentifierChar(baText.at(nAt - 1)))
        return false;
    const int nAfter = nAt + 8;
    return nAfter >= int(baText.size()) || !isIdentifierChar(baText.at(nAfter));
}

// A name found before a space may carry the '*' or '&' of its return type
// ("const char *Foo::name()").
QByteArray withoutDeclaratorMarks(const QByteArray &baName)
{
    int nStart = 0;
    while (nStart < int(baName.size()) && (baName.at(nStart) == '*' || baName.at(nStart) == '&'))
        ++nStart;
    return baName.mid(nStart);
}

} // namespace

namespace ZuDiagnostics {

ErrorStateKeeper::ErrorStateKeeper()
{
    const ZuLogFile::ErrorState state = ZuLogFile::currentErrorState();
    m_nErrno = state.nErrno;
    m_nSystemError = state.nSystemError;
}

ErrorStateKeeper::~ErrorStateKeeper()
{
    ZuLogFile::ErrorState state;
    state.nErrno = m_nErrno;
    state.nSystemError = m_nSystemError;
    ZuLogFile::restoreErrorState(state);
}

unsigned long lastErrorCode()
{
    return ZuPlatform::lastErrorCode();
}

QByteArray qualifiedFunctionName(const char *pszPrettyFunction)
{
    if (!pszPrettyFunction)
        return QByteArray();
    const QByteArray baText(pszPrettyFunction);
    const int nSize = int(baText.size());
    // The name is the last word before the first parameter list that is
    // not inside template arguments or brackets; words before it are the
    // return type and specifiers such as "static" or "virtual".
    int nNameStart = 0;
    int nDepth = 0;
    for (int i = 0; i < nSize; ++i) {
        const char c = baText.at(i);
        if (nDepth == 0) {
            if (isOperatorKeyword(baText, i)) {
                // The operator's symbol may hold '(' or '<' ("operator()",
                // "operator<<"), or be a type ("operator bool").
                int nSymbol = i + 8;
                while (nSymbol < nSize && baText.at(nSymbol) == ' ')
                    ++nSymbol;
                int nEnd = nSymbol;
                if (startsWith(baText, nSymbol, "()"))
                    nEnd += 2;
                while (nEnd < nSize && baText.at(nEnd) != '(')
                    ++nEnd;
                const QByteArray baSymbol = baText.mid(nSymbol, nEnd - nSymbol).trimmed();
                QByteArray baName = withoutDeclaratorMarks(baText.mid(nNameStart, i + 8 - nNameStart));
                if (!baSymbol.isEmpty() && isIdentifierChar(baSymbol.at(0)))
                    baName += ' ';
                return baName + baSymbol;
            }
            if (c == ' ') {
                nNameStart = i + 1;
                continue;
            }
            if (c == '(') {
                // Clang's "(anonymous namespace)" is part of the name.
                if (startsWith(baText, i, "(anonymous ")) {
                    ++nDepth;
                    continue;
                }
                return withoutDeclaratorMarks(baText.mid(nNameStart, i - nNameStart));
            }
        }
        if (c == '<' || c == '(' || c == '[' || c == '{')
            ++nDepth;
        else if ((c == '>' || c == ')' || c == ']' || c == '}') && nDepth > 0)
            --nDepth;
    }
    // No parameter list: the text is the name already (__FUNCTION__).
    return withoutDeclaratorMarks(baText.mid(nNameStart).trimmed());
}

QByteArray formatReport(const char *pszFile, int nLine, const char *pszPrettyFunction,
                        const QDateTime &dateTime, unsigned long nErrorCode,
                        const char *pszMessage)
{
    // The C locale keeps the digits ASCII whatever the user's locale.
    const QByteArray baTime =
        QLocale::c().toString(dateTime, QLatin1String("yyyy/MM/dd hh:mm:ss")).toLocal8Bit();
    QByteArray baReport = formatLine("%s(%d): in %s : %s %08x", pszFile ? pszFile : "", nLine,
                                     qualifiedFunctionName(pszPrettyFunction).constData(),
                                     baTime.constData(), unsigned(nErrorCode));
    const char *pszText = pszMessage ? pszMessage : "";
    appendLine(baReport, pszText, int(std::strlen(pszText)));
    return baReport;
}

void reportFailure(unsigned long nErrorCode, const char *pszFile, int nLine,
                   const char *pszPrettyFunction, const char *pszMessage)
{
    const ZuDiagnostics::ErrorStateKeeper keeper;
    try {
        // Both lines in one append, so that no other writer's line can
        // come between them and a rotation cannot part them.
        appendToLog(formatReport(pszFile, nLine, pszPrettyFunction,
                                 QDateTime::currentDateTime(), nErrorCode, pszMessage));
    } catch (...) {
    }
}

void reportFailure(unsigned long nErrorCode, const char *pszFile, int nLine,
                   const char *pszPrettyFunction, const QString &strMessage)
{
    const ZuDiagnostics::ErrorStateKeeper keeper;
    try {
        const QByteArray baMessage = strMessage.toLocal8Bit();
        reportFailure(nErrorCode, pszFile, nLine, pszPrettyFunction, baMessage.constData());
    } catch (...) {
    }
}

void writeFormattedLine(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    try {
        writeLineV(pszFormat, args);
    } catch (...) {
    }
    va_end(args);
}

} // namespace ZuDiagnostics

void WriteLogLine(const char *pszFormat, ...)
{
    const ZuDiagnostics::ErrorStateKeeper keeper;
    va_list args;
    va_start(args, pszFormat);
    try {
        writeLineV(pszFormat, args);
    } catch (...) {
    }
    va_end(args);
}

void GetModuleFilePath(QString &strPath)
{
    const std::string strComponent = ZuPlatform::componentFilePath();
    if (!strComponent.empty())
        strPath = QString::fromUtf8(strComponent.data(), int(strComponent.size()));
}
