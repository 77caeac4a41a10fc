#include "zulogfile.h"

#include <windows.h>

#include <cerrno>

namespace {

// Pauses between two tries of a lock that another writer holds: short at
// first, as a writer holds the lock for a few system calls only, then
// longer, so that a stalled holder costs the waiters little.
const DWORD FirstLockPauseMilliseconds = 1;
const DWORD LongestLockPauseMilliseconds = 4;
// Sleep() may last up to a tick of the system timer longer than asked.
const long long TimerTickMicroseconds = 16000;

// How often one append opens the log again because another writer rotated
// it under us. Each time means a whole log of other writers' lines; this
// many in one append is no contention but someone renaming the log on
// purpose.
const int MaxStartOvers = 100;

long long nowMicroseconds()
{
    LARGE_INTEGER nFrequency;
    LARGE_INTEGER nNow;
    if (!::QueryPerformanceFrequency(&nFrequency) || !::QueryPerformanceCounter(&nNow)
        || nFrequency.QuadPart <= 0)
        return 0;
    return nNow.QuadPart / nFrequency.QuadPart * 1000000LL
         + nNow.QuadPart % nFrequency.QuadPart * 1000000LL / nFrequency.QuadPart;
}

// The time an append may spend pausing for the lock. Each pause counts for
// the time it lasted, but never for more than it was meant to last and a
// timer tick: on a machine with more busy processes than processors a
// writer waits for the processor too, and that must not make it drop its
// report.
//
// While the log grows or rotates the lock goes from writer to writer, and
// a writer that keeps losing the race for it is not facing a stalled
// holder: only the pauses since the log last changed count against the
// short limit, all pauses together against the long one.
class LockWaitBudget
{
public:
    LockWaitBudget(int nStalledMilliseconds, int nLimitMilliseconds)
        : m_nStalled(nStalledMilliseconds * 1000LL), m_nStalledLeft(m_nStalled),
          m_nLeft(nLimitMilliseconds * 1000LL) {}
    bool isSpent() const { return m_nStalledLeft <= 0 || m_nLeft <= 0; }
    // Another writer has written to the log since the last pause.
    void progressSeen() { m_nStalledLeft = m_nStalled; }
    void pause(DWORD nMilliseconds)
    {
        const long long nStart = nowMicroseconds();
        ::Sleep(nMilliseconds);
        long long nPaused = nowMicroseconds() - nStart;
        if (nPaused > nMilliseconds * 1000LL + TimerTickMicroseconds)
            nPaused = nMilliseconds * 1000LL + TimerTickMicroseconds;
        // No counter (it never fails on a working system): what was asked.
        if (nPaused <= 0)
            nPaused = nMilliseconds * 1000LL;
        m_nStalledLeft -= nPaused;
        m_nLeft -= nPaused;
    }

private:
    const long long m_nStalled;
    long long m_nStalledLeft;
    long long m_nLeft;
};

class FileHandle
{
public:
    explicit FileHandle(HANDLE hFile) : m_hFile(hFile) {}
    ~FileHandle()
    {
        if (m_hFile != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_hFile);
    }
    HANDLE get() const { return m_hFile; }
    bool isValid() const { return m_hFile != INVALID_HANDLE_VALUE; }

private:
    FileHandle(const FileHandle &);
    FileHandle &operator=(const FileHandle &);
    HANDLE m_hFile;
};

// UTF-8 to UTF-16; empty when the text is not valid UTF-8.
std::wstring toWide(const std::string &strText)
{
    if (strText.empty())
        return std::wstring();
    const int nLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strText.data(),
                                              int(strText.size()), 0, 0);
    if (nLength <= 0)
        return std::wstring();
    std::wstring strWide(std::size_t(nLength), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strText.data(), int(strText.size()),
                              &strWide[0], nLength) != nLength)
        return std::wstring();
    return strWide;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION &first, const BY_HANDLE_FILE_INFORMATION &second)
{
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
        && first.nFileIndexHigh == second.nFileIndexHigh
        && first.nFileIndexLow == second.nFileIndexLow;
}

// Only a plain file on disk is written: not a directory, a reparse point
// (symbolic link, junction) or a device.
bool isPlainFile(HANDLE hFile, const BY_HANDLE_FILE_INFORMATION &info)
{
    const DWORD nRefused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    return ::GetFileType(hFile) == FILE_TYPE_DISK && (info.dwFileAttributes & nRefused) == 0;
}

long long sizeOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    return (long long)info.nFileSizeHigh << 32 | info.nFileSizeLow;
}

// Whether strPath still names the file described by opened, the path itself
// and not what a reparse point there leads to.
bool pathNames(const std::wstring &strPath, const BY_HANDLE_FILE_INFORMATION &opened)
{
    FileHandle file(::CreateFileW(strPath.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                                  OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, 0));
    BY_HANDLE_FILE_INFORMATION info;
    return file.isValid() && ::GetFileInformationByHandle(file.get(), &info) && sameFile(info, opened);
}

// The lock covers one byte far beyond any log's end, so that it never
// stands in the way of a reader.
void setLockRange(OVERLAPPED &range)
{
    ZeroMemory(&range, sizeof(range));
    range.Offset = 0xffffffffu;
    range.OffsetHigh = 0x7fffffffu;
}

enum LockResult { Locked, Moved, NotLocked };

// Takes the log's lock, trying again after pauses while the budget lasts;
// between tries the path is looked at again, as waiting for the lock of a
// file that another writer has rotated away is of no use.
LockResult lockWithin(HANDLE hFile, const std::wstring &strPath, const BY_HANDLE_FILE_INFORMATION &opened,
                      LockWaitBudget &budget)
{
    DWORD nPause = FirstLockPauseMilliseconds;
    long long nLastSize = sizeOf(opened);
    for (;;) {
        OVERLAPPED range;
        setLockRange(range);
        if (::LockFileEx(hFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
            return Locked;
        if (::GetLastError() != ERROR_LOCK_VIOLATION)
            return NotLocked;
        if (!pathNames(strPath, opened))
            return Moved;
        BY_HANDLE_FILE_INFORMATION now;
        if (::GetFileInformationByHandle(hFile, &now) && sizeOf(now) != nLastSize) {
            nLastSize = sizeOf(now);
            budget.progressSeen();
        }
        if (budget.isSpent())
            return NotLocked;
        budget.pause(nPause);
        nPause = nPause * 2 < LongestLockPauseMilliseconds ? nPause * 2 : LongestLockPauseMilliseconds;
    }
}

// Moves the log to the copy's path. Windows refuses to replace a copy that
// some process still holds open, as a writer does that waits for the lock
// of a log rotated away under it until it notices; such a writer lets go
// within one of its pauses, so the move is tried again while the budget
// lasts. A folder at the copy's path never goes away by waiting.
bool rotateWithin(const std::wstring &strLog, const std::wstring &strCopy, LockWaitBudget &budget)
{
    DWORD nPause = FirstLockPauseMilliseconds;
    for (;;) {
        if (::MoveFileExW(strLog.c_str(), strCopy.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        const DWORD nAttributes = ::GetFileAttributesW(strCopy.c_str());
        if ((nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY))
            || budget.isSpent())
            return false;
        budget.pause(nPause);
        nPause = nPause * 2 < LongestLockPauseMilliseconds ? nPause * 2 : LongestLockPauseMilliseconds;
    }
}

// Lets go of the lock when the append is done with the file.
class HeldLock
{
public:
    explicit HeldLock(HANDLE hFile) : m_hFile(hFile) {}
    ~HeldLock()
    {
        OVERLAPPED range;
        setLockRange(range);
        ::UnlockFileEx(m_hFile, 0, 1, 0, &range);
    }

private:
    HeldLock(const HeldLock &);
    HeldLock &operator=(const HeldLock &);
    HANDLE m_hFile;
};

bool writeAll(HANDLE hFile, const char *pData, std::size_t nSize)
{
    while (nSize > 0) {
        const DWORD nChunk = nSize > 0x40000000u ? 0x40000000u : DWORD(nSize);
        DWORD nWritten = 0;
        if (!::WriteFile(hFile, pData, nChunk, &nWritten, 0) || nWritten == 0)
            return false;
        pData += nWritten;
        nSize -= nWritten;
    }
    return true;
}

} // namespace

namespace ZuLogFile {

void append(const std::string &strLogPath, const std::string &strCopyPath,
            const char *pData, std::size_t nSize, std::size_t nRotationSize)
{
    // The caller's last error code is its own business, not the log's.
    const ErrorStateKeeper keeper;
    const std::wstring strLog = toWide(strLogPath);
    const std::wstring strCopy = toWide(strCopyPath);
    if (strLog.empty() || strCopy.empty())
        return;
    // One budget for all attempts: however often the append starts over,
    // the caller waits no longer.
    LockWaitBudget budget(LockWaitMilliseconds, LockWaitLimitMilliseconds);
    for (int nStartOver = 0; nStartOver <= MaxStartOvers; ++nStartOver) {
        // Each start over follows a rotation: another writer got on.
        if (nStartOver > 0)
            budget.progressSeen();
        // FILE_WRITE_DATA as well as FILE_APPEND_DATA, so that a write cut
        // short can be taken back; every writer appends under the lock, at
        // the end it measured there. FILE_SHARE_DELETE lets the log be
        // renamed while other processes hold it open.
        // FILE_FLAG_OPEN_REPARSE_POINT opens a link planted at the path
        // itself, which the check below then refuses.
        FileHandle file(::CreateFileW(strLog.c_str(),
                                      GENERIC_READ | FILE_WRITE_DATA | FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                                      OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, 0));
        if (!file.isValid())
            break;
        BY_HANDLE_FILE_INFORMATION opened;
        if (!::GetFileInformationByHandle(file.get(), &opened) || !isPlainFile(file.get(), opened))
            break;
        // No name left: other processes rotated the log twice since our
        // open, the copy's name has gone to a newer log (where the system
        // lets a rename replace a file held open). Start over.
        if (opened.nNumberOfLinks == 0)
            continue;
        const LockResult lock = lockWithin(file.get(), strLog, opened, budget);
        if (lock == NotLocked)
            break;
        // Another process may have renamed the file to the copy since our
        // open: then writing here would put the lines into the copy.
        if (lock == Moved)
            continue;
        const HeldLock held(file.get());
        if (!pathNames(strLog, opened))
            continue;

        // The path names the file we hold, and while we hold the lock no
        // writer renames it: only now does a second name mean what it says,
        // a hard link that could make the log someone else's file.
        BY_HANDLE_FILE_INFORMATION locked;
        if (!::GetFileInformationByHandle(file.get(), &locked) || locked.nNumberOfLinks != 1)
            break;
        LARGE_INTEGER nLockedSize;
        nLockedSize.QuadPart = sizeOf(locked);
        const std::size_t nLogSize = std::size_t(nLockedSize.QuadPart);

        // MoveFileExW replaces a file or link at the copy's path without
        // following it, and refuses a directory.
        //
        // A log that already holds the rotation size is one the copy could
        // not replace (a folder at its path, or a copy still held open) or
        // one left by an earlier run: rotate it first, and this text starts
        // the new log. While the copy's place stays taken the log is full,
        // so the log and the copy never hold much more than twice the
        // rotation size together.
        if (nLogSize >= nRotationSize) {
            if (rotateWithin(strLog, strCopy, budget))
                continue;
            break;
        }
        if (!::SetFilePointerEx(file.get(), nLockedSize, 0, FILE_BEGIN))
            break;
        if (!writeAll(file.get(), pData, nSize)) {
            // A write cut short (a full disk) would leave part of a line
            // for the next append to run on from: take it back. We hold
            // the lock, so the size before our write is still the end of
            // the last whole append.
            if (::SetFilePointerEx(file.get(), nLockedSize, 0, FILE_BEGIN))
                ::SetEndOfFile(file.get());
            break;
        }
        if (nLogSize + nSize >= nRotationSize)
            ::MoveFileExW(strLog.c_str(), strCopy.c_str(), MOVEFILE_REPLACE_EXISTING);
        break;
    }
}

// The C runtime's errno lives in thread data that its own calls may reach
// through the system; the last error code is taken first and put back last.
ErrorStateKeeper::ErrorStateKeeper() : m_nErrno(0), m_nSystemError(::GetLastError())
{
    m_nErrno = errno;
    ::SetLastError(DWORD(m_nSystemError));
}

ErrorStateKeeper::~ErrorStateKeeper()
{
    errno = m_nErrno;
    ::SetLastError(DWORD(m_nSystemError));
}

} // namespace ZuLogFile
