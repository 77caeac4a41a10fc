#ifndef LOGFILESHIM_WIN32_H
#define LOGFILESHIM_WIN32_H

// A compile-time shim between the Windows log file layer and the system,
// for the checks that need to catch the layer at a given point. The test
// compiles zulogfile_win32.cpp with logfileshim_redirect.h included first,
// which sends its CreateFileW and MoveFileExW calls here; until a check
// arms the shim, it only passes the calls on.

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace LogFileShim {

// Once: when the next CreateFileW that opens a file for appending has
// succeeded, sets hOpened and waits for hGo before returning the handle, so
// that another thread can act while the layer holds the file it opened but
// has not looked at it yet.
void pauseAfterOpen(HANDLE hOpened, HANDLE hGo);

// From now on: before every MoveFileExW from a path ending in strSuffix,
// gives the file a second name in strFolder, made of the performance
// counter and the process id (taken back when the move fails). The layer
// moves the log to its copy only while it holds the log's lock, so the
// names sort in the order of the rotations, across processes, and every
// generation of the log is kept.
void keepRenamed(const std::wstring &strSuffix, const std::wstring &strFolder);

} // namespace LogFileShim

#endif // LOGFILESHIM_WIN32_H
