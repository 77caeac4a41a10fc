// The Windows processor group functions under wine: the cases that also run
// on Linux (built and recorded buffers, a stand-in group query, group
// affinities), then the system's own group buffer and times query. One
// line per check; the exit status is 1 when any check failed.

#ifndef _WIN32_WINNT
#  define _WIN32_WINNT 0x0601
#endif
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "processorgroupcases.h"
#include "wintestcheck.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace WinTest;
using ZuProcessorGroups::Layout;

namespace {

const uint32_t RecordSize = ZuPlatform::ProcessorRecordSize;

ZuPlatform::SystemQueryFunction s_pfnPlainQuery = 0;

void runCases(const char *pszKind, const std::vector<ProcessorGroupCases::Case> &vecCases)
{
    for (const ProcessorGroupCases::Case &c : vecCases) {
        std::string strDetail;
        const bool bPassed = c.run(strDetail);
        check(std::string(pszKind) + ": " + c.strName, bPassed, strDetail);
    }
}

template <typename Function>
Function entryPoint(const wchar_t *pszModule, const char *pszName)
{
    FARPROC pfnProc = GetProcAddress(GetModuleHandleW(pszModule), pszName);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(pfnProc));
}

// The system's layout, as the backend reads it.
bool systemLayout(Layout &layout)
{
    DWORD nLength = 0;
    GetLogicalProcessorInformationEx(RelationGroup, 0, &nLength);
    std::vector<unsigned char> buffer(nLength ? nLength : 1);
    if (!GetLogicalProcessorInformationEx(
            RelationGroup, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(&buffer[0]),
            &nLength))
        return false;
    return layout.parse(&buffer[0], nLength, sizeof(KAFFINITY));
}

void checkSystemGroups(Layout &layout)
{
    const bool bTaken = systemLayout(layout);
    check("the system's group buffer is taken", bTaken,
          ProcessorGroupCases::idList(layout) + format(" in %d group(s)", layout.groupCount()));
    if (!bTaken)
        return;
    int nActive = 0;
    for (int g = 0; g < layout.groupCount(); ++g)
        nActive += layout.activeCount(g);
    const DWORD nSystemActive = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    check("the groups' active processors add up to GetActiveProcessorCount", DWORD(nActive) == nSystemActive,
          format("%d and %lu", nActive, static_cast<unsigned long>(nSystemActive)));

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const int nCount = static_cast<int>(info.dwNumberOfProcessors);
    const std::string strExpected = nCount == 1 ? "0" : format("0-%d", nCount - 1);
    check("one group here, with GetSystemInfo's processors",
          layout.groupCount() == 1 && ProcessorGroupCases::idList(layout) == strExpected,
          ProcessorGroupCases::idList(layout) + ", GetSystemInfo " + strExpected);
}

// Forwards group 0 to the plain query, which answers for the one group there is.
int32_t __stdcall plainQueryForGroupZero(uint32_t infoClass, void *input, uint32_t inputLength,
                                         void *buffer, uint32_t length, uint32_t *returnLength)
{
    uint16_t nGroup = 0xffff;
    if (input && inputLength == sizeof(nGroup))
        std::memcpy(&nGroup, input, sizeof(nGroup));
    if (nGroup != 0)
        return ZuProcessorGroups::StatusInvalidInfoClass;
    return s_pfnPlainQuery(infoClass, buffer, length, returnLength);
}

bool plainTimes(int nCount, std::vector<int64_t> &counters)
{
    std::vector<unsigned char> records(std::size_t(nCount) * RecordSize);
    if (s_pfnPlainQuery(8, &records[0], uint32_t(records.size()), 0) != 0)
        return false;
    counters.resize(std::size_t(nCount) * 3);
    for (std::size_t i = 0; i < counters.size(); ++i)
        std::memcpy(&counters[i], &records[(i / 3) * RecordSize + (i % 3) * 8], 8);
    return true;
}

void checkQueryOverSystemLayout(const Layout &layout)
{
    s_pfnPlainQuery = entryPoint<ZuPlatform::SystemQueryFunction>(L"ntdll.dll", "NtQuerySystemInformation");
    const ZuProcessorGroups::GroupQueryFunction pfnGroupQuery =
        entryPoint<ZuProcessorGroups::GroupQueryFunction>(L"ntdll.dll", "NtQuerySystemInformationEx");
    if (pfnGroupQuery) {
        // Not a check: what this system's per-group query says decides only
        // whether the backend could use it on several groups.
        unsigned char records[64 * RecordSize];
        uint16_t nGroup = 0;
        uint32_t nReturned = 0;
        const int32_t nStatus = pfnGroupQuery(8, &nGroup, sizeof(nGroup), records, sizeof(records), &nReturned);
        std::printf("NOTE the per-group times query for group 0: status 0x%08lx, %lu bytes\n",
                    static_cast<unsigned long>(nStatus), static_cast<unsigned long>(nReturned));
    }
    const int nCount = layout.processorCount();
    if (!s_pfnPlainQuery || nCount <= 0) {
        check("times over the system's layout: set-up", false, "no plain query or no layout");
        return;
    }
    std::vector<int64_t> before, after;
    std::vector<unsigned char> records(std::size_t(nCount + 1) * RecordSize, 0xcc);
    const bool bBefore = plainTimes(nCount, before);
    uint32_t nReturned = 0;
    const int32_t nStatus = ZuProcessorGroups::queryProcessorTimes(
        layout, &plainQueryForGroupZero, 8, &records[0], uint32_t(nCount) * RecordSize, &nReturned);
    const bool bAfter = plainTimes(nCount, after);
    bool bBetween = bBefore && bAfter && nStatus == 0;
    for (std::size_t i = 0; bBetween && i < before.size(); ++i) {
        int64_t nValue = 0;
        std::memcpy(&nValue, &records[(i / 3) * RecordSize + (i % 3) * 8], 8);
        bBetween = before[i] <= nValue && nValue <= after[i];
    }
    bool bUntouched = true;
    for (std::size_t n = std::size_t(nCount) * RecordSize; n < records.size(); ++n)
        bUntouched = bUntouched && records[n] == 0xcc;
    check("times over the system's layout: the plain query's records, in order",
          bBetween && bUntouched && nReturned == uint32_t(nCount) * RecordSize,
          format("status 0x%08lx, %lu bytes", static_cast<unsigned long>(nStatus),
                 static_cast<unsigned long>(nReturned)));
}

} // namespace

int main()
{
    // Plain line feeds: the output is read on the build host.
    _setmode(_fileno(stdout), _O_BINARY);

    runCases("layout", ProcessorGroupCases::layoutCases());
    runCases("times of every group", ProcessorGroupCases::queryCases());
    runCases("availability", ProcessorGroupCases::availabilityCases());
    Layout layout;
    checkSystemGroups(layout);
    checkQueryOverSystemLayout(layout);

    return summary();
}
