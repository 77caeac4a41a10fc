#include "zulogfile.h"
#include "zulogfile_p.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ZuLogFile::Native::FileInfo;

FileInfo fileInfoOf(const struct stat &st)
{
    FileInfo info;
    info.nVolume = (unsigned long long)st.st_dev;
    info.nIndex = (unsigned long long)st.st_ino;
    info.nSize = (unsigned long long)st.st_size;
    info.nLinks = (unsigned long)st.st_nlink;
    // The temporary folder is shared with other users: write only into a
    // regular file of our own.
    info.bOwnPlainFile = S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    return info;
}

// Whether a file may grow to nSize bytes under the process's file-size
// limit (ulimit -f). A write past the limit raises SIGXFSZ, which ends the
// host unless it has set that signal aside; the signal's handling is the
// host's business, so the log keeps below the limit instead.
bool fitsFileSizeLimit(unsigned long long nSize)
{
    struct rlimit limit;
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || rlim_t(nSize) <= limit.rlim_cur;
}

} // namespace

namespace ZuLogFile {
namespace Native {

// nanosleep() pauses as finely as a writer's few system calls last.
const long long FirstPauseMicroseconds = 50;
const long long LongestPauseMicroseconds = 1000;

bool toPath(const std::string &strUtf8, Path &path)
{
    path = strUtf8;
    return true;
}

long long pause(long long nMicroseconds)
{
    struct timespec pause;
    pause.tv_sec = time_t(nMicroseconds / 1000000LL);
    pause.tv_nsec = long(nMicroseconds % 1000000LL * 1000LL);
    // An interrupted pause only makes the next try come sooner; the pause
    // asked for is what counts.
    ::nanosleep(&pause, 0);
    return nMicroseconds;
}

File::File() : m_handle(-1), m_bLocked(false) {}

// Closing the descriptor lets go of the flock() lock.
File::~File()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

bool File::open(const Path &path)
{
    // O_NOFOLLOW: a symbolic link at the log's path is refused, not
    // followed. O_NONBLOCK: a FIFO planted there cannot stall the caller;
    // it has no effect on a regular file.
    m_handle = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
    return m_handle >= 0;
}

bool File::info(FileInfo &fileInfo) const
{
    struct stat st;
    if (::fstat(m_handle, &st) != 0)
        return false;
    fileInfo = fileInfoOf(st);
    return true;
}

LockAttempt File::tryLock()
{
    for (;;) {
        if (::flock(m_handle, LOCK_EX | LOCK_NB) == 0) {
            m_bLocked = true;
            return LockTaken;
        }
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? LockBusy : LockFailed;
    }
}

// O_APPEND puts every write at the end; what remains is the file-size
// limit.
bool File::prepareWrite(unsigned long long nEnd, std::size_t nSize)
{
    return fitsFileSizeLimit(nEnd + nSize);
}

bool File::write(const char *pData, std::size_t nSize)
{
    while (nSize > 0) {
        const ssize_t nWritten = ::write(m_handle, pData, nSize);
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (nWritten == 0)
            return false;
        pData += nWritten;
        nSize -= std::size_t(nWritten);
    }
    return true;
}

void File::truncate(unsigned long long nSize)
{
    const int nTruncated = ::ftruncate(m_handle, off_t(nSize));
    (void)nTruncated;
}

bool pathNames(const Path &path, const FileInfo &opened)
{
    struct stat stPath;
    if (::lstat(path.c_str(), &stPath) != 0)
        return false;
    return (unsigned long long)stPath.st_dev == opened.nVolume
        && (unsigned long long)stPath.st_ino == opened.nIndex;
}

// rename() replaces a symbolic link or file at to without following it,
// and refuses a directory; nothing on this system is worth waiting for.
RenameResult rename(const Path &from, const Path &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? Renamed : RenameRefused;
}

} // namespace Native

ErrorState currentErrorState()
{
    ErrorState state;
    state.nErrno = errno;
    state.nSystemError = 0;
    return state;
}

void restoreErrorState(const ErrorState &state)
{
    errno = state.nErrno;
}

} // namespace ZuLogFile
