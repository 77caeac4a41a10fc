#include "zulogfile.h"
#include "zulogfile_p.h"

namespace {

using namespace ZuLogFile;
using namespace ZuLogFile::Native;

// How often one append opens the log again because another writer rotated
// it under us. Each time means a whole log of other writers' lines; this
// many in one append is no contention but someone renaming the log on
// purpose.
const int MaxStartOvers = 100;

// Keeps the calling thread's error state from its making and puts it back
// when it goes.
class ErrorStateKeeper
{
public:
    ErrorStateKeeper() : m_state(currentErrorState()) {}
    ~ErrorStateKeeper() { restoreErrorState(m_state); }

private:
    ErrorStateKeeper(const ErrorStateKeeper &);
    ErrorStateKeeper &operator=(const ErrorStateKeeper &);
    const ErrorState m_state;
};

// The time an append may spend pausing for the lock. It counts the pauses
// as the system's pause primitive counts them (what was asked, at most a
// timer tick more), not the time that passes: on a machine with more busy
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
        : m_nStalled(nStalledMilliseconds * 1000LL), m_nStalledLeft(m_nStalled),
          m_nLeft(nLimitMilliseconds * 1000LL) {}
    bool isSpent() const { return m_nStalledLeft <= 0 || m_nLeft <= 0; }
    // Another writer has written to the log since the last pause.
    void progressSeen() { m_nStalledLeft = m_nStalled; }
    // Pauses for nMicroseconds or what is left, whichever is less.
    void pause(long long nMicroseconds)
    {
        if (nMicroseconds > m_nStalledLeft)
            nMicroseconds = m_nStalledLeft;
        if (nMicroseconds > m_nLeft)
            nMicroseconds = m_nLeft;
        const long long nCounted = Native::pause(nMicroseconds);
        m_nStalledLeft -= nCounted;
        m_nLeft -= nCounted;
    }

private:
    const long long m_nStalled;
    long long m_nStalledLeft;
    long long m_nLeft;
};

// The pauses of one wait: doubling from the first to the longest.
class Backoff
{
public:
    Backoff() : m_nPause(FirstPauseMicroseconds) {}
    void pause(LockWaitBudget &budget)
    {
        budget.pause(m_nPause);
        m_nPause = m_nPause * 2 < LongestPauseMicroseconds ? m_nPause * 2 : LongestPauseMicroseconds;
    }

private:
    long long m_nPause;
};

enum LockResult { Locked, Moved, NotLocked };

// Takes the log's lock. The systems' locks wait without a time limit, so
// the lock is tried again after pauses while the budget lasts; between
// tries the path is looked at again, as waiting for the lock of a file
// that another writer has rotated away is of no use.
LockResult lockWithin(File &file, const Path &path, const FileInfo &opened, LockWaitBudget &budget)
{
    Backoff backoff;
    unsigned long long nLastSize = opened.nSize;
    for (;;) {
        const LockAttempt attempt = file.tryLock();
        if (attempt == LockTaken)
            return Locked;
        if (attempt == LockFailed)
            return NotLocked;
        if (!pathNames(path, opened))
            return Moved;
        FileInfo now;
        if (file.info(now) && now.nSize != nLastSize) {
            nLastSize = now.nSize;
            budget.progressSeen();
        }
        if (budget.isSpent())
            return NotLocked;
        backoff.pause(budget);
    }
}

// Moves the log to the copy's path. A system may refuse to replace a copy
// that some process still holds open, as a writer does that waits for the
// lock of a log rotated away under it until it notices; such a writer lets
// go within one of its pauses, so the move is tried again while the budget
// lasts. What waiting cannot mend (a folder at the copy's path) ends it.
bool rotateWithin(const Path &log, const Path &copy, LockWaitBudget &budget)
{
    Backoff backoff;
    for (;;) {
        const RenameResult result = Native::rename(log, copy);
        if (result == Renamed)
            return true;
        if (result == RenameRefused || budget.isSpent())
            return false;
        backoff.pause(budget);
    }
}

} // namespace

namespace ZuLogFile {

void append(const std::string &strLogPath, const std::string &strCopyPath,
            const char *pData, std::size_t nSize, std::size_t nRotationSize)
{
    // The caller's last error code is its own business, not the log's.
    const ErrorStateKeeper keeper;
    Path log;
    Path copy;
    if (!toPath(strLogPath, log) || !toPath(strCopyPath, copy))
        return;
    // One budget for all attempts: however often the append starts over,
    // the caller waits no longer.
    LockWaitBudget budget(LockWaitMilliseconds, LockWaitLimitMilliseconds);
    for (int nStartOver = 0; nStartOver <= MaxStartOvers; ++nStartOver) {
        // Each start over follows a rotation: another writer got on.
        if (nStartOver > 0)
            budget.progressSeen();
        File file;
        if (!file.open(log))
            break;
        FileInfo opened;
        if (!file.info(opened) || !opened.bOwnPlainFile)
            break;
        // No name left: other processes rotated the log twice since our
        // open, the copy's name has gone to a newer log (where the system
        // lets a rename replace a file held open). Start over.
        if (opened.nLinks == 0)
            continue;
        const LockResult lock = lockWithin(file, log, opened, budget);
        if (lock == NotLocked)
            break;

        // Another process may have renamed the file to the copy since our
        // open: then the path names a new log (or nothing), and writing
        // here would put the lines into the copy.
        if (lock == Moved || !pathNames(log, opened))
            continue;

        // The path names the file we hold, and while we hold the lock no
        // writer renames it: only now does a second name mean what it says,
        // a hard link that could make the log someone else's file.
        FileInfo locked;
        if (!file.info(locked) || locked.nLinks != 1)
            break;
        const std::size_t nLogSize = std::size_t(locked.nSize);

        // The rename replaces a file or link at the copy's path without
        // following it, and refuses a directory; either way nothing but
        // the log changes its name.
        //
        // A log that already holds the rotation size is one the copy could
        // not replace (a folder at its path, or a copy still held open) or
        // one left by an earlier run: rotate it first, and this text starts
        // the new log. While the copy's place stays taken the log is full,
        // so the log and the copy never hold much more than twice the
        // rotation size together.
        if (nLogSize >= nRotationSize) {
            if (rotateWithin(log, copy, budget))
                continue;
            break;
        }
        if (!file.prepareWrite(locked.nSize, nSize))
            break;
        if (!file.write(pData, nSize)) {
            // A write cut short (a full disk) would leave part of a line
            // for the next append to run on from: take it back. We hold
            // the lock, so the size before our write is still the end of
            // the last whole append.
            file.truncate(locked.nSize);
            break;
        }
        if (nLogSize + nSize >= nRotationSize)
            Native::rename(log, copy);
        break;
    }
}

} // namespace ZuLogFile
