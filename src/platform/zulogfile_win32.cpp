#include "zulogfile.h"
#include "zulogfile_p.h"

#include <windows.h>

#include <cerrno>

namespace {

using ZuLogFile::Native::FileInfo;

// Sleep() may last up to a tick of the system timer longer than asked.
const long long TimerTickMicroseconds = 16000;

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

long long sizeOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    return (long long)info.nFileSizeHigh << 32 | info.nFileSizeLow;
}

FileInfo fileInfoOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    FileInfo fileInfo;
    fileInfo.nVolume = info.dwVolumeSerialNumber;
    fileInfo.nIndex = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    fileInfo.nSize = (unsigned long long)sizeOf(info);
    fileInfo.nLinks = info.nNumberOfLinks;
    fileInfo.bOwnPlainFile = false;
    return fileInfo;
}

// The lock covers one byte far beyond any log's end, so that it never
// stands in the way of a reader.
void setLockRange(OVERLAPPED &range)
{
    ZeroMemory(&range, sizeof(range));
    range.Offset = 0xffffffffu;
    range.OffsetHigh = 0x7fffffffu;
}

} // namespace

namespace ZuLogFile {
namespace Native {

// Sleep() pauses in whole milliseconds.
const long long FirstPauseMicroseconds = 1000;
const long long LongestPauseMicroseconds = 4000;

// UTF-8 to UTF-16; false when the text is empty or not valid UTF-8.
bool toPath(const std::string &strUtf8, Path &path)
{
    if (strUtf8.empty())
        return false;
    const int nLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strUtf8.data(),
                                              int(strUtf8.size()), nullptr, 0);
    if (nLength <= 0)
        return false;
    path.assign(std::size_t(nLength), L'\0');
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strUtf8.data(), int(strUtf8.size()),
                                 &path[0], nLength) == nLength;
}

// Each pause counts for the time it lasted, but never for more than it was
// meant to last and a timer tick.
long long pause(long long nMicroseconds)
{
    const DWORD nMilliseconds = DWORD((nMicroseconds + 999) / 1000);
    const long long nStart = nowMicroseconds();
    ::Sleep(nMilliseconds);
    long long nPaused = nowMicroseconds() - nStart;
    if (nPaused > nMicroseconds + TimerTickMicroseconds)
        nPaused = nMicroseconds + TimerTickMicroseconds;
    // No counter (it never fails on a working system): what was asked.
    if (nPaused <= 0)
        nPaused = nMicroseconds;
    return nPaused;
}

File::File() : m_handle(INVALID_HANDLE_VALUE), m_bLocked(false) {}

// Lets go of the lock before the handle: the system frees a lock left at
// closing only when it gets round to it.
File::~File()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    if (m_bLocked) {
        OVERLAPPED range;
        setLockRange(range);
        ::UnlockFileEx(m_handle, 0, 1, 0, &range);
    }
    ::CloseHandle(m_handle);
}

bool File::open(const Path &path)
{
    // FILE_WRITE_DATA as well as FILE_APPEND_DATA, so that a write cut
    // short can be taken back; every writer appends under the lock, at
    // the end it measured there. FILE_SHARE_DELETE lets the log be
    // renamed while other processes hold it open.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link planted at the path
    // itself, which the check of info() then refuses.
    m_handle = ::CreateFileW(path.c_str(), GENERIC_READ | FILE_WRITE_DATA | FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return m_handle != INVALID_HANDLE_VALUE;
}

bool File::info(FileInfo &fileInfo) const
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(m_handle, &info))
        return false;
    fileInfo = fileInfoOf(info);
    // Only a plain file on disk is written: not a directory, a reparse
    // point (symbolic link, junction) or a device.
    const DWORD nRefused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    fileInfo.bOwnPlainFile = ::GetFileType(m_handle) == FILE_TYPE_DISK && (info.dwFileAttributes & nRefused) == 0;
    return true;
}

LockAttempt File::tryLock()
{
    OVERLAPPED range;
    setLockRange(range);
    if (::LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        m_bLocked = true;
        return LockTaken;
    }
    return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockBusy : LockFailed;
}

// The handle writes where its pointer stands: at the end measured under
// the lock.
bool File::prepareWrite(unsigned long long nEnd, std::size_t)
{
    LARGE_INTEGER nAt;
    nAt.QuadPart = (long long)nEnd;
    return ::SetFilePointerEx(m_handle, nAt, nullptr, FILE_BEGIN) != 0;
}

bool File::write(const char *pData, std::size_t nSize)
{
    while (nSize > 0) {
        const DWORD nChunk = nSize > 0x40000000u ? 0x40000000u : DWORD(nSize);
        DWORD nWritten = 0;
        if (!::WriteFile(m_handle, pData, nChunk, &nWritten, nullptr) || nWritten == 0)
            return false;
        pData += nWritten;
        nSize -= nWritten;
    }
    return true;
}

void File::truncate(unsigned long long nSize)
{
    LARGE_INTEGER nAt;
    nAt.QuadPart = (long long)nSize;
    if (::SetFilePointerEx(m_handle, nAt, nullptr, FILE_BEGIN))
        ::SetEndOfFile(m_handle);
}

bool pathNames(const Path &path, const FileInfo &opened)
{
    FileHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.isValid() || !::GetFileInformationByHandle(file.get(), &info))
        return false;
    const FileInfo named = fileInfoOf(info);
    return named.nVolume == opened.nVolume && named.nIndex == opened.nIndex;
}

// MoveFileExW replaces a file or link at to without following it, and
// refuses a folder. It also refuses to replace a copy that some process
// still holds open, which may let go soon.
RenameResult rename(const Path &from, const Path &to)
{
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return Renamed;
    const DWORD nAttributes = ::GetFileAttributesW(to.c_str());
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return RenameRefused;
    return RenameBusy;
}

} // namespace Native

// The C runtime's errno lives in thread data that its own calls may reach
// through the system; the last error code is taken first and put back last.
ErrorState currentErrorState()
{
    ErrorState state;
    state.nSystemError = ::GetLastError();
    state.nErrno = errno;
    ::SetLastError(DWORD(state.nSystemError));
    return state;
}

void restoreErrorState(const ErrorState &state)
{
    errno = state.nErrno;
    ::SetLastError(DWORD(state.nSystemError));
}

} // namespace ZuLogFile
