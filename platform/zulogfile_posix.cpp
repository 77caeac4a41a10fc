#include "zulogfile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often an append starts over because another process renamed the log
// between our open and our lock; each start over means a rotation happened,
// so a few are plenty.
const int MaxOpenAttempts = 16;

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

bool lockExclusive(int nFd)
{
    while (::flock(nFd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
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
    const int nSavedErrno = errno;
    for (int nAttempt = 0; nAttempt < MaxOpenAttempts; ++nAttempt) {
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
        if (!lockExclusive(fd.get()))
            break;

        // Another process may have renamed the file to the copy since our
        // open: then the path names a new log (or nothing), and writing
        // here would put the lines into the copy.
        struct stat stPath;
        if (::lstat(strLogPath.c_str(), &stPath) != 0 || !sameFile(stPath, stOpened))
            continue;

        // The path names the file we hold, and while we hold the lock no
        // writer renames it: only now does a second name mean what it says,
        // a hard link that could make the log someone else's file.
        struct stat stLocked;
        if (::fstat(fd.get(), &stLocked) != 0 || stLocked.st_nlink != 1)
            break;
        // The log only grows past the rotation size when the copy could
        // not take its place; then stop adding to it.
        if (std::size_t(stLocked.st_size) < 2 * nRotationSize
            && !writeAll(fd.get(), pData, nSize)) {
            // A write cut short (a full disk) would leave part of a line
            // for the next append to run on from: take it back. We hold
            // the lock, so the size before our write is still the end of
            // the last whole append.
            const int nTruncated = ::ftruncate(fd.get(), stLocked.st_size);
            (void)nTruncated;
        }

        // rename() replaces a symbolic link or file at the copy's path
        // without following it, and refuses a directory; either way nothing
        // but the log changes its name.
        struct stat stWritten;
        if (::fstat(fd.get(), &stWritten) == 0 && std::size_t(stWritten.st_size) >= nRotationSize)
            ::rename(strLogPath.c_str(), strCopyPath.c_str());
        break;
    }
    // The caller's last error code is its own business, not the log's.
    errno = nSavedErrno;
}

} // namespace ZuLogFile
