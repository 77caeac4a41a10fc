#ifndef LOGFILESHIM_REDIRECT_H
#define LOGFILESHIM_REDIRECT_H

// Included first when the test compiles the Windows log file layer: the
// system's declarations come in as they are, then the layer's calls of
// CreateFileW and MoveFileExW are renamed to the shim's.

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

extern "C" HANDLE WINAPI zuShimCreateFileW(LPCWSTR pszName, DWORD nAccess, DWORD nShare,
                                           LPSECURITY_ATTRIBUTES pSecurity, DWORD nDisposition,
                                           DWORD nFlags, HANDLE hTemplate);
extern "C" BOOL WINAPI zuShimMoveFileExW(LPCWSTR pszExisting, LPCWSTR pszNew, DWORD nFlags);

#define CreateFileW zuShimCreateFileW
#define MoveFileExW zuShimMoveFileExW

#endif // LOGFILESHIM_REDIRECT_H
