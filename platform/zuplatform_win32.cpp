// Windows backend of the operating-system layer.

#include "zuplatform.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

namespace {

// A variable that lives in this module's own image: the memory region
// holding it tells which module the component was loaded from.
const char s_moduleAnchor = 0;

// UTF-16 to UTF-8; empty when the conversion fails.
std::string toUtf8(const wchar_t *pszText, int nLength)
{
    if (nLength <= 0)
        return std::string();
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, 0, 0, 0, 0);
    if (nBytes <= 0)
        return std::string();
    std::string strResult(static_cast<std::string::size_type>(nBytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, &strResult[0], nBytes, 0, 0) != nBytes)
        return std::string();
    return strResult;
}

} // namespace

namespace ZuPlatform {

int processorCount()
{
    SYSTEM_INFO info;
    ZeroMemory(&info, sizeof(info));
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

SystemQueryFunction findSystemQuery()
{
    // ntdll is mapped into every process; it is looked up, never loaded.
    HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    if (!hNtdll)
        return 0;
    FARPROC pfnProc = GetProcAddress(hNtdll, "NtQuerySystemInformation");
    if (!pfnProc)
        return 0;
    // GetProcAddress hands back a generic entry point; going through the
    // no-argument function type tells the compiler the change of
    // signature is meant.
    return reinterpret_cast<SystemQueryFunction>(reinterpret_cast<void (*)(void)>(pfnProc));
}

int processorId(int nIndex)
{
    // The query fills the records of the calling thread's group, processor
    // 0 of the group first, and GetSystemInfo counts that group only: the
    // index is the number within the group, and the group counts as 0.
    if (nIndex < 0 || nIndex >= ProcessorsPerGroup)
        return -1;
    return nIndex;
}

unsigned long lastErrorCode()
{
    return GetLastError();
}

std::string componentFilePath()
{
    MEMORY_BASIC_INFORMATION memoryInfo;
    ZeroMemory(&memoryInfo, sizeof(memoryInfo));
    if (VirtualQuery(&s_moduleAnchor, &memoryInfo, sizeof(memoryInfo)) == 0)
        return std::string();
    HMODULE hModule = static_cast<HMODULE>(memoryInfo.AllocationBase);
    if (!hModule)
        return std::string();

    wchar_t szPath[MAX_PATH];
    const DWORD nLength = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    // Zero is a failure; a full buffer means the name was cut short.
    if (nLength == 0 || nLength >= MAX_PATH)
        return std::string();
    return toUtf8(szPath, static_cast<int>(nLength));
}

char pathSeparator()
{
    return '\\';
}

bool highContrastActive()
{
    HIGHCONTRASTW highContrast;
    ZeroMemory(&highContrast, sizeof(highContrast));
    highContrast.cbSize = sizeof(highContrast);
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(highContrast), &highContrast, 0))
        return false;
    return (highContrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

} // namespace ZuPlatform
