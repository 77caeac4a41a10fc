#ifndef ZULOGFILE_P_H
#define ZULOGFILE_P_H

// The system primitives under the log's append policy (zulogfile.cpp): one
// implementation per operating system, zulogfile_posix.cpp or
// zulogfile_win32.cpp. Each does one system call's worth of work and
// decides nothing about waiting, starting over or rotating.

#include <cstddef>
#include <string>

namespace ZuLogFile {
namespace Native {

#ifdef _WIN32
typedef std::wstring Path;   // UTF-16, for the system's wide calls
typedef void *Handle;        // a HANDLE
#else
typedef std::string Path;    // the bytes the system takes
typedef int Handle;          // a file descriptor
#endif

// strUtf8 in the system's own form; false when it has none (on Windows,
// text that is not UTF-8).
bool toPath(const std::string &strUtf8, Path &path);

// The first and the longest pause between two tries of a lock or a
// rotation that another writer stands in the way of: short at first, as a
// writer holds the lock for a few system calls only, then longer, so that
// a stalled holder costs the waiters little. Each system sets them from
// the finest pause it offers.
extern const long long FirstPauseMicroseconds;
extern const long long LongestPauseMicroseconds;

// Pauses the calling thread for about nMicroseconds and returns the time
// to count for it: what was asked, or what the pause lasted where the
// system may make it longer, but never more than one timer tick over what
// was asked, so that a writer that waits for a busy processor does not
// count that wait against the lock.
long long pause(long long nMicroseconds);

// What the system says of an open file.
struct FileInfo
{
    unsigned long long nVolume;   // with nIndex, which file it is
    unsigned long long nIndex;
    unsigned long long nSize;
    unsigned long nLinks;         // how many names it has
    bool bOwnPlainFile;           // a regular file on disk that may be written
};

enum LockAttempt { LockTaken, LockBusy, LockFailed };
enum RenameResult { Renamed, RenameBusy, RenameRefused };

// The log opened for appending. Closing it lets go of its lock.
class File
{
public:
    File();
    ~File();

    // Opens the file at path for writing, creating it readable and
    // writable by its owner only; a link at path itself is not followed,
    // and an object that could stall the caller is not waited for.
    bool open(const Path &path);
    bool info(FileInfo &fileInfo) const;
    // One try of the exclusive lock, without waiting.
    LockAttempt tryLock();
    // Makes ready to write nSize bytes at nEnd, the end of the log as
    // measured under the lock; false when that write must not be made.
    bool prepareWrite(unsigned long long nEnd, std::size_t nSize);
    // Writes all nSize bytes, or returns false.
    bool write(const char *pData, std::size_t nSize);
    // Cuts the file back to nSize bytes.
    void truncate(unsigned long long nSize);

private:
    File(const File &);
    File &operator=(const File &);
    Handle m_handle;
    bool m_bLocked;
};

// Whether path, itself and not what a link there leads to, names the file
// that opened describes.
bool pathNames(const Path &path, const FileInfo &opened);

// Renames from to to, replacing a file or link at to without following
// it. RenameBusy: refused for now, as another process holds the file at to
// open; waiting may help. RenameRefused: waiting does not help.
RenameResult rename(const Path &from, const Path &to);

} // namespace Native
} // namespace ZuLogFile

#endif // ZULOGFILE_P_H
