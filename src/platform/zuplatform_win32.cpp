// Windows backend of the operating-system layer.
//
// Processor groups. Past 64 logical processors Windows splits them into
// groups, and its older calls (GetSystemInfo, the per-processor times
// query, the affinity masks) see one group only: the calling thread's, or
// the process's. Where the system has several groups and every entry point
// that reads them is there (GetLogicalProcessorInformationEx,
// GetActiveProcessorCount, NtQuerySystemInformationEx; all from Windows 7
// on, looked up at run time, the last of them answering for group 0), the
// backend lists the active processors of every group, group 0's first, and
// fills the times records group by group. Everywhere else, one group
// included, it keeps to the one group those older calls see, as it always
// has: GetSystemInfo's count, NtQuerySystemInformation's records, ids equal
// to indexes.
//
// Availability. Windows never stops a processor it has started, so every
// listed processor is online. Which of them the process may use comes from
// GetProcessGroupAffinity (the groups it has threads in) and
// GetProcessAffinityMask (its mask, while it runs in one group); see
// ZuProcessorGroups::updateAvailability for the rule.

#include "zuplatform.h"

#include "processorgroups.h"
#include "windowsrecords.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace {

// GetActiveProcessorCount's group number for "every group".
const WORD AllProcessorGroups = 0xffff;

typedef BOOL(WINAPI *LogicalProcessorInformationFunction)(int relationship, void *buffer,
                                                          DWORD *length);
typedef DWORD(WINAPI *ActiveProcessorCountFunction)(WORD group);
typedef BOOL(WINAPI *ProcessGroupAffinityFunction)(HANDLE process, USHORT *count, USHORT *groups);

// An entry point of a module already loaded in every process; null when
// the module or the entry point is missing.
template <typename Function>
Function findEntryPoint(const wchar_t *pszModule, const char *pszName)
{
    HMODULE hModule = GetModuleHandleW(pszModule);
    if (!hModule)
        return nullptr;
    FARPROC pfnProc = GetProcAddress(hModule, pszName);
    // GetProcAddress hands back a generic entry point; going through the
    // no-argument function type tells the compiler the change of
    // signature is meant.
    return pfnProc ? reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(pfnProc)) : nullptr;
}

// How the backend sees the processors, settled at the first call for the
// whole process.
struct Processors
{
    Processors();

    // True when every group's processors are listed (see the top of this
    // file); layout then holds them. When false, layout is the one group
    // GetSystemInfo counts, numbered as indexes.
    bool bGroups;
    ZuProcessorGroups::Layout layout;
    ZuProcessorGroups::GroupQueryFunction pfnGroupQuery;
    ProcessGroupAffinityFunction pfnProcessGroupAffinity;
};

int systemInfoProcessorCount()
{
    SYSTEM_INFO info;
    ZeroMemory(&info, sizeof(info));
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

// The system's groups, or an empty layout when it does not tell them.
ZuProcessorGroups::Layout systemGroups(LogicalProcessorInformationFunction pfnInformation)
{
    ZuProcessorGroups::Layout layout;
    DWORD nLength = 0;
    if (pfnInformation(ZuWindowsRecords::RelationGroup, nullptr, &nLength)
        || GetLastError() != ERROR_INSUFFICIENT_BUFFER || nLength == 0)
        return layout;
    std::vector<unsigned char> vecBuffer(nLength);
    if (!pfnInformation(ZuWindowsRecords::RelationGroup, &vecBuffer[0], &nLength)
        || nLength > vecBuffer.size())
        return layout;
    layout.parse(&vecBuffer[0], nLength, sizeof(KAFFINITY));
    return layout;
}

Processors::Processors()
    : bGroups(false)
    , pfnGroupQuery(findEntryPoint<ZuProcessorGroups::GroupQueryFunction>(
          L"ntdll.dll", "NtQuerySystemInformationEx"))
    , pfnProcessGroupAffinity(
          findEntryPoint<ProcessGroupAffinityFunction>(L"kernel32.dll", "GetProcessGroupAffinity"))
{
    // Whatever is looked up here, the caller's last error code stays.
    const DWORD nSavedError = GetLastError();
    const LogicalProcessorInformationFunction pfnInformation =
        findEntryPoint<LogicalProcessorInformationFunction>(L"kernel32.dll",
                                                            "GetLogicalProcessorInformationEx");
    const ActiveProcessorCountFunction pfnActiveCount =
        findEntryPoint<ActiveProcessorCountFunction>(L"kernel32.dll", "GetActiveProcessorCount");
    if (pfnInformation && pfnActiveCount && pfnGroupQuery) {
        ZuProcessorGroups::Layout groups = systemGroups(pfnInformation);
        // The groups' own counts must add up to the system's: a buffer
        // that says otherwise is not trusted.
        int nActive = 0;
        for (int g = 0; g < groups.groupCount(); ++g)
            nActive += groups.activeCount(g);
        // And the per-group query must answer for a group: an entry point
        // that is there but knows nothing of this class is as good as none.
        if (groups.groupCount() > 1 && DWORD(nActive) == pfnActiveCount(AllProcessorGroups)) {
            unsigned char aRecords[ZuProcessorGroups::MaxProcessorsPerGroup
                                   * ZuPlatform::ProcessorRecordSize];
            uint16_t nGroup = 0;
            uint32_t nReturned = 0;
            if (pfnGroupQuery(ZuPlatform::ProcessorPerformanceInformation, &nGroup, sizeof(nGroup),
                              aRecords, sizeof(aRecords), &nReturned) == 0) {
                bGroups = true;
                layout = groups;
            }
        }
    }
    if (!bGroups)
        layout = ZuProcessorGroups::Layout::singleGroup(systemInfoProcessorCount());
    SetLastError(nSavedError);
}

const Processors &processors()
{
    static const Processors s_processors;
    return s_processors;
}

// The per-processor times query over every group.
int32_t ZU_SYSTEM_API queryEveryGroup(uint32_t infoClass, void *buffer, uint32_t length,
                                      uint32_t *returnLength)
{
    const Processors &state = processors();
    return ZuProcessorGroups::queryProcessorTimes(state.layout, state.pfnGroupQuery, infoClass,
                                                  buffer, length, returnLength);
}

// A variable that lives in this module's own image: the memory region
// holding it tells which module the component was loaded from.
const char s_moduleAnchor = 0;

// Entry points of Windows 7 and later, looked up at run time so that the
// component still loads where they are missing.
typedef BOOL(WINAPI *ThreadGroupAffinityFunction)(HANDLE thread, GROUP_AFFINITY *affinity);

// RelationAll: every kind of record.
const int RelationAllRecords = 0xffff;

// The records of GetLogicalProcessorInformationEx(RelationAll); empty when
// the function is missing or fails.
std::vector<unsigned char> logicalProcessorRecords()
{
    std::vector<unsigned char> vecBuffer;
    const LogicalProcessorInformationFunction pfnQuery =
        findEntryPoint<LogicalProcessorInformationFunction>(L"kernel32.dll", "GetLogicalProcessorInformationEx");
    if (!pfnQuery)
        return vecBuffer;
    // The length asked for can grow between the calls (a processor added
    // in between): a few rounds, then give up.
    DWORD nLength = 0;
    for (int nRound = 0; nRound < 4; ++nRound) {
        vecBuffer.resize(nLength);
        if (pfnQuery(RelationAllRecords, nLength ? &vecBuffer[0] : nullptr, &nLength)) {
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
        findEntryPoint<ThreadGroupAffinityFunction>(L"kernel32.dll", "GetThreadGroupAffinity");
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
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return std::string();
    std::string strResult(static_cast<std::string::size_type>(nBytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, pszText, nLength, &strResult[0], nBytes, nullptr, nullptr) != nBytes)
        return std::string();
    return strResult;
}

} // namespace

namespace ZuPlatform {

int processorCount()
{
    const Processors &state = processors();
    return state.bGroups ? state.layout.processorCount() : systemInfoProcessorCount();
}

SystemQueryFunction findSystemQuery()
{
    if (processors().bGroups)
        return &queryEveryGroup;
    // ntdll is mapped into every process; it is looked up, never loaded.
    return findEntryPoint<SystemQueryFunction>(L"ntdll.dll", "NtQuerySystemInformation");
}

int processorId(int nIndex)
{
    if (processors().bGroups)
        return processors().layout.processorId(nIndex);
    // The query fills the records of the calling thread's group, processor
    // 0 of the group first, and GetSystemInfo counts that group only: the
    // index is the number within the group, and the group counts as 0.
    if (nIndex < 0 || nIndex >= ProcessorsPerGroup)
        return -1;
    return nIndex;
}

AvailabilityResult readProcessorAvailability(unsigned char *pFlags, int nCount)
{
    if (nCount <= 0)
        return AvailabilityUnchanged;
    if (!pFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return AvailabilityFailed;
    }
    const Processors &state = processors();
    // The backend that sees one group sees it as group 0.
    USHORT aGroups[64] = {0};
    USHORT nGroups = 1;
    if (state.bGroups) {
        // Without an answer (more groups than the array holds, or no
        // such call) the process is not known to run in one group, and so
        // not known to be confined.
        nGroups = USHORT(sizeof(aGroups) / sizeof(aGroups[0]));
        if (!state.pfnProcessGroupAffinity
            || !state.pfnProcessGroupAffinity(GetCurrentProcess(), &nGroups, aGroups))
            nGroups = 0;
    }
    DWORD_PTR nProcessMask = 0;
    DWORD_PTR nSystemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &nProcessMask, &nSystemMask))
        return AvailabilityFailed;
    const bool bChanged = ZuProcessorGroups::updateAvailability(
        state.layout, aGroups, nGroups, uint64_t(nProcessMask), pFlags, nCount);
    return bChanged ? AvailabilityChanged : AvailabilityUnchanged;
}

ZuTopology::Topology processorTopology()
{
    // A lookup that never fails leaves the caller's last error code alone.
    const DWORD nSavedError = GetLastError();
    const std::vector<unsigned char> vecRecords = logicalProcessorRecords();
    ZuTopology::Topology topology;
    if (!vecRecords.empty()) {
        topology = ZuTopology::parseWindows(&vecRecords[0], vecRecords.size(), int(sizeof(KAFFINITY)));
        // Where the backend lists every group, processorId() gives each
        // processor its own group's ids; where it sees one group, that is
        // the thread's own, named group 0.
        if (!processors().bGroups)
            topology = ZuTopology::keepGroupAsFirst(topology, currentGroup());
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
