#include "logfileshim_win32.h"

#include <cstdio>

namespace {

struct Pause
{
    volatile LONG nArmed;
    HANDLE hOpened;
    HANDLE hGo;
};

struct Keeper
{
    bool bArmed;
    std::wstring strSuffix;
    std::wstring strFolder;
};

Pause s_pause = {0, 0, 0};
Keeper s_keeper = {false, std::wstring(), std::wstring()};

bool endsWith(LPCWSTR pszText, const std::wstring &strSuffix)
{
    const std::wstring strText(pszText ? pszText : L"");
    return strText.size() >= strSuffix.size()
        && strText.compare(strText.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

} // namespace

namespace LogFileShim {

void pauseAfterOpen(HANDLE hOpened, HANDLE hGo)
{
    s_pause.hOpened = hOpened;
    s_pause.hGo = hGo;
    InterlockedExchange(&s_pause.nArmed, 1);
}

void keepRenamed(const std::wstring &strSuffix, const std::wstring &strFolder)
{
    s_keeper.strSuffix = strSuffix;
    s_keeper.strFolder = strFolder;
    s_keeper.bArmed = true;
}

} // namespace LogFileShim

extern "C" HANDLE WINAPI zuShimCreateFileW(LPCWSTR pszName, DWORD nAccess, DWORD nShare,
                                           LPSECURITY_ATTRIBUTES pSecurity, DWORD nDisposition,
                                           DWORD nFlags, HANDLE hTemplate)
{
    HANDLE hFile = CreateFileW(pszName, nAccess, nShare, pSecurity, nDisposition, nFlags, hTemplate);
    if (hFile != INVALID_HANDLE_VALUE && (nAccess & FILE_APPEND_DATA)
        && InterlockedCompareExchange(&s_pause.nArmed, 0, 1) == 1) {
        const DWORD nError = GetLastError();
        SetEvent(s_pause.hOpened);
        WaitForSingleObject(s_pause.hGo, INFINITE);
        SetLastError(nError);
    }
    return hFile;
}

extern "C" BOOL WINAPI zuShimMoveFileExW(LPCWSTR pszExisting, LPCWSTR pszNew, DWORD nFlags)
{
    if (!s_keeper.bArmed || !endsWith(pszExisting, s_keeper.strSuffix))
        return MoveFileExW(pszExisting, pszNew, nFlags);
    // Linked before the move: once the copy has its name, another writer
    // may fill the next log and replace the copy at any time.
    LARGE_INTEGER nNow;
    QueryPerformanceCounter(&nNow);
    wchar_t szName[64];
    swprintf(szName, 64, L"\\%020llu-%010lu", (unsigned long long)nNow.QuadPart,
             (unsigned long)GetCurrentProcessId());
    const std::wstring strKept = s_keeper.strFolder + szName;
    const bool bKept = CreateHardLinkW(strKept.c_str(), pszExisting, 0) != FALSE;
    const BOOL bMoved = MoveFileExW(pszExisting, pszNew, nFlags);
    const DWORD nError = GetLastError();
    if (!bMoved && bKept)
        DeleteFileW(strKept.c_str());
    SetLastError(nError);
    return bMoved;
}
