// The Windows backend's processor values beyond the load: the DPC and
// interrupt times of the per-processor times records, the job object's
// CPU rate control and the processors' clocks. Windows keeps no counter of
// one process's time per processor, so the process's own share is not
// available there.

#include "zuinsight.h"
#include "zuplatform.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace ZuPlatform {

namespace {

template <typename Function>
Function entryPoint(HMODULE hModule, const char *pszName)
{
    FARPROC pfnProc = hModule ? GetProcAddress(hModule, pszName) : nullptr;
    return pfnProc ? reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(pfnProc)) : nullptr;
}

// JOBOBJECT_CPU_RATE_CONTROL_INFORMATION: the flags and one 32-bit union
// (CpuRate, Weight, or MinRate and MaxRate).
struct JobCpuRate
{
    DWORD nControlFlags;
    DWORD nRate;
};
const int JobObjectCpuRateControlInformationClass = 15;

// CallNtPowerInformation's information level for the processors' clocks.
const int ProcessorInformationLevel = 11;
typedef LONG(WINAPI *PowerInformationFunction)(int, PVOID, ULONG, PVOID, ULONG);

typedef BOOL(WINAPI *IsProcessInJobFunction)(HANDLE, HANDLE, PBOOL);
typedef BOOL(WINAPI *QueryJobFunction)(HANDLE, int, LPVOID, DWORD, LPDWORD);

struct GroupAffinityRecord
{
    ULONG_PTR nMask;
    WORD nGroup;
    WORD anReserved[3];
};
typedef BOOL(WINAPI *ThreadGroupAffinityFunction)(HANDLE, GroupAffinityRecord *);

} // namespace

unsigned timeSplitKinds() { return ZuBreakdown::windowsKinds(); }

struct TimeSplitReader::Data
{
    std::vector<unsigned char> vecRecords;
};

TimeSplitReader::TimeSplitReader() : m_pData(new Data) {}
TimeSplitReader::~TimeSplitReader() { delete m_pData; }

bool TimeSplitReader::read(ZuBreakdown::Counters *pCounters, int nCount, std::string *pReason)
{
    return read(pCounters, nullptr, nCount, pReason);
}

bool TimeSplitReader::read(ZuBreakdown::Counters *pCounters, unsigned char *pbRead, int nCount,
                           std::string *pReason)
{
    if (nCount <= 0)
        return true;
    if (pbRead)
        std::fill(pbRead, pbRead + nCount, 0);
    const SystemQueryFunction pfnQuery = findSystemQuery();
    if (!pfnQuery) {
        if (pReason)
            *pReason = "no per-processor times query";
        return false;
    }
    m_pData->vecRecords.resize(std::size_t(nCount) * ZuBreakdown::WindowsRecordSize);
    const int32_t nStatus = pfnQuery(ProcessorPerformanceInformation, &m_pData->vecRecords[0],
                                     uint32_t(m_pData->vecRecords.size()), nullptr);
    if (nStatus != 0) {
        if (pReason)
            *pReason = "the per-processor times query failed (status " + std::to_string(nStatus) + ")";
        return false;
    }
    ZuBreakdown::parseWindows(&m_pData->vecRecords[0], std::size_t(nCount), pCounters);
    // The query writes a record for every processor it lists.
    if (pbRead)
        std::fill(pbRead, pbRead + nCount, 1);
    return true;
}

ZuQuota::Quota readCpuQuota()
{
    HMODULE hKernel = GetModuleHandleW(L"kernel32.dll");
    const IsProcessInJobFunction pfnInJob = entryPoint<IsProcessInJobFunction>(hKernel, "IsProcessInJob");
    const QueryJobFunction pfnQuery =
        entryPoint<QueryJobFunction>(hKernel, "QueryInformationJobObject");
    if (!pfnInJob || !pfnQuery) {
        ZuQuota::Quota quota;
        quota.strReason = "the system has no job object calls";
        return quota;
    }
    BOOL bInJob = FALSE;
    if (!pfnInJob(GetCurrentProcess(), nullptr, &bInJob)) {
        ZuQuota::Quota quota;
        quota.strReason = "IsProcessInJob failed (error " + std::to_string(GetLastError()) + ")";
        return quota;
    }
    JobCpuRate rate = {0, 0};
    bool bQueried = true;
    DWORD nError = 0;
    if (bInJob) {
        // With no handle, the job the process is in (the innermost).
        bQueried = pfnQuery(nullptr, JobObjectCpuRateControlInformationClass, &rate, sizeof rate, nullptr) != 0;
        if (!bQueried)
            nError = GetLastError();
    }
    return ZuQuota::fromWindowsJob(bInJob != FALSE, bQueried, nError, rate.nControlFlags, rate.nRate,
                                   processorCount());
}

std::vector<ZuClock::Clock> readProcessorClocks(int nCount)
{
    if (nCount <= 0)
        return std::vector<ZuClock::Clock>();
    std::vector<int> vecIds;
    for (int i = 0; i < nCount; ++i)
        vecIds.push_back(processorId(i));
    HMODULE hPower = LoadLibraryW(L"powrprof.dll");
    const PowerInformationFunction pfnPower =
        entryPoint<PowerInformationFunction>(hPower, "CallNtPowerInformation");
    if (!pfnPower) {
        if (hPower)
            FreeLibrary(hPower);
        return ZuClock::notAvailable(vecIds.size(), "no CallNtPowerInformation");
    }
    // Room for every processor of a group, and more: the call fails when
    // the buffer is short.
    std::vector<unsigned char> vecBuffer(std::size_t(ZuClock::WindowsRecordSize) * 256);
    const LONG nStatus = pfnPower(ProcessorInformationLevel, nullptr, 0, &vecBuffer[0], ULONG(vecBuffer.size()));
    FreeLibrary(hPower);
    if (nStatus != 0)
        return ZuClock::notAvailable(vecIds.size(), "CallNtPowerInformation failed (status "
                                                        + std::to_string(nStatus) + ")");
    // Where ids span several groups the records are those of the calling
    // thread's group; with one group, ids are already numbered within it.
    int nGroup = 0;
    if (vecIds.back() >= ProcessorsPerGroup) {
        const ThreadGroupAffinityFunction pfnGroup = entryPoint<ThreadGroupAffinityFunction>(
            GetModuleHandleW(L"kernel32.dll"), "GetThreadGroupAffinity");
        GroupAffinityRecord affinity = {0, 0, {0, 0, 0}};
        if (pfnGroup && pfnGroup(GetCurrentThread(), &affinity))
            nGroup = affinity.nGroup;
    }
    return ZuClock::parseWindows(&vecBuffer[0], vecBuffer.size(), vecIds, nGroup);
}

struct OwnTimeCounters::Data
{
};

OwnTimeCounters::OwnTimeCounters() : m_pData(new Data) {}
OwnTimeCounters::~OwnTimeCounters() { delete m_pData; }
bool OwnTimeCounters::isOpen() const { return false; }

bool OwnTimeCounters::open(int, std::string *pReason)
{
    if (pReason)
        *pReason = "Windows keeps no count of a process's time per processor";
    return false;
}

bool OwnTimeCounters::read(uint64_t *, int) { return false; }

void readProcessorClocks(int nCount, std::vector<ZuClock::Clock> &vecClocks)
{
    vecClocks = readProcessorClocks(nCount);
}

} // namespace ZuPlatform
