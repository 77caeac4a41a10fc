#ifndef ZULOGFILE_H
#define ZULOGFILE_H

// The file side of the diagnostic log, without Qt: the append policy
// (locking, waiting, starting over, rotating) in zulogfile.cpp, on the
// primitives of one source file per operating system (zulogfile_p.h),
// picked by the build.

#include <cstddef>
#include <string>

namespace ZuLogFile {

// How long an append pauses for the lock of a log that another process
// holds, while the log does not change, before it drops its text. Writers
// hold the lock for a few system calls, so only a stalled or hostile
// holder makes an append wait this long. The pauses are counted, not the
// time that passes, so that a machine with more busy processes than
// processors, where every writer also waits for a processor, does not make
// appends give up.
const int LockWaitMilliseconds = 50;
// However the log changes meanwhile (other writers taking the lock in
// turn), an append pauses no longer than this in all.
const int LockWaitLimitMilliseconds = 250;

// Appends the nSize bytes at pData to the log at strLogPath (UTF-8) with a
// single write, creating the log readable and writable by its owner only.
// Once the log holds nRotationSize bytes or more it is renamed to
// strCopyPath, replacing any earlier copy, and the next append starts a new
// log. If the copy cannot take the log's place, the log is left as it is and
// takes no further appends; the first append after the copy's place is free
// again rotates it and starts the new log. So after any append the log
// holds less than nRotationSize bytes (or, while the copy's place is taken,
// less than nRotationSize plus that append) and the copy less than
// nRotationSize plus one append.
//
// Several processes may append to one log at once: every append is whole,
// never interleaved with another, and lands in the file that is the log
// while it is written; an append that finds the log rotated away under it
// starts over on the current one. It waits for another process's lock as
// long as LockWaitMilliseconds and LockWaitLimitMilliseconds say, then
// drops its text. Only a regular file that belongs to the current user and
// has no other name is written; a symbolic link, directory or other object
// at either path is never written through. On POSIX, an append that would
// take the log past the process's file-size limit (RLIMIT_FSIZE) is
// dropped, so that it raises no SIGXFSZ. Every failure is dropped silently,
// and errno (on Windows also the last error code) is as the caller left it.
void append(const std::string &strLogPath, const std::string &strCopyPath,
            const char *pData, std::size_t nSize, std::size_t nRotationSize);

// The calling thread's error state: errno, and on Windows also the last
// error code.
struct ErrorState
{
    int nErrno;
    unsigned long nSystemError;
};

// The error state as it is now, which taking it does not change.
ErrorState currentErrorState();
// Puts back an error state taken earlier.
void restoreErrorState(const ErrorState &state);

} // namespace ZuLogFile

#endif // ZULOGFILE_H
