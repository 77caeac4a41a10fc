// Checks the Windows file side of the diagnostic log against the real file
// system, in a folder of its own under the temporary folder. One line per
// check; the exit status is 1 when any check failed.
//
// Run with "--writer <log> <copy> <index> <count> <rotation>" the program is
// one of several writers appending to one log at once.

#include "zulogfile.h"
#include "wintestcheck.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace WinTest;

namespace {

std::string toUtf8(const std::wstring &strWide)
{
    if (strWide.empty())
        return std::string();
    const int nLength = WideCharToMultiByte(CP_UTF8, 0, strWide.data(), int(strWide.size()), 0, 0, 0, 0);
    std::string strText(std::size_t(nLength > 0 ? nLength : 0), '\0');
    if (nLength > 0)
        WideCharToMultiByte(CP_UTF8, 0, strWide.data(), int(strWide.size()), &strText[0], nLength, 0, 0);
    return strText;
}

// Control characters and bytes outside ASCII are shown escaped, so that a
// failing check shows what the file holds.
std::string printable(const std::string &strText, std::size_t nMax = 80)
{
    std::string strShown;
    for (std::size_t i = 0; i < strText.size() && i < nMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\')
            strShown += char(c);
        else
            strShown += format("\\x%02x", c);
    }
    if (strText.size() > nMax)
        strShown += format("... (%lu bytes)", static_cast<unsigned long>(strText.size()));
    return strShown;
}

enum PathKind { Missing, PlainFile, Folder };

PathKind kindOf(const std::wstring &strPath)
{
    const DWORD nAttributes = GetFileAttributesW(strPath.c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES)
        return Missing;
    return (nAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Folder : PlainFile;
}

// The whole content of a file; bExists tells a missing file from an empty one.
std::string readAll(const std::wstring &strPath, bool *pbExists = 0)
{
    std::string strContent;
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, 0);
    if (pbExists)
        *pbExists = hFile != INVALID_HANDLE_VALUE;
    if (hFile == INVALID_HANDLE_VALUE)
        return strContent;
    char szBuffer[65536];
    DWORD nRead = 0;
    while (ReadFile(hFile, szBuffer, sizeof(szBuffer), &nRead, 0) && nRead > 0)
        strContent.append(szBuffer, nRead);
    CloseHandle(hFile);
    return strContent;
}

std::string describe(const std::wstring &strPath)
{
    switch (kindOf(strPath)) {
    case Missing:
        return "missing";
    case Folder:
        return "a folder";
    case PlainFile:
        break;
    }
    return "\"" + printable(readAll(strPath)) + "\"";
}

// Names in the folder other than "." and "..".
std::vector<std::wstring> entriesOf(const std::wstring &strFolder)
{
    std::vector<std::wstring> entries;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((strFolder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring strName(data.cFileName);
        if (strName != L"." && strName != L"..")
            entries.push_back(strName);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return entries;
}

void removeTree(const std::wstring &strPath)
{
    const DWORD nAttributes = GetFileAttributesW(strPath.c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (nAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        for (const std::wstring &strName : entriesOf(strPath))
            removeTree(strPath + L"\\" + strName);
        RemoveDirectoryW(strPath.c_str());
    } else {
        SetFileAttributesW(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(strPath.c_str());
    }
}

void append(const std::wstring &strLog, const std::wstring &strCopy, const std::string &strText,
            std::size_t nRotationSize)
{
    ZuLogFile::append(toUtf8(strLog), toUtf8(strCopy), strText.data(), strText.size(), nRotationSize);
}

// A folder of its own for each group of checks, emptied before use.
class Scratch
{
public:
    Scratch(const std::wstring &strRoot, const wchar_t *pszName)
        : m_strFolder(strRoot + L"\\" + pszName)
    {
        removeTree(m_strFolder);
        m_bReady = CreateDirectoryW(m_strFolder.c_str(), 0) != FALSE;
        if (!m_bReady)
            check(format("set-up of %ls", pszName), false, format("error %lu", GetLastError()));
    }
    ~Scratch() { removeTree(m_strFolder); }
    bool isReady() const { return m_bReady; }
    std::wstring path(const wchar_t *pszName) const { return m_strFolder + L"\\" + pszName; }
    const std::wstring &folder() const { return m_strFolder; }

private:
    std::wstring m_strFolder;
    bool m_bReady;
};

void checkAppends(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"appends");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.path(L"zucpuinfo.log");
    const std::wstring strCopy = scratch.path(L"zucpuinfo.log.1");
    const std::size_t nLarge = 1 << 20;

    append(strLog, strCopy, "first line\n", nLarge);
    check("the first append creates the log with its bytes", readAll(strLog) == "first line\n",
          describe(strLog));
    check("the first append leaves the copy alone", kindOf(strCopy) == Missing, describe(strCopy));

    // Line feeds stay as they are and a NUL byte is written like any other.
    const std::string strBinary("tab\there\r\nnul\0end\n", 18);
    append(strLog, strCopy, "second line\n", nLarge);
    append(strLog, strCopy, strBinary, nLarge);
    check("appends land in order, byte for byte",
          readAll(strLog) == "first line\nsecond line\n" + strBinary, describe(strLog));

    // One call writes its whole text, however long.
    std::string strBig(300000, 'x');
    for (std::size_t i = 0; i < strBig.size(); i += 100)
        strBig[i] = '\n';
    append(strLog, strCopy, strBig, nLarge);
    const std::string strAll = readAll(strLog);
    check("a long text is written whole", strAll == "first line\nsecond line\n" + strBinary + strBig,
          format("%lu bytes", static_cast<unsigned long>(strAll.size())));

    SetLastError(4321);
    append(strLog, strCopy, "keeps the error code\n", nLarge);
    const DWORD nAfterAppend = GetLastError();
    SetLastError(4322);
    append(strLog + L"\\no\\such\\folder", strCopy, "never written\n", nLarge);
    const DWORD nAfterFailure = GetLastError();
    check("the caller's last error code survives an append and a failed one",
          nAfterAppend == 4321 && nAfterFailure == 4322,
          format("%lu and %lu", nAfterAppend, nAfterFailure));

    // A handle of our own that shares everything must not stop appends
    // (a reader such as a log viewer holds the log open like this).
    HANDLE hReader = CreateFileW(strLog.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, 0);
    const std::size_t nBefore = readAll(strLog).size();
    append(strLog, strCopy, "while read\n", nLarge);
    const std::string strRead = readAll(strLog);
    check("an append goes through while a reader holds the log open",
          strRead.size() == nBefore + 11 && strRead.compare(nBefore, 11, "while read\n") == 0,
          printable(strRead.substr(nBefore)));
    if (hReader != INVALID_HANDLE_VALUE)
        CloseHandle(hReader);
}

void checkRotation(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"rotation");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.path(L"zucpuinfo.log");
    const std::wstring strCopy = scratch.path(L"zucpuinfo.log.1");
    const std::size_t nRotation = 20;

    append(strLog, strCopy, "0123456789\n", nRotation);
    append(strLog, strCopy, "abcdefg\n", nRotation);
    check("below the rotation size the log stays put", readAll(strLog) == "0123456789\nabcdefg\n"
          && kindOf(strCopy) == Missing, describe(strLog) + ", copy " + describe(strCopy));

    // 19 + 2 bytes reach the rotation size: the log becomes the copy.
    append(strLog, strCopy, "A\n", nRotation);
    check("reaching the rotation size renames the log to the copy",
          kindOf(strLog) == Missing && readAll(strCopy) == "0123456789\nabcdefg\nA\n",
          "log " + describe(strLog) + ", copy " + describe(strCopy));

    append(strLog, strCopy, "fresh\n", nRotation);
    check("the next append starts a fresh log and leaves the copy",
          readAll(strLog) == "fresh\n" && readAll(strCopy) == "0123456789\nabcdefg\nA\n",
          "log " + describe(strLog) + ", copy " + describe(strCopy));

    append(strLog, strCopy, "one text past the size\n", nRotation);
    check("a second rotation replaces the earlier copy",
          kindOf(strLog) == Missing && readAll(strCopy) == "fresh\none text past the size\n",
          "log " + describe(strLog) + ", copy " + describe(strCopy));

    // Exactly the rotation size is enough.
    append(strLog, strCopy, std::string(nRotation - 1, 'e') + "\n", nRotation);
    check("a log of exactly the rotation size is rotated",
          kindOf(strLog) == Missing && readAll(strCopy).size() == nRotation,
          "log " + describe(strLog) + ", copy " + describe(strCopy));
    check("rotation leaves nothing behind but the copy", entriesOf(scratch.folder()).size() == 1,
          format("%lu entries", static_cast<unsigned long>(entriesOf(scratch.folder()).size())));
}

void checkRefusedPaths(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"refused");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.path(L"zucpuinfo.log");
    const std::wstring strCopy = scratch.path(L"zucpuinfo.log.1");
    const std::size_t nRotation = 20;

    CreateDirectoryW(strLog.c_str(), 0);
    append(strLog, strCopy, "into a folder?\n", nRotation);
    append(strLog, strCopy, std::string(3 * nRotation, 'f'), nRotation);
    check("a folder at the log's path is not written to and not moved",
          kindOf(strLog) == Folder && entriesOf(strLog).empty() && kindOf(strCopy) == Missing,
          format("%lu entries in it, copy ", static_cast<unsigned long>(entriesOf(strLog).size()))
              + describe(strCopy));
    RemoveDirectoryW(strLog.c_str());

    // A folder where the copy goes: rotation fails, the log keeps its lines
    // and keeps taking appends up to twice the rotation size.
    CreateDirectoryW(strCopy.c_str(), 0);
    append(strLog, strCopy, "0123456789\n", nRotation);
    append(strLog, strCopy, "0123456789\n", nRotation);
    check("a folder at the copy's path makes rotation fail without touching the log",
          readAll(strLog) == "0123456789\n0123456789\n" && kindOf(strCopy) == Folder
              && entriesOf(strCopy).empty(),
          "log " + describe(strLog) + format(", %lu entries in the copy folder",
                                             static_cast<unsigned long>(entriesOf(strCopy).size())));
    append(strLog, strCopy, "0123456789\n", nRotation);
    append(strLog, strCopy, "0123456789\n", nRotation);
    const std::size_t nFull = readAll(strLog).size();
    append(strLog, strCopy, "0123456789\n", nRotation);
    append(strLog, strCopy, "0123456789\n", nRotation);
    check("a log that cannot rotate stops taking appends at twice the rotation size",
          nFull == 44 && readAll(strLog).size() == nFull && kindOf(strCopy) == Folder,
          format("%lu bytes, then %lu", static_cast<unsigned long>(nFull),
                 static_cast<unsigned long>(readAll(strLog).size())));

    // Once the copy's place is free again the full log rotates on the next
    // append, which itself is refused because the log was full when it began.
    RemoveDirectoryW(strCopy.c_str());
    append(strLog, strCopy, "after\n", nRotation);
    append(strLog, strCopy, "next\n", nRotation);
    check("with the copy's place free again the log rotates and starts over",
          readAll(strCopy).size() == nFull && readAll(strLog) == "next\n",
          "log " + describe(strLog) + ", copy " + describe(strCopy));
}

// A second name for the log would let someone else's file receive its lines.
void checkHardLink(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"hardlink");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.path(L"zucpuinfo.log");
    const std::wstring strCopy = scratch.path(L"zucpuinfo.log.1");
    const std::wstring strOther = scratch.path(L"other.txt");

    HANDLE hOther = CreateFileW(strOther.c_str(), GENERIC_WRITE, 0, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
    DWORD nWritten = 0;
    const bool bMade = hOther != INVALID_HANDLE_VALUE && WriteFile(hOther, "mine\n", 5, &nWritten, 0);
    if (hOther != INVALID_HANDLE_VALUE)
        CloseHandle(hOther);
    if (!bMade || !CreateHardLinkW(strLog.c_str(), strOther.c_str(), 0)) {
        check("hard link: set-up", false, format("error %lu", GetLastError()));
        return;
    }
    append(strLog, strCopy, "not into another name\n", 1 << 20);
    check("a file with a second name at the log's path is not written",
          readAll(strOther) == "mine\n" && readAll(strLog) == "mine\n", describe(strOther));
}

void checkNonAsciiPaths(const std::wstring &strRoot)
{
    // u-umlaut and two CJK characters in the folder, Greek and a character
    // outside the basic plane (a surrogate pair in UTF-16) in the names.
    Scratch scratch(strRoot, L"z\x00fc\x6e2c\x8a66");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.path(L"\x03bb\x03cc\x03b3\x03bf\x03c2-\xd83d\xde00.log");
    const std::wstring strCopy = scratch.path(L"\x03bb\x03cc\x03b3\x03bf\x03c2-\xd83d\xde00.log.1");
    const std::size_t nRotation = 16;

    append(strLog, strCopy, "\xc3\xa4 first\n", nRotation);
    check("a log named outside ASCII is created under its wide name",
          readAll(strLog) == "\xc3\xa4 first\n" && entriesOf(scratch.folder()).size() == 1,
          describe(strLog));
    append(strLog, strCopy, "second line\n", nRotation);
    check("a log named outside ASCII rotates to its copy",
          kindOf(strLog) == Missing && readAll(strCopy) == "\xc3\xa4 first\nsecond line\n",
          "log " + describe(strLog) + ", copy " + describe(strCopy));

    // A path that is not UTF-8 names no file: nothing is written anywhere.
    const std::string strFolder = toUtf8(scratch.folder());
    const std::string strBadLog = strFolder + "\\bad\xff\xfe.log";
    const std::string strBadCopy = strFolder + "\\bad\xff\xfe.log.1";
    const std::string strText = "lost\n";
    ZuLogFile::append(strBadLog, strBadCopy, strText.data(), strText.size(), nRotation);
    ZuLogFile::append(toUtf8(strLog), strBadCopy, strText.data(), strText.size(), nRotation);
    check("a path that is not UTF-8 makes the append do nothing",
          entriesOf(scratch.folder()).size() == 1 && kindOf(strLog) == Missing,
          format("%lu entries", static_cast<unsigned long>(entriesOf(scratch.folder()).size())));
}

// The line every writer appends; its length does not depend on the numbers.
std::string writerLine(unsigned nWriter, unsigned nLine)
{
    return format("writer %02u line %05u ", nWriter, nLine) + std::string(40, 'a' + char(nWriter % 26)) + "\n";
}

int runWriter(int nArgs, wchar_t **ppszArgs)
{
    if (nArgs != 7)
        return 2;
    const std::wstring strLog(ppszArgs[2]);
    const std::wstring strCopy(ppszArgs[3]);
    const unsigned nWriter = unsigned(wcstoul(ppszArgs[4], 0, 10));
    const unsigned nLines = unsigned(wcstoul(ppszArgs[5], 0, 10));
    const std::size_t nRotation = std::size_t(wcstoul(ppszArgs[6], 0, 10));
    for (unsigned n = 0; n < nLines; ++n)
        append(strLog, strCopy, writerLine(nWriter, n), nRotation);
    return 0;
}

// Starts nWriters copies of this program appending to one log and waits
// for them; false when one of them cannot be started or fails.
bool runWriters(const std::wstring &strLog, const std::wstring &strCopy, unsigned nWriters,
                unsigned nLines, std::size_t nRotation)
{
    wchar_t szSelf[MAX_PATH];
    const DWORD nSelf = GetModuleFileNameW(0, szSelf, MAX_PATH);
    if (nSelf == 0 || nSelf >= MAX_PATH)
        return false;
    std::vector<HANDLE> processes;
    bool bStarted = true;
    for (unsigned i = 0; i < nWriters && bStarted; ++i) {
        std::wstring strCommand = L"\"" + std::wstring(szSelf) + L"\" --writer \"" + strLog + L"\" \""
            + strCopy + L"\" " + std::to_wstring(i) + L" " + std::to_wstring(nLines) + L" "
            + std::to_wstring(nRotation);
        STARTUPINFOW startup;
        ZeroMemory(&startup, sizeof(startup));
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info;
        bStarted = CreateProcessW(szSelf, &strCommand[0], 0, 0, FALSE, 0, 0, 0, &startup, &info) != FALSE;
        if (bStarted) {
            CloseHandle(info.hThread);
            processes.push_back(info.hProcess);
        }
    }
    bool bSucceeded = bStarted;
    for (HANDLE hProcess : processes) {
        DWORD nExit = 1;
        bSucceeded = WaitForSingleObject(hProcess, INFINITE) == WAIT_OBJECT_0
            && GetExitCodeProcess(hProcess, &nExit) && nExit == 0 && bSucceeded;
        CloseHandle(hProcess);
    }
    return bSucceeded;
}

// Splits the text into lines and counts those that are not a whole line of
// some writer; fills seen[writer][line] for the whole ones.
unsigned countBrokenLines(const std::string &strText, unsigned nWriters, unsigned nLines,
                          std::vector<std::vector<int>> &seen)
{
    unsigned nBroken = 0;
    std::size_t nStart = 0;
    while (nStart < strText.size()) {
        std::size_t nEnd = strText.find('\n', nStart);
        nEnd = nEnd == std::string::npos ? strText.size() : nEnd + 1;
        const std::string strLine = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd;
        unsigned nWriter = 0, nLine = 0;
        if (std::sscanf(strLine.c_str(), "writer %u line %u", &nWriter, &nLine) != 2 || nWriter >= nWriters
            || nLine >= nLines || strLine != writerLine(nWriter, nLine)) {
            ++nBroken;
            continue;
        }
        ++seen[nWriter][nLine];
    }
    return nBroken;
}

void checkSeveralWriters(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"writers");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.path(L"zucpuinfo.log");
    const std::wstring strCopy = scratch.path(L"zucpuinfo.log.1");
    const unsigned nWriters = 4;
    const unsigned nLines = 200;
    const std::size_t nLineSize = writerLine(0, 0).size();

    {
        const bool bRan = runWriters(strLog, strCopy, nWriters, nLines, 1 << 24);
        std::vector<std::vector<int>> seen(nWriters, std::vector<int>(nLines, 0));
        const unsigned nBroken = countBrokenLines(readAll(strLog), nWriters, nLines, seen);
        unsigned nMissing = 0, nTwice = 0;
        bool bInOrder = true;
        for (unsigned w = 0; w < nWriters; ++w) {
            for (unsigned n = 0; n < nLines; ++n) {
                nMissing += seen[w][n] == 0;
                nTwice += seen[w][n] > 1;
            }
        }
        // Each writer's own lines keep their order.
        const std::string strText = readAll(strLog);
        for (unsigned w = 0; w < nWriters && bInOrder; ++w) {
            std::size_t nLast = 0;
            for (unsigned n = 0; n < nLines && bInOrder; ++n) {
                const std::size_t nAt = strText.find(writerLine(w, n));
                bInOrder = nAt != std::string::npos && (n == 0 || nAt > nLast);
                nLast = nAt;
            }
        }
        check("several processes appending at once: every line whole, once, in its writer's order",
              bRan && nBroken == 0 && nMissing == 0 && nTwice == 0 && bInOrder,
              format("writers %s, %u broken, %u missing, %u twice", bRan ? "ran" : "failed", nBroken,
                     nMissing, nTwice));
    }

    // With rotations among them, no line is split across the files or
    // mixed with another, and the two files together stay bounded.
    removeTree(strLog);
    const std::size_t nRotation = 20 * nLineSize + nLineSize / 2;
    const bool bRan = runWriters(strLog, strCopy, nWriters, nLines, nRotation);
    std::vector<std::vector<int>> seen(nWriters, std::vector<int>(nLines, 0));
    const std::string strLogText = readAll(strLog);
    const std::string strCopyText = readAll(strCopy);
    const unsigned nBroken = countBrokenLines(strLogText, nWriters, nLines, seen)
        + countBrokenLines(strCopyText, nWriters, nLines, seen);
    unsigned nTwice = 0;
    for (unsigned w = 0; w < nWriters; ++w)
        for (unsigned n = 0; n < nLines; ++n)
            nTwice += seen[w][n] > 1;
    check("several processes appending across rotations: whole lines, none twice, bounded files",
          bRan && nBroken == 0 && nTwice == 0 && strLogText.size() < nRotation
              && strCopyText.size() >= nRotation && strCopyText.size() < nRotation + nLineSize,
          format("writers %s, %u broken, %u twice, log %lu bytes, copy %lu bytes", bRan ? "ran" : "failed",
                 nBroken, nTwice, static_cast<unsigned long>(strLogText.size()),
                 static_cast<unsigned long>(strCopyText.size())));
}

} // namespace

int main()
{
    int nArgs = 0;
    wchar_t **ppszArgs = CommandLineToArgvW(GetCommandLineW(), &nArgs);
    if (ppszArgs && nArgs > 1 && std::wstring(ppszArgs[1]) == L"--writer")
        return runWriter(nArgs, ppszArgs);
    LocalFree(ppszArgs);

    // Plain line feeds: the output is read on the build host.
    _setmode(_fileno(stdout), _O_BINARY);

    wchar_t szTemp[MAX_PATH];
    const DWORD nTemp = GetTempPathW(MAX_PATH, szTemp);
    if (nTemp == 0 || nTemp >= MAX_PATH) {
        check("set-up: temporary folder", false, format("error %lu", GetLastError()));
        return 1;
    }
    const std::wstring strRoot = std::wstring(szTemp) + L"zulogfile-test-" + std::to_wstring(GetCurrentProcessId());
    removeTree(strRoot);
    if (!CreateDirectoryW(strRoot.c_str(), 0)) {
        check("set-up: private folder", false, format("error %lu", GetLastError()));
        return 1;
    }

    checkAppends(strRoot);
    checkRotation(strRoot);
    checkRefusedPaths(strRoot);
    checkHardLink(strRoot);
    checkNonAsciiPaths(strRoot);
    checkSeveralWriters(strRoot);

    removeTree(strRoot);
    return summary();
}
