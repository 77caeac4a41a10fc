// Windows backend of the operating-system layer.

#include "zuplatform.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace {

// A variable that lives in this module's own image: the memory region
// holding it tells which module the component was loaded from.
const char s_moduleAnchor = 0;

// Entry points of Windows 7 and later, looked up at run time so that the
// component still loads where they are missing.
typedef BOOL(WINAPI *LogicalProcessorInformationFunction)(DWORD relationship, void *buffer,
                                                          DWORD *returnedLength);
typedef BOOL(WINAPI *ThreadGroupAffinityFunction)(HANDLE thread, GROUP_AFFINITY *affinity);

// RelationAll: every kind of record.
const DWORD RelationAllRecords = 0xffff;

template <typename Function>
Function findKernel32Function(const char *pszName)
{
    HMODULE hKernel32 = GetModuleHandleW(L"kernel32.dll");
    FARPROC pfnProc = hKernel32 ? GetProcAddress(hKernel32, pszName) : 0;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(pfnProc));
}

// The records of GetLogicalProcessorInformationEx(RelationAll); empty when
// the function is missing or fails.
std::vector<unsigned char> logicalProcessorRecords()
{
    std::vector<unsigned char> vecBuffer;
    const LogicalProcessorInformationFunction pfnQuery =
        findKernel32Function<LogicalProcessorInformationFunction>("GetLogicalProcessorInformationEx");
    if (!pfnQuery)
        return vecBuffer;
    // The length asked for can grow between the calls (a processor added
    // in between): a few rounds, then give up.
    DWORD nLength = 0;
    for (int nRound = 0; nRound < 4; ++nRound) {
        vecBuffer.resize(nLength);
        if (pfnQuery(RelationAllRecords, nLength ? &vecBuffer[0] : 0, &nLength)) {
            vecBuffer.resize(nLength);
            return vecBuffer;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || nLength == 0)
            break;
    }
    vecBuffer.clear();
    return vecBuffer;
}

// The calling thread's processor group; 0 where groups are not known.
int currentGroup()
{
    const ThreadGroupAffinityFunction pfnAffinity =
        findKernel32Function<ThreadGroupAffinityFunction>("GetThreadGroupAffinity");
    GROUP_AFFINITY affinity;
    ZeroMemory(&affinity, sizeof(affinity));
    if (!pfnAffinity || !pfnAffinity(GetCurrentThread(), &affinity))
        return 0;
    return affinity.Group;
}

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

ZuTopology::Topology processorTopology()
{
    // A lookup that never fails leaves the caller's last error code alone.
    const DWORD nSavedError = GetLastError();
    const std::vector<unsigned char> vecRecords = logicalProcessorRecords();
    ZuTopology::Topology topology;
    if (!vecRecords.empty()) {
        // The ids of processorId() name the thread's own group as group 0.
        topology = ZuTopology::keepGroupAsFirst(
            ZuTopology::parseWindows(&vecRecords[0], vecRecords.size(), int(sizeof(KAFFINITY))),
            currentGroup());
    }
    SetLastError(nSavedError);
    return topology;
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

} // namespace ZuPlatform
