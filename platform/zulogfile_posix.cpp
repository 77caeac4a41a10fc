#include "zulogfile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pauses between two tries of a lock that another writer holds: short at
// first, as a writer holds the lock for a few system calls only, then
// longer, so that a stalled holder costs the waiters little.
const long long FirstLockPauseNanoseconds = 50 * 1000LL;
const long long LongestLockPauseNanoseconds = 1000 * 1000LL;

// How often one append opens the log again because another writer rotated
// it under us. Each time means a whole log of other writers' lines; this
// many in one append is no contention but someone renaming the log on
// purpose.
const int MaxStartOvers = 100;

// The time an append may spend pausing for the lock. It counts the pauses
// asked for, not the time that passes: on a machine with more busy
// processes than processors a writer waits for the processor too, however
// it waits for the lock, and that must not drop its report. Where the
// processor is free, the two are the same.
//
// While the log grows or rotates the lock goes from writer to writer, and
// a writer that keeps losing the race for it is not facing a stalled
// holder: only the pauses since the log last changed count against the
// short limit, all pauses together against the long one.
class LockWaitBudget
{
public:
    LockWaitBudget(int nStalledMilliseconds, int nLimitMilliseconds)
        : m_nStalled((long long)nStalledMilliseconds * 1000000LL), m_nStalledLeft(m_nStalled),
          m_nLeft((long long)nLimitMilliseconds * 1000000LL) {}
    bool isSpent() const { return m_nStalledLeft <= 0 || m_nLeft <= 0; }
    // Another writer has written to the log since the last pause.
    void progressSeen() { m_nStalledLeft = m_nStalled; }
    // Pauses for nNanoseconds or what is left, whichever is less.
    void pause(long long nNanoseconds)
    {
        if (nNanoseconds > m_nStalledLeft)
            nNanoseconds = m_nStalledLeft;
        if (nNanoseconds > m_nLeft)
            nNanoseconds = m_nLeft;
        m_nStalledLeft -= nNanoseconds;
        m_nLeft -= nNanoseconds;
        struct timespec pause;
        pause.tv_sec = time_t(nNanoseconds / 1000000000LL);
        pause.tv_nsec = long(nNanoseconds % 1000000000LL);
        // An interrupted pause only makes the next try come sooner.
        ::nanosleep(&pause, 0);
    }

private:
    const long long m_nStalled;
    long long m_nStalledLeft;
    long long m_nLeft;
};

class FileDescriptor
{
public:
    explicit FileDescriptor(int nFd) : m_nFd(nFd) {}
    ~FileDescriptor()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    int get() const { return m_nFd; }

private:
    FileDescriptor(const FileDescriptor &);
    FileDescriptor &operator=(const FileDescriptor &);
    int m_nFd;
};

// The temporary folder is shared with other users: write only into a
// regular file of our own.
bool isOwnPlainFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool sameFile(const struct stat &first, const struct stat &second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether strPath, the path itself and not what a link there leads to,
// names the file described by stOpened.
bool pathNames(const std::string &strPath, const struct stat &stOpened)
{
    struct stat stPath;
    return ::lstat(strPath.c_str(), &stPath) == 0 && sameFile(stPath, stOpened);
}

enum LockResult { Locked, Moved, NotLocked };

// Takes the log's lock. flock() has no time limit of its own, so the lock
// is tried again after pauses while the budget lasts; between tries the
// path is looked at again, as waiting for the lock of a file that another
// writer has rotated away is of no use.
LockResult lockWithin(int nFd, const std::string &strPath, const struct stat &stOpened,
                      LockWaitBudget &budget)
{
    long long nPause = FirstLockPauseNanoseconds;
    off_t nLastSize = stOpened.st_size;
    for (;;) {
        if (::flock(nFd, LOCK_EX | LOCK_NB) == 0)
            return Locked;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return NotLocked;
        if (!pathNames(strPath, stOpened))
            return Moved;
        struct stat stNow;
        if (::fstat(nFd, &stNow) == 0 && stNow.st_size != nLastSize) {
            nLastSize = stNow.st_size;
            budget.progressSeen();
        }
        if (budget.isSpent())
            return NotLocked;
        budget.pause(nPause);
        nPause = nPause * 2 < LongestLockPauseNanoseconds ? nPause * 2 : LongestLockPauseNanoseconds;
    }
}

// Whether a file may grow to nSize bytes under the process's file-size
// limit (ulimit -f). A write past the limit raises SIGXFSZ, which ends the
// host unless it has set that signal aside; the signal's handling is the
// host's business, so the log keeps below the limit instead.
bool fitsFileSizeLimit(std::size_t nSize)
{
    struct rlimit limit;
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || rlim_t(nSize) <= limit.rlim_cur;
}

bool writeAll(int nFd, const char *pData, std::size_t nSize)
{
    while (nSize > 0) {
        const ssize_t nWritten = ::write(nFd, pData, nSize);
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

} // namespace

namespace ZuLogFile {

void append(const std::string &strLogPath, const std::string &strCopyPath,
            const char *pData, std::size_t nSize, std::size_t nRotationSize)
{
    // The caller's last error code is its own business, not the log's.
    const ErrorStateKeeper keeper;
    // One budget for all attempts: however often the append starts over,
    // the caller waits no longer.
    LockWaitBudget budget(LockWaitMilliseconds, LockWaitLimitMilliseconds);
    for (int nStartOver = 0; nStartOver <= MaxStartOvers; ++nStartOver) {
        // Each start over follows a rotation: another writer got on.
        if (nStartOver > 0)
            budget.progressSeen();
        // O_NOFOLLOW: a symbolic link at the log's path is refused, not
        // followed. O_NONBLOCK: a FIFO planted there cannot stall the
        // caller; it has no effect on a regular file.
        FileDescriptor fd(::open(strLogPath.c_str(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                 S_IRUSR | S_IWUSR));
        if (fd.get() < 0)
            break;
        struct stat stOpened;
        if (::fstat(fd.get(), &stOpened) != 0 || !isOwnPlainFile(stOpened))
            break;
        // No name left: other processes rotated the log twice since our
        // open, the copy's name has gone to a newer log. Start over.
        if (stOpened.st_nlink == 0)
            continue;
        const LockResult lock = lockWithin(fd.get(), strLogPath, stOpened, budget);
        if (lock == NotLocked)
            break;

        // Another process may have renamed the file to the copy since our
        // open: then the path names a new log (or nothing), and writing
        // here would put the lines into the copy.
        if (lock == Moved || !pathNames(strLogPath, stOpened))
            continue;

        // The path names the file we hold, and while we hold the lock no
        // writer renames it: only now does a second name mean what it says,
        // a hard link that could make the log someone else's file.
        struct stat stLocked;
        if (::fstat(fd.get(), &stLocked) != 0 || stLocked.st_nlink != 1)
            break;
        const std::size_t nLogSize = std::size_t(stLocked.st_size);

        // rename() replaces a symbolic link or file at the copy's path
        // without following it, and refuses a directory; either way nothing
        // but the log changes its name.
        //
        // A log that already holds the rotation size is one the copy could
        // not replace (a directory at its path) or one left by an earlier
        // run: rotate it first, and this text starts the new log. While the
        // copy's place stays taken the log is full, so the log and the copy
        // never hold much more than twice the rotation size together.
        if (nLogSize >= nRotationSize) {
            if (::rename(strLogPath.c_str(), strCopyPath.c_str()) == 0)
                continue;
            break;
        }
        if (!fitsFileSizeLimit(nLogSize + nSize))
            break;
        if (!writeAll(fd.get(), pData, nSize)) {
            // A write cut short (a full disk) would leave part of a line
            // for the next append to run on from: take it back. We hold
            // the lock, so the size before our write is still the end of
            // the last whole append.
            const int nTruncated = ::ftruncate(fd.get(), stLocked.st_size);
            (void)nTruncated;
            break;
        }
        if (nLogSize + nSize >= nRotationSize)
            ::rename(strLogPath.c_str(), strCopyPath.c_str());
        break;
    }
}

ErrorStateKeeper::ErrorStateKeeper() : m_nErrno(errno), m_nSystemError(0) {}

ErrorStateKeeper::~ErrorStateKeeper()
{
    errno = m_nErrno;
}

} // namespace ZuLogFile
