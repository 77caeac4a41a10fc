#include "zulogfile.h"

#include <windows.h>

#include <cerrno>

namespace {

// How often an append starts over because another process renamed the log
// between our open and our lock; each start over means a rotation happened,
// so a few are plenty.
const int MaxOpenAttempts = 16;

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

// Only a plain file on disk with no second name is written: not a
// directory, a reparse point (symbolic link, junction) or a device.
bool isPlainFile(HANDLE hFile, const BY_HANDLE_FILE_INFORMATION &info)
{
    const DWORD nRefused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    return ::GetFileType(hFile) == FILE_TYPE_DISK && (info.dwFileAttributes & nRefused) == 0
        && info.nNumberOfLinks == 1;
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
    for (int nAttempt = 0; nAttempt < MaxOpenAttempts && !strLog.empty() && !strCopy.empty();
         ++nAttempt) {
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
        OVERLAPPED range;
        setLockRange(range);
        if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range))
            break;

        // Another process may have renamed the file to the copy while we
        // waited for the lock: then writing here would put the lines into
        // the copy.
        if (!pathNames(strLog, opened)) {
            setLockRange(range);
            ::UnlockFileEx(file.get(), 0, 1, 0, &range);
            continue;
        }

        // The log only grows past the rotation size when the copy could
        // not take its place; then stop adding to it.
        LARGE_INTEGER nLockedSize;
        if (::GetFileSizeEx(file.get(), &nLockedSize)
            && nLockedSize.QuadPart < LONGLONG(2 * nRotationSize)
            && ::SetFilePointerEx(file.get(), nLockedSize, 0, FILE_BEGIN)
            && !writeAll(file.get(), pData, nSize)) {
            // A write cut short (a full disk) would leave part of a line
            // for the next append to run on from: take it back. We hold
            // the lock, so the size before our write is still the end of
            // the last whole append.
            if (::SetFilePointerEx(file.get(), nLockedSize, 0, FILE_BEGIN))
                ::SetEndOfFile(file.get());
        }

        // MoveFileExW replaces a file or link at the copy's path without
        // following it, and refuses a directory.
        LARGE_INTEGER nWrittenSize;
        if (::GetFileSizeEx(file.get(), &nWrittenSize)
            && nWrittenSize.QuadPart >= LONGLONG(nRotationSize))
            ::MoveFileExW(strLog.c_str(), strCopy.c_str(), MOVEFILE_REPLACE_EXISTING);

        setLockRange(range);
        ::UnlockFileEx(file.get(), 0, 1, 0, &range);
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
