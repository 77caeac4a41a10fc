#ifndef LOGFILESHIM_H
#define LOGFILESHIM_H

// A link-time shim between the log writer and the C library, for the tests
// that need to catch the writer at a given point. The test executable is
// linked with -Wl,--wrap=open,--wrap=rename, so every open() and rename()
// of the objects linked into it comes here first; until a test arms it, the
// shim only passes the calls on.

#include <string>

namespace LogFileShim {

// Once: when the next open() of a path ending in strSuffix has succeeded,
// writes one byte to nSignalFd and waits for one byte on nWaitFd before
// returning the descriptor, so that another process can act while the
// writer holds the file it opened but has not looked at it yet.
void pauseAfterOpen(const std::string &strSuffix, int nSignalFd, int nWaitFd);

// From now on: before every rename() of a path ending in strSuffix, gives
// the file a second name in strFolder, made of the monotonic clock's
// nanoseconds and the process id. The log writer renames the log to its
// copy only while it holds the log's lock, so the names sort in the order
// of the rotations, across processes, and every generation of the log is
// kept. The name is taken back when the rename fails.
void keepRenamed(const std::string &strSuffix, const std::string &strFolder);

} // namespace LogFileShim

#endif // LOGFILESHIM_H
