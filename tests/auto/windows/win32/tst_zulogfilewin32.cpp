// Checks the Windows file side of the diagnostic log against the real file
// system, in a folder of its own under the temporary folder. One line per
// check; the exit status is 1 when any check failed.
//
// Run with "--writer <log> <copy> <index> <count> <rotation> [<kept folder>]"
// the program is one of several writers appending to one log at once,
// keeping every generation of the log in the folder when one is given.

#include "logfileshim_win32.h"
#include "zulogfile.h"
#include "wintestcheck.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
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
std::string readAll(const std::wstring &strPath, bool *pbExists = nullptr)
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
    // The log and copy most checks use.
    std::wstring logPath() const { return path(L"zucpuinfo.log"); }
    std::wstring copyPath() const { return path(L"zucpuinfo.log.1"); }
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
    const std::wstring strLog = scratch.logPath();
    const std::wstring strCopy = scratch.copyPath();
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
    const std::wstring strLog = scratch.logPath();
    const std::wstring strCopy = scratch.copyPath();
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
    const std::wstring strLog = scratch.logPath();
    const std::wstring strCopy = scratch.copyPath();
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
    // and is full from the rotation size on.
    CreateDirectoryW(strCopy.c_str(), 0);
    append(strLog, strCopy, "0123456789\n", nRotation);
    append(strLog, strCopy, "0123456789\n", nRotation);
    check("a folder at the copy's path makes rotation fail without touching the log",
          readAll(strLog) == "0123456789\n0123456789\n" && kindOf(strCopy) == Folder
              && entriesOf(strCopy).empty(),
          "log " + describe(strLog) + format(", %lu entries in the copy folder",
                                             static_cast<unsigned long>(entriesOf(strCopy).size())));
    const std::size_t nFull = readAll(strLog).size();
    append(strLog, strCopy, "0123456789\n", nRotation);
    append(strLog, strCopy, "0123456789\n", nRotation);
    check("a log that cannot rotate takes no appends from the rotation size on",
          nFull == 22 && readAll(strLog).size() == nFull && kindOf(strCopy) == Folder,
          format("%lu bytes, then %lu", static_cast<unsigned long>(nFull),
                 static_cast<unsigned long>(readAll(strLog).size())));

    // Once the copy's place is free again the next append rotates the full
    // log first and starts the new log with its text.
    RemoveDirectoryW(strCopy.c_str());
    append(strLog, strCopy, "after\n", nRotation);
    append(strLog, strCopy, "next\n", nRotation);
    check("with the copy's place free again the full log rotates and the append starts the new log",
          readAll(strCopy).size() == nFull && readAll(strLog) == "after\nnext\n",
          "log " + describe(strLog) + ", copy " + describe(strCopy));
}

// The same with lines of many lengths, checked after every append: while
// the folder is in the copy's place the log stops below the rotation size
// and one line, and once it is gone every line is kept and the log stays
// below the rotation size, the copy below it and one line.
void checkBoundAfterBlockedCopy(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"bound");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.logPath();
    const std::wstring strCopy = scratch.copyPath();
    const std::size_t nRotation = 1000;
    const std::size_t nLongest = 301;
    const auto line = [](unsigned n) {
        return format("%05u ", n) + std::string(n * 37 % 295, 'a' + char(n % 26)) + "\n";
    };

    CreateDirectoryW(strCopy.c_str(), 0);
    std::size_t nLargestBlocked = 0;
    for (unsigned n = 0; n < 100; ++n) {
        append(strLog, strCopy, line(n), nRotation);
        nLargestBlocked = std::max(nLargestBlocked, readAll(strLog).size());
    }
    RemoveDirectoryW(strCopy.c_str());
    std::size_t nLargest = 0;
    unsigned nMissing = 0;
    bool bBounded = true;
    for (unsigned n = 100; n < 400; ++n) {
        append(strLog, strCopy, line(n), nRotation);
        const std::string strLogText = readAll(strLog);
        const std::string strCopyText = readAll(strCopy);
        const std::string &strLatest = strLogText.empty() ? strCopyText : strLogText;
        const std::string strLine = line(n);
        nMissing += strLatest.size() < strLine.size()
                    || strLatest.compare(strLatest.size() - strLine.size(), strLine.size(), strLine) != 0;
        bBounded = bBounded && strLogText.size() < nRotation && strCopyText.size() < nRotation + nLongest;
        nLargest = std::max(nLargest, strLogText.size() + strCopyText.size());
    }
    check("a log whose copy's place was taken stops below the rotation size and one line",
          nLargestBlocked >= nRotation && nLargestBlocked < nRotation + nLongest,
          format("%lu bytes", static_cast<unsigned long>(nLargestBlocked)));
    check("once the copy's place is free every line is kept and log and copy stay bounded",
          nMissing == 0 && bBounded && nLargest <= 2 * nRotation + nLongest,
          format("%u lines missing, largest log and copy %lu bytes", nMissing,
                 static_cast<unsigned long>(nLargest)));
}

// Holds the lock of a log from a handle of its own, as another process
// would, and with bWriting keeps the log growing meanwhile.
class LockHolder
{
public:
    LockHolder(const std::wstring &strLog, bool bWriting)
        : m_hFile(CreateFileW(strLog.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, 0)),
          m_hStop(CreateEventW(0, TRUE, FALSE, 0)), m_hThread(0), m_bLocked(false)
    {
        OVERLAPPED whole;
        ZeroMemory(&whole, sizeof(whole));
        m_bLocked = m_hFile != INVALID_HANDLE_VALUE
            && LockFileEx(m_hFile, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
        if (m_bLocked && bWriting)
            m_hThread = CreateThread(0, 0, &LockHolder::keepWriting, this, 0, 0);
    }
    ~LockHolder()
    {
        SetEvent(m_hStop);
        if (m_hThread) {
            WaitForSingleObject(m_hThread, INFINITE);
            CloseHandle(m_hThread);
        }
        if (m_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(m_hFile);
        CloseHandle(m_hStop);
    }
    bool isLocked() const { return m_bLocked; }

private:
    static DWORD WINAPI keepWriting(void *pHolder)
    {
        LockHolder *pThis = static_cast<LockHolder *>(pHolder);
        while (WaitForSingleObject(pThis->m_hStop, 2) == WAIT_TIMEOUT) {
            LARGE_INTEGER nEnd;
            nEnd.QuadPart = 0;
            DWORD nWritten = 0;
            SetFilePointerEx(pThis->m_hFile, nEnd, 0, FILE_END);
            WriteFile(pThis->m_hFile, "holder\n", 7, &nWritten, 0);
        }
        return 0;
    }

    HANDLE m_hFile;
    HANDLE m_hStop;
    HANDLE m_hThread;
    bool m_bLocked;
};

double millisecondsSince(const LARGE_INTEGER &nStart)
{
    LARGE_INTEGER nNow;
    LARGE_INTEGER nFrequency;
    QueryPerformanceCounter(&nNow);
    QueryPerformanceFrequency(&nFrequency);
    return double(nNow.QuadPart - nStart.QuadPart) * 1000.0 / double(nFrequency.QuadPart);
}

// A lock that another holder does not let go: the append waits a bounded
// time, then drops its text; once the lock is free, appends go through.
// The delay is checked generously: at least the wait, well under a second
// more.
void checkHeldLock(const std::wstring &strRoot)
{
    for (int nWriting = 0; nWriting < 2; ++nWriting) {
        Scratch scratch(strRoot, nWriting ? L"heldlock-writing" : L"heldlock");
        if (!scratch.isReady())
            return;
        const std::wstring strLog = scratch.logPath();
        const std::wstring strCopy = scratch.copyPath();
        const int nWait = nWriting ? ZuLogFile::LockWaitLimitMilliseconds : ZuLogFile::LockWaitMilliseconds;
        append(strLog, strCopy, "before\n", 1 << 20);
        double dDelay = 0.0;
        bool bLocked = false;
        {
            LockHolder holder(strLog, nWriting != 0);
            bLocked = holder.isLocked();
            LARGE_INTEGER nStart;
            QueryPerformanceCounter(&nStart);
            append(strLog, strCopy, "while held\n", 1 << 20);
            dDelay = millisecondsSince(nStart);
        }
        const std::string strHeld = readAll(strLog);
        append(strLog, strCopy, "after\n", 1 << 20);
        const std::string strAfter = readAll(strLog);
        check(nWriting ? "a lock held by a holder that keeps writing delays the append a bounded time, which is dropped"
                       : "a lock held and not let go delays the append a bounded time, which is dropped",
              bLocked && dDelay >= nWait - 1 && dDelay < 2 * nWait + 1000
                  && strHeld.find("while held") == std::string::npos,
              format("delayed %.1f ms, log %s", dDelay, printable(strHeld).c_str()));
        check("once the lock is free the next append goes through",
              strAfter.size() >= 6 && strAfter.compare(strAfter.size() - 6, 6, "after\n") == 0,
              printable(strAfter));
    }
}

// A writer has opened the log and not looked at it yet when other appends
// rotate the log: its text must go to the log that is current then, not
// into the copy, and not be lost. Windows does not let a second rotation
// replace the copy while the writer holds it open: those appends wait
// their bounded time and are dropped (the file cannot be left without a
// name, as on POSIX), and the writer's text still goes to the current log.
struct PausedAppend
{
    std::wstring strLog;
    std::wstring strCopy;
};

DWORD WINAPI runPausedAppend(void *pAppend)
{
    const PausedAppend *p = static_cast<const PausedAppend *>(pAppend);
    append(p->strLog, p->strCopy, "paused writer\n", 100);
    return 0;
}

void checkRotatedUnderTheWriter(const std::wstring &strRoot)
{
    for (int nRotations = 0; nRotations <= 2; ++nRotations) {
        Scratch scratch(strRoot, L"rotated");
        if (!scratch.isReady())
            return;
        PausedAppend paused = {scratch.logPath(), scratch.copyPath()};
        const std::size_t nRotation = 100;
        append(paused.strLog, paused.strCopy, "first\n", nRotation);
        HANDLE hOpened = CreateEventW(0, TRUE, FALSE, 0);
        HANDLE hGo = CreateEventW(0, TRUE, FALSE, 0);
        LogFileShim::pauseAfterOpen(hOpened, hGo);
        HANDLE hThread = CreateThread(0, 0, &runPausedAppend, &paused, 0, 0);
        const bool bPaused = WaitForSingleObject(hOpened, 60000) == WAIT_OBJECT_0;
        // Each rotation: lines until the log has been moved to the copy.
        int nDone = 0;
        for (int i = 0; bPaused && nDone < nRotations && i < 10; ++i) {
            append(paused.strLog, paused.strCopy, std::string(30, 'r') + "\n", nRotation);
            if (kindOf(paused.strLog) == Missing)
                ++nDone;
        }
        SetEvent(hGo);
        if (hThread) {
            WaitForSingleObject(hThread, INFINITE);
            CloseHandle(hThread);
        }
        CloseHandle(hOpened);
        CloseHandle(hGo);
        const std::string strLogText = readAll(paused.strLog);
        const std::string strCopyText = readAll(paused.strCopy);
        const std::string strLine = "paused writer\n";
        check(format("a writer under which %d rotation(s) were tried writes to the current log", nRotations),
              bPaused && nDone == (nRotations < 1 ? nRotations : 1) && strCopyText.find(strLine) == std::string::npos
                  && strLogText.size() >= strLine.size()
                  && strLogText.compare(strLogText.size() - strLine.size(), strLine.size(), strLine) == 0,
              format("%s, %d rotation(s), log ", bPaused ? "paused" : "not paused", nDone)
                  + printable(strLogText) + ", copy " + printable(strCopyText));
    }
}

// A second name for the log would let someone else's file receive its lines.
void checkHardLink(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"hardlink");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.logPath();
    const std::wstring strCopy = scratch.copyPath();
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

// Where writer nWriter of runWriter() lists its slow appends.
std::wstring slowCallsPath(const std::wstring &strLog, unsigned nWriter)
{
    return strLog + L".slow-" + std::to_wstring(nWriter);
}

bool writeAll(const std::wstring &strPath, const std::string &strText)
{
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD nWritten = 0;
    const bool bOk = WriteFile(hFile, strText.data(), DWORD(strText.size()), &nWritten, 0)
        && nWritten == strText.size();
    return CloseHandle(hFile) && bOk;
}

int runWriter(int nArgs, wchar_t **ppszArgs)
{
    if (nArgs != 7 && nArgs != 8)
        return 2;
    if (nArgs == 8)
        LogFileShim::keepRenamed(L".log", ppszArgs[7]);
    const std::wstring strLog(ppszArgs[2]);
    const std::wstring strCopy(ppszArgs[3]);
    const unsigned nWriter = unsigned(wcstoul(ppszArgs[4], 0, 10));
    const unsigned nLines = unsigned(wcstoul(ppszArgs[5], 0, 10));
    const std::size_t nRotation = std::size_t(wcstoul(ppszArgs[6], 0, 10));
    // The lines whose append took the lock wait or longer, and so may have
    // been dropped after it, go to a file of this writer's beside the log.
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    std::string strSlow;
    for (unsigned n = 0; n < nLines; ++n) {
        QueryPerformanceCounter(&before);
        append(strLog, strCopy, writerLine(nWriter, n), nRotation);
        QueryPerformanceCounter(&after);
        if ((after.QuadPart - before.QuadPart) * 1000 >= frequency.QuadPart * ZuLogFile::LockWaitMilliseconds)
            strSlow += std::to_string(n) + "\n";
    }
    return writeAll(slowCallsPath(strLog, nWriter), strSlow) ? 0 : 3;
}

// Starts nWriters copies of this program appending to one log and waits
// for them; false when one of them cannot be started or fails.
bool runWriters(const std::wstring &strLog, const std::wstring &strCopy, unsigned nWriters,
                unsigned nLines, std::size_t nRotation, const std::wstring &strKept = std::wstring())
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
            + std::to_wstring(nRotation) + (strKept.empty() ? std::wstring() : L" \"" + strKept + L"\"");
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

// What the writers of one run left: lines seen more than once or not at
// all, the missing ones split into those whose append took the lock wait
// (dropped after it, which a loaded machine may cause) and the others
// (lost), and whether each writer's lines kept their order.
struct WriterTally
{
    unsigned nTwice = 0;
    unsigned nLost = 0;
    unsigned nGaveUp = 0;
    bool bInOrder = true;
};

WriterTally tallyWriters(const std::string &strText, const std::vector<std::vector<int>> &seen,
                         const std::wstring &strLog, unsigned nWriters, unsigned nLines)
{
    WriterTally tally;
    for (unsigned w = 0; w < nWriters; ++w) {
        std::vector<bool> slow(nLines, false);
        const std::string strSlow = readAll(slowCallsPath(strLog, w));
        for (std::size_t nAt = 0; nAt < strSlow.size();) {
            const std::size_t nEnd = strSlow.find('\n', nAt);
            const unsigned long nLine = std::strtoul(strSlow.c_str() + nAt, 0, 10);
            if (nLine < nLines)
                slow[nLine] = true;
            nAt = nEnd == std::string::npos ? strSlow.size() : nEnd + 1;
        }
        removeTree(slowCallsPath(strLog, w));
        std::size_t nLast = 0;
        bool bAny = false;
        for (unsigned n = 0; n < nLines; ++n) {
            tally.nTwice += seen[w][n] > 1;
            if (seen[w][n] == 0) {
                ++(slow[n] ? tally.nGaveUp : tally.nLost);
                continue;
            }
            const std::size_t nAt = strText.find(writerLine(w, n));
            tally.bInOrder = tally.bInOrder && (!bAny || nAt > nLast);
            nLast = nAt;
            bAny = true;
        }
    }
    return tally;
}

// Giving up after the bounded wait is allowed: how often it happens depends
// on how the processes are scheduled. A lock that is kept, or a wait that
// counts wrong, drops far more than one line in a hundred.
bool fewGaveUp(const WriterTally &tally, unsigned nWriters, unsigned nLines)
{
    return tally.nGaveUp * 100 <= nWriters * nLines;
}

void checkSeveralWriters(const std::wstring &strRoot)
{
    Scratch scratch(strRoot, L"writers");
    if (!scratch.isReady())
        return;
    const std::wstring strLog = scratch.logPath();
    const std::wstring strCopy = scratch.copyPath();
    const unsigned nWriters = 8;
    const unsigned nLines = 300;
    const std::size_t nLineSize = writerLine(0, 0).size();

    {
        const bool bRan = runWriters(strLog, strCopy, nWriters, nLines, 1 << 24);
        std::vector<std::vector<int>> seen(nWriters, std::vector<int>(nLines, 0));
        const std::string strText = readAll(strLog);
        const unsigned nBroken = countBrokenLines(strText, nWriters, nLines, seen);
        const WriterTally tally = tallyWriters(strText, seen, strLog, nWriters, nLines);
        check("several processes appending at once: every line whole, once, in its writer's order",
              bRan && nBroken == 0 && tally.nLost == 0 && tally.nTwice == 0 && tally.bInOrder
                  && fewGaveUp(tally, nWriters, nLines),
              format("writers %s, %u broken, %u lost, %u dropped after the bounded wait for the lock, %u twice, %s",
                     bRan ? "ran" : "failed", nBroken, tally.nLost, tally.nGaveUp, tally.nTwice,
                     tally.bInOrder ? "in order" : "out of order"));
    }

    // With rotations among them, no line is split across the files or
    // mixed with another, the two files together stay bounded, and with
    // every generation of the log kept, every line of every writer is in
    // one of them, once and in its writer's order.
    removeTree(strLog);
    const std::wstring strKept = scratch.path(L"kept");
    CreateDirectoryW(strKept.c_str(), 0);
    const std::size_t nRotation = 20 * nLineSize + nLineSize / 2;
    const bool bRan = runWriters(strLog, strCopy, nWriters, nLines, nRotation, strKept);
    std::vector<std::wstring> generations = entriesOf(strKept);
    std::sort(generations.begin(), generations.end());
    std::string strAll;
    bool bFullGenerations = true;
    for (const std::wstring &strGeneration : generations) {
        const std::string strText = readAll(strKept + L"\\" + strGeneration);
        bFullGenerations = bFullGenerations && strText.size() >= nRotation && strText.size() < nRotation + nLineSize;
        strAll += strText;
    }
    const std::string strLogText = readAll(strLog);
    const std::string strCopyText = readAll(strCopy);
    strAll += strLogText;
    std::vector<std::vector<int>> seen(nWriters, std::vector<int>(nLines, 0));
    const unsigned nBroken = countBrokenLines(strAll, nWriters, nLines, seen);
    const WriterTally tally = tallyWriters(strAll, seen, strLog, nWriters, nLines);
    check("several processes appending across rotations: every line whole, once, in order, bounded files",
          bRan && nBroken == 0 && tally.nLost == 0 && tally.nTwice == 0 && tally.bInOrder
              && fewGaveUp(tally, nWriters, nLines) && bFullGenerations
              && !generations.empty() && strLogText.size() < nRotation && strCopyText.size() >= nRotation
              && strCopyText.size() < nRotation + nLineSize
              && strCopyText == readAll(strKept + L"\\" + generations.back()),
          format("writers %s, %lu generations, %u broken, %u lost, %u dropped after the bounded wait for the lock, "
                 "%u twice, %s, log %lu bytes, copy %lu bytes",
                 bRan ? "ran" : "failed", static_cast<unsigned long>(generations.size()), nBroken, tally.nLost,
                 tally.nGaveUp, tally.nTwice, tally.bInOrder ? "in order" : "out of order",
                 static_cast<unsigned long>(strLogText.size()), static_cast<unsigned long>(strCopyText.size())));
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
    checkBoundAfterBlockedCopy(strRoot);
    checkHeldLock(strRoot);
    checkRotatedUnderTheWriter(strRoot);
    checkHardLink(strRoot);
    checkNonAsciiPaths(strRoot);
    checkSeveralWriters(strRoot);

    removeTree(strRoot);
    return summary();
}
