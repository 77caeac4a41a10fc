// Fuzz target of the diagnostic log writer: failure reports and formatted
// lines with any message bytes, format widths and precisions, and any
// component path, with either path separator.
//
// Input, line by line (a line feed ends each line):
//   line 1   the separator ('\' for a backslash, any other first byte for
//            '/'), then the component's path
//   Lmsg     LOG_FAILURE with the message bytes (a byte 0x01 stands for a
//            line feed); the message is no format
//   Qmsg     the same through the QString form of the message
//   Wtmpl    WriteLogLine with the format made from the template
//   Vtmpl    the same through the QString form of WriteLogLine
//   Ehex     the last error code of the following reports (errno before
//            each report or line is made from it as well)
//   Rn       the previous operation n times more (at most 50)
// A template is text with conversions %[flags][width][.precision][h|hh]c,
// c one of d i u x X o c s f F e E g G a A p %; width and precision are at
// most four digits or '*'. The values follow the conversion in braces,
// "*" values first: %*.*f{12}{3}{2.5}. A '%' that starts no such
// conversion is written as text, and conversions beyond three values are
// too, so that no call passes values that do not match its format.
//
// After every operation: errno is what it was before the call; the
// temporary folder, a private folder nested three deep, holds nothing but
// the log and its copy (regular files of the component's name, mode 0600),
// the folders around it nothing new; the log is below 8192 bytes and the
// copy below 8192 plus one report; and the
// operation appended exactly its text to the log, or the log became the
// copy with that text at its end, or (a path without a file name, a format
// the C library refuses) nothing changed.

#include "fakeplatform.h"
#include "zulog.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <climits>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__clang__)
#  pragma clang diagnostic ignored "-Wformat-nonliteral"
#  pragma clang diagnostic ignored "-Wformat-security"
#endif

namespace {

const std::size_t RotationSize = 8192;
const std::size_t MaxReportSize = 2 * 1024;
const int MaxValues = 3;
const int MaxOperations = 100;
const int MaxRepeat = 50;

std::string s_strRoot;   // made by this process; holds outer/inner/tmp
std::string s_strTemp;   // TMPDIR
int s_nCallerErrno = 1;  // errno before each report or line (from the E line)

[[noreturn]] void fail(const std::string &strWhat)
{
    std::fprintf(stderr, "fuzz_logwriter: %s\n", strWhat.c_str());
    std::abort();
}

// ---- the folders

std::vector<std::string> entriesOf(const std::string &strFolder)
{
    std::vector<std::string> vec;
    DIR *pDir = ::opendir(strFolder.c_str());
    if (!pDir)
        fail("cannot list " + strFolder);
    while (const dirent *pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..")
            vec.push_back(strName);
    }
    ::closedir(pDir);
    return vec;
}

// Every report and line leaves errno as the caller had it.
void expectCallerErrno(const char *pszWhat)
{
    const int nErrno = errno;
    if (nErrno != s_nCallerErrno)
        fail(std::string(pszWhat) + " changed errno from " + std::to_string(s_nCallerErrno) + " to "
             + std::to_string(nErrno));
}

void expectOnly(const std::string &strFolder, const std::string &strName)
{
    const std::vector<std::string> vec = entriesOf(strFolder);
    if (vec.size() != 1 || vec[0] != strName)
        fail("something was written next to the temporary folder, in " + strFolder);
}

bool readFile(const std::string &strPath, std::string &strContent)
{
    strContent.clear();
    FILE *pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile)
        return false;
    char acBuffer[4096];
    std::size_t n;
    while ((n = std::fread(acBuffer, 1, sizeof(acBuffer), pFile)) > 0)
        strContent.append(acBuffer, n);
    std::fclose(pFile);
    return true;
}

void clearTemp()
{
    for (const std::string &strName : entriesOf(s_strTemp)) {
        const std::string strPath = s_strTemp + "/" + strName;
        if (::unlink(strPath.c_str()) != 0 && ::rmdir(strPath.c_str()) != 0)
            fail("cannot remove " + strPath);
    }
}

// ---- the files the writer may make

struct LogFiles
{
    bool bNamed;          // the path has a file name the writer can use
    std::string strLog;   // full paths
    std::string strCopy;
    std::string strLogName;
    std::string strCopyName;
};

LogFiles logFilesFor(const std::string &strPath, char cSeparator)
{
    LogFiles files;
    const std::size_t nSeparator = strPath.rfind(cSeparator);
    files.bNamed = nSeparator != std::string::npos && nSeparator > 0 && nSeparator + 1 < strPath.size();
    if (!files.bNamed)
        return files;
    // The name as the toolkit reads it (malformed UTF-8 replaced).
    const std::string strRaw = strPath.substr(nSeparator + 1);
    const QByteArray baName = QString::fromUtf8(strRaw.data(), int(strRaw.size())).toUtf8();
    const std::string strName(baName.constData(), std::size_t(baName.size()));
    // A name that names a folder too, or holds a NUL, is no file name.
    if (strName.find('/') != std::string::npos || strName.find('\0') != std::string::npos) {
        files.bNamed = false;
        return files;
    }
    files.strLogName = strName + ".1.log";
    files.strCopyName = strName + ".2.log";
    // No file system here takes a longer name: the writer cannot open it.
    if (files.strLogName.size() > NAME_MAX) {
        files.bNamed = false;
        return files;
    }
    files.strLog = s_strTemp + "/" + files.strLogName;
    files.strCopy = s_strTemp + "/" + files.strCopyName;
    return files;
}

struct Snapshot
{
    bool bLog;
    bool bCopy;
    std::string strLog;
    std::string strCopy;
};

Snapshot snapshot(const LogFiles &files)
{
    Snapshot s;
    s.bLog = files.bNamed && readFile(files.strLog, s.strLog);
    s.bCopy = files.bNamed && readFile(files.strCopy, s.strCopy);
    return s;
}

void checkFile(const std::string &strPath)
{
    struct stat st;
    if (::lstat(strPath.c_str(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode) || (st.st_mode & 07777) != 0600)
        fail(strPath + " is not a regular file of mode 0600");
}

void checkFolder(const LogFiles &files)
{
    expectOnly(s_strRoot, "outer");
    expectOnly(s_strRoot + "/outer", "inner");
    expectOnly(s_strRoot + "/outer/inner", "tmp");
    for (const std::string &strName : entriesOf(s_strTemp)) {
        if (!files.bNamed || (strName != files.strLogName && strName != files.strCopyName))
            fail("a file other than the log's two: " + strName);
    }
    if (files.bNamed) {
        checkFile(files.strLog);
        checkFile(files.strCopy);
    }
}

// The files after one operation that was to append strAppended (empty:
// nothing). nTimeAt, when given, is where the 19 characters of a report's
// time stand in strAppended; they are not compared.
void checkAppend(const LogFiles &files, const Snapshot &before, const std::string &strAppended,
                 std::size_t nTimeAt = std::string::npos)
{
    checkFolder(files);
    const Snapshot after = snapshot(files);
    if (after.bLog && after.strLog.size() >= RotationSize)
        fail("the log holds " + std::to_string(after.strLog.size()) + " bytes");
    if (after.bCopy && after.strCopy.size() >= RotationSize + MaxReportSize)
        fail("the copy holds " + std::to_string(after.strCopy.size()) + " bytes");
    if (strAppended.empty()) {
        if (after.bLog != before.bLog || after.strLog != before.strLog || after.bCopy != before.bCopy
            || after.strCopy != before.strCopy)
            fail("an operation that writes nothing changed the files");
        return;
    }
    if (!files.bNamed)
        fail("a line expected without a log");

    const std::string strExpected = before.strLog + strAppended;
    const bool bRotated = strExpected.size() >= RotationSize;
    const std::string &strGot = bRotated ? after.strCopy : after.strLog;
    if (bRotated && (after.bLog || !after.bCopy))
        fail("the log did not become the copy");
    if (!bRotated && !after.bLog)
        fail("no log after a line was written");
    if (!bRotated && (after.bCopy != before.bCopy || after.strCopy != before.strCopy))
        fail("the copy changed without a rotation");
    bool bSame = strGot.size() == strExpected.size();
    for (std::size_t i = 0; bSame && i < strGot.size(); ++i) {
        const std::size_t nInAppend = i - before.strLog.size();
        const bool bTime = i >= before.strLog.size() && nTimeAt != std::string::npos
                           && nInAppend >= nTimeAt && nInAppend < nTimeAt + 19;
        if (!bTime && strGot[i] != strExpected[i])
            bSame = false;
    }
    if (!bSame)
        fail("the file does not hold what was written: expected ...\"" + strAppended.substr(0, 200)
             + "\", got ...\""
             + (strGot.size() > before.strLog.size() ? strGot.substr(before.strLog.size(), 200) : strGot)
             + "\"");
}

// ---- formats

enum ValueType { IntValue, UnsignedValue, DoubleValue, StringValue, PointerValue };

struct Value
{
    ValueType type;
    long long n;
    double d;
    std::string str;
};

struct Format
{
    std::string strText;
    std::vector<Value> vecValues;
};

// "{text}" at p, moving p past it; the default when there is none.
bool takeBraced(const std::string &strTemplate, std::size_t &p, std::string &strOut)
{
    if (p >= strTemplate.size() || strTemplate[p] != '{')
        return false;
    const std::size_t nClose = strTemplate.find('}', p + 1);
    if (nClose == std::string::npos)
        return false;
    strOut = strTemplate.substr(p + 1, nClose - p - 1);
    p = nClose + 1;
    return true;
}

long long toInteger(const std::string &str)
{
    return std::strtoll(str.c_str(), 0, 0);
}

Value makeValue(ValueType type, const std::string &strText, bool bGiven)
{
    Value value;
    value.type = type;
    value.n = 0;
    value.d = 0.0;
    if (!bGiven)
        return value;
    switch (type) {
    case IntValue:
    case UnsignedValue:
    case PointerValue:
        value.n = toInteger(strText);
        break;
    case DoubleValue:
        value.d = std::strtod(strText.c_str(), 0);
        break;
    case StringValue:
        value.str = strText;
        break;
    }
    return value;
}

Format makeFormat(const std::string &strTemplate)
{
    Format format;
    std::size_t p = 0;
    while (p < strTemplate.size()) {
        const char c = strTemplate[p];
        if (c != '%') {
            format.strText += c;
            ++p;
            continue;
        }
        std::size_t q = p + 1;
        std::string strDirective = "%";
        int nFlags = 0;
        while (q < strTemplate.size() && std::strchr("-+ #0", strTemplate[q]) && strTemplate[q] && nFlags < 5) {
            strDirective += strTemplate[q++];
            ++nFlags;
        }
        int nStars = 0;
        auto takeNumber = [&]() {
            if (q < strTemplate.size() && strTemplate[q] == '*') {
                strDirective += strTemplate[q++];
                ++nStars;
                return;
            }
            for (int nDigits = 0; nDigits < 4 && q < strTemplate.size()
                                  && strTemplate[q] >= '0' && strTemplate[q] <= '9'; ++nDigits)
                strDirective += strTemplate[q++];
        };
        takeNumber();
        if (q < strTemplate.size() && strTemplate[q] == '.') {
            strDirective += strTemplate[q++];
            takeNumber();
        }
        std::string strLength;
        if (q < strTemplate.size() && strTemplate[q] == 'h') {
            strLength += strTemplate[q++];
            if (q < strTemplate.size() && strTemplate[q] == 'h')
                strLength += strTemplate[q++];
        }
        const char cConversion = q < strTemplate.size() ? strTemplate[q] : '\0';
        ValueType type = IntValue;
        bool bValid = true;
        bool bTakesValue = true;
        switch (cConversion) {
        case 'd': case 'i': case 'c': type = IntValue; break;
        case 'u': case 'x': case 'X': case 'o': type = UnsignedValue; break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': type = DoubleValue; break;
        case 's': type = StringValue; break;
        case 'p': type = PointerValue; break;
        case '%': bTakesValue = false; break;
        default: bValid = false; break;
        }
        // Length modifiers only with integers; "%%" as it stands.
        if (bValid && !strLength.empty() && type != IntValue && type != UnsignedValue)
            bValid = false;
        if (bValid && cConversion == 'c' && !strLength.empty())
            bValid = false;
        if (bValid && !bTakesValue && strDirective != "%")
            bValid = false;
        const int nNeeded = nStars + (bTakesValue ? 1 : 0);
        if (!bValid || int(format.vecValues.size()) + nNeeded > MaxValues) {
            format.strText += "%%";
            ++p;
            continue;
        }
        ++q;
        format.strText += strDirective + strLength + cConversion;
        std::string strValue;
        for (int i = 0; i < nStars; ++i) {
            const bool bGiven = takeBraced(strTemplate, q, strValue);
            Value value = makeValue(IntValue, strValue, bGiven);
            // Widths of millions cost the C library seconds; they say no
            // more about the writer than these do.
            if (value.n > 99999)
                value.n = 99999;
            if (value.n < -99999)
                value.n = -99999;
            format.vecValues.push_back(value);
        }
        if (bTakesValue) {
            const bool bGiven = takeBraced(strTemplate, q, strValue);
            format.vecValues.push_back(makeValue(type, strValue, bGiven));
        }
        p = q;
    }
    return format;
}

// Calls sink(format, values...) with the values of the format as the
// types its conversions take.
template <typename Sink, typename... Args>
void callWithValues(Sink &sink, const char *pszFormat, const std::vector<Value> &vecValues,
                    std::size_t nNext, Args... args)
{
    if (nNext == vecValues.size()) {
        sink(pszFormat, args...);
        return;
    }
    if constexpr (sizeof...(Args) < MaxValues) {
        const Value &value = vecValues[nNext];
        switch (value.type) {
        case IntValue:
            callWithValues(sink, pszFormat, vecValues, nNext + 1, args..., int(value.n));
            break;
        case UnsignedValue:
            callWithValues(sink, pszFormat, vecValues, nNext + 1, args..., unsigned(value.n));
            break;
        case DoubleValue:
            callWithValues(sink, pszFormat, vecValues, nNext + 1, args..., value.d);
            break;
        case StringValue:
            callWithValues(sink, pszFormat, vecValues, nNext + 1, args..., value.str.c_str());
            break;
        case PointerValue:
            callWithValues(sink, pszFormat, vecValues, nNext + 1, args...,
                           reinterpret_cast<const void *>(uintptr_t(value.n)));
            break;
        }
    }
}

// What the writer is to append for a format: the C library's text, cut at
// 1023 bytes (and at a NUL that a %c put in), then a line feed.
struct ExpectedLine
{
    std::string strLine;
    template <typename... Args>
    void operator()(const char *pszFormat, Args... args)
    {
        char szLine[1024];
        szLine[0] = '\0';
        if (std::snprintf(szLine, sizeof(szLine), pszFormat, args...) < 0)
            return;
        strLine = std::string(szLine) + "\n";
    }
};

struct PlainWriter
{
    template <typename... Args>
    void operator()(const char *pszFormat, Args... args)
    {
        errno = s_nCallerErrno;
        WriteLogLine(pszFormat, args...);
        expectCallerErrno("WriteLogLine");
    }
};

struct QStringWriter
{
    QString strFormat;
    template <typename... Args>
    void operator()(const char *, Args... args)
    {
        errno = s_nCallerErrno;
        WriteLogLine(strFormat, args...);
        expectCallerErrno("WriteLogLine with a QString format");
    }
};

// ---- operations

std::string lineOf(const std::string &strText)
{
    return strText.substr(0, std::min<std::size_t>(strText.size(), 1023)) + "\n";
}

std::string messageBytes(const std::string &strPayload)
{
    std::string str = strPayload;
    for (char &c : str) {
        if (c == '\x01')
            c = '\n';
    }
    return str;
}

void reportAndCheck(const LogFiles &files, const std::string &strPayload, bool bQString,
                    unsigned long nErrorCode)
{
    const Snapshot before = snapshot(files);
    const std::string strMessage = messageBytes(strPayload);
    std::string strText;
    int nLine = 0;
    if (bQString) {
        const QString strQMessage = QString::fromUtf8(strMessage.data(), int(strMessage.size()));
        const QByteArray baLocal = strQMessage.toLocal8Bit();
        strText = std::string(baLocal.constData());
        errno = s_nCallerErrno;
        nLine = __LINE__; LOG_FAILURE(strQMessage);
    } else {
        strText = std::string(strMessage.c_str());
        errno = s_nCallerErrno;
        nLine = __LINE__; LOG_FAILURE(strMessage.c_str());
    }
    expectCallerErrno("LOG_FAILURE");
    if (!files.bNamed) {
        checkAppend(files, before, std::string());
        return;
    }
    char szCode[16];
    std::snprintf(szCode, sizeof(szCode), "%08lx", nErrorCode & 0xffffffffUL);
    const std::string strHeaderStart = std::string(__FILE__) + "(" + std::to_string(nLine) + "): in "
        + ZuDiagnostics::qualifiedFunctionName(__PRETTY_FUNCTION__).constData() + " : ";
    const std::string strHeader = strHeaderStart + std::string(19, '?') + " " + szCode;
    checkAppend(files, before, lineOf(strHeader) + lineOf(strText), strHeaderStart.size());
}

void writeAndCheck(const LogFiles &files, const std::string &strTemplate, bool bQString)
{
    const Snapshot before = snapshot(files);
    const Format format = makeFormat(strTemplate);
    ExpectedLine expected;
    if (bQString) {
        QStringWriter writer;
        writer.strFormat = QString::fromLatin1(format.strText.data(), int(format.strText.size()));
        const QByteArray baLocal = writer.strFormat.toLocal8Bit();
        callWithValues(expected, baLocal.constData(), format.vecValues, 0);
        callWithValues(writer, 0, format.vecValues, 0);
    } else {
        PlainWriter writer;
        callWithValues(expected, format.strText.c_str(), format.vecValues, 0);
        callWithValues(writer, format.strText.c_str(), format.vecValues, 0);
    }
    checkAppend(files, before, files.bNamed ? expected.strLine : std::string());
}

// Takes the private folders away again when the process ends normally.
void removeFolders()
{
    clearTemp();
    ::rmdir(s_strTemp.c_str());
    ::rmdir((s_strRoot + "/outer/inner").c_str());
    ::rmdir((s_strRoot + "/outer").c_str());
    ::rmdir(s_strRoot.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *pszBase = std::getenv("TMPDIR");
    std::string strTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/zu-fuzz-log-XXXXXX";
    std::vector<char> vecTemplate(strTemplate.begin(), strTemplate.end());
    vecTemplate.push_back('\0');
    if (!::mkdtemp(&vecTemplate[0]))
        fail("cannot make a private folder under " + strTemplate);
    s_strRoot = &vecTemplate[0];
    const std::string strOuter = s_strRoot + "/outer";
    const std::string strInner = strOuter + "/inner";
    s_strTemp = strInner + "/tmp";
    if (::mkdir(strOuter.c_str(), 0700) != 0 || ::mkdir(strInner.c_str(), 0700) != 0
        || ::mkdir(s_strTemp.c_str(), 0700) != 0)
        fail("cannot make the temporary folder");
    ::setenv("TMPDIR", s_strTemp.c_str(), 1);
    // A permissive mask, so that the files' mode is the writer's own.
    ::umask(0);
    std::atexit(removeFolders);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, std::size_t nSize)
{
    const std::string strInput(reinterpret_cast<const char *>(pData), nSize);
    std::vector<std::string> vecLines;
    std::size_t nStart = 0;
    while (nStart <= strInput.size()) {
        std::size_t nEnd = strInput.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strInput.size();
        vecLines.push_back(strInput.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }

    clearTemp();
    FakePlatform::reset();
    s_nCallerErrno = 1;
    const std::string &strFirst = vecLines[0];
    const char cSeparator = !strFirst.empty() && strFirst[0] == '\\' ? '\\' : '/';
    const std::string strPath = strFirst.empty() ? std::string() : strFirst.substr(1);
    FakePlatform::setPathSeparator(cSeparator);
    FakePlatform::setComponentFilePath(strPath);
    const LogFiles files = logFilesFor(strPath, cSeparator);

    unsigned long nErrorCode = 0;
    std::string strPrevious;
    int nOperations = 0;
    for (std::size_t i = 1; i < vecLines.size() && nOperations < MaxOperations; ++i) {
        std::string strOperation = vecLines[i];
        int nTimes = 1;
        if (!strOperation.empty() && strOperation[0] == 'R') {
            nTimes = std::min(MaxRepeat, std::max(0, std::atoi(strOperation.c_str() + 1)));
            strOperation = strPrevious;
        } else {
            strPrevious = strOperation;
        }
        if (strOperation.empty())
            continue;
        const std::string strPayload = strOperation.substr(1);
        for (int t = 0; t < nTimes && nOperations < MaxOperations; ++t, ++nOperations) {
            switch (strOperation[0]) {
            case 'L': reportAndCheck(files, strPayload, false, nErrorCode); break;
            case 'Q': reportAndCheck(files, strPayload, true, nErrorCode); break;
            case 'W': writeAndCheck(files, strPayload, false); break;
            case 'V': writeAndCheck(files, strPayload, true); break;
            case 'E':
                nErrorCode = std::strtoul(strPayload.c_str(), 0, 16);
                FakePlatform::setLastErrorCode(nErrorCode);
                s_nCallerErrno = int(nErrorCode % 0x7fff) + 1;
                break;
            default: break;
            }
        }
    }
    checkFolder(files);
    return 0;
}
