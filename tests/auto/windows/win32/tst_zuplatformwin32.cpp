// Checks the Windows backend of the operating-system layer against the
// real system services. The backend lives in its own DLL; this program
// links to it and also loads a renamed copy of it from a folder of its own.
// One line per check; the exit status is 1 when any check failed.

#include "zuplatformexports.h"
#include "wintestcheck.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#ifndef ZU_TEST_DLL_NAME
#  error "ZU_TEST_DLL_NAME must name the DLL that carries the backend"
#endif

using namespace WinTest;

namespace {

const uint32_t ProcessorPerformanceInformation = 8;
const uint32_t RecordSize = 48;

bool endsWithNoCase(const std::string &strText, const std::string &strTail)
{
    if (strTail.size() > strText.size())
        return false;
    const std::string strEnd = strText.substr(strText.size() - strTail.size());
    return lstrcmpiA(strEnd.c_str(), strTail.c_str()) == 0;
}

bool endsWithExactly(const std::string &strText, const std::string &strTail)
{
    return strTail.size() <= strText.size()
        && strText.compare(strText.size() - strTail.size(), strTail.size(), strTail) == 0;
}

std::string componentPathFrom(ZuTestComponentFilePathFunction function)
{
    std::vector<char> buffer(4096);
    const int nLength = function(&buffer[0], static_cast<int>(buffer.size()));
    return nLength < 0 ? std::string("<buffer too small>") : std::string(&buffer[0], nLength);
}

std::string ownExecutableName()
{
    char szPath[MAX_PATH];
    const DWORD nLength = GetModuleFileNameA(0, szPath, MAX_PATH);
    const std::string strPath(szPath, nLength);
    const std::string::size_type nSlash = strPath.find_last_of('\\');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

int64_t counterAt(const std::vector<unsigned char> &records, std::size_t nOffset)
{
    int64_t nValue = 0;
    std::memcpy(&nValue, &records[nOffset], sizeof(nValue));
    return nValue;
}

struct ProcessorTimes
{
    int64_t nIdle;
    int64_t nKernel;
    int64_t nUser;
};

// One reading of every processor's counters; false when the query fails.
bool readTimes(ZuTestSystemQuery query, int nCount, std::vector<ProcessorTimes> &times, int32_t &nStatus)
{
    std::vector<unsigned char> records(static_cast<std::size_t>(nCount) * RecordSize, 0xcc);
    nStatus = query(ProcessorPerformanceInformation, &records[0], static_cast<uint32_t>(records.size()), 0);
    if (nStatus != 0)
        return false;
    times.resize(static_cast<std::size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        const std::size_t nBase = static_cast<std::size_t>(i) * RecordSize;
        times[i].nIdle = counterAt(records, nBase + 0);
        times[i].nKernel = counterAt(records, nBase + 8);
        times[i].nUser = counterAt(records, nBase + 16);
    }
    return true;
}

void checkProcessorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const int nExpected = static_cast<int>(info.dwNumberOfProcessors);
    const int nCount = zuTestProcessorCount();
    check("processorCount matches GetSystemInfo", nCount == nExpected && nCount > 0,
          format("backend %d, GetSystemInfo %d", nCount, nExpected));
}

void checkProcessorIds()
{
    // One group, counted as group 0: the id of a processor is its place in
    // the query's records, which is its bit in a thread affinity mask.
    const int nCount = zuTestProcessorCount();
    bool bIndexes = true;
    for (int i = 0; i < nCount; ++i)
        bIndexes = bIndexes && zuTestProcessorId(i) == i;
    check("processorId of every processor is its number in the group", bIndexes,
          format("%d processors", nCount));
    check("processorId of processor 63 is 63", zuTestProcessorId(63) == 63,
          format("%d", zuTestProcessorId(63)));
    check("processorId refuses indexes beyond one group",
          zuTestProcessorId(64) == -1 && zuTestProcessorId(-1) == -1,
          format("64 gives %d, -1 gives %d", zuTestProcessorId(64), zuTestProcessorId(-1)));
}

void checkSystemQuery()
{
    const int nCount = zuTestProcessorCount();
    ZuTestSystemQuery query = zuTestFindSystemQuery();
    check("findSystemQuery finds the query in ntdll", query != 0);
    if (!query || nCount <= 0)
        return;

    const uint32_t nExactLength = static_cast<uint32_t>(nCount) * RecordSize;
    {
        std::vector<unsigned char> records(nExactLength);
        uint32_t nReturned = 0xdeadbeef;
        const int32_t nStatus = query(ProcessorPerformanceInformation, &records[0], nExactLength, &nReturned);
        check("query fills one record per processor", nStatus == 0 && nReturned == nExactLength,
              format("status 0x%08lx, returned length %lu for %lu",
                     static_cast<unsigned long>(nStatus), static_cast<unsigned long>(nReturned),
                     static_cast<unsigned long>(nExactLength)));
    }

    std::vector<ProcessorTimes> first, second;
    int32_t nFirstStatus = 0, nSecondStatus = 0;
    const bool bFirst = readTimes(query, nCount, first, nFirstStatus);
    Sleep(500);
    const bool bSecond = readTimes(query, nCount, second, nSecondStatus);
    check("two readings without a returned-length address succeed", bFirst && bSecond,
          format("statuses 0x%08lx and 0x%08lx", static_cast<unsigned long>(nFirstStatus),
                 static_cast<unsigned long>(nSecondStatus)));
    if (bFirst && bSecond) {
        int64_t nElapsedBefore = 0, nElapsedAfter = 0;
        for (int i = 0; i < nCount; ++i) {
            const ProcessorTimes &a = first[i];
            const ProcessorTimes &b = second[i];
            check(format("processor %d: kernel time includes idle time", i),
                  a.nKernel >= a.nIdle && b.nKernel >= b.nIdle && a.nIdle >= 0 && a.nUser >= 0,
                  format("idle %lld, kernel %lld, user %lld", static_cast<long long>(b.nIdle),
                         static_cast<long long>(b.nKernel), static_cast<long long>(b.nUser)));
            check(format("processor %d: counters do not decrease", i),
                  b.nIdle >= a.nIdle && b.nKernel >= a.nKernel && b.nUser >= a.nUser,
                  format("idle +%lld, kernel +%lld, user +%lld",
                         static_cast<long long>(b.nIdle - a.nIdle),
                         static_cast<long long>(b.nKernel - a.nKernel),
                         static_cast<long long>(b.nUser - a.nUser)));
            nElapsedBefore += a.nKernel + a.nUser;
            nElapsedAfter += b.nKernel + b.nUser;
        }
        // Kernel plus user time is each processor's whole elapsed time, so
        // half a second must show up somewhere.
        check("processor time advances between readings", nElapsedAfter > nElapsedBefore,
              format("+%lld x 100 ns in all", static_cast<long long>(nElapsedAfter - nElapsedBefore)));
    }

    // A buffer that cannot hold even one record is refused. One that holds
    // fewer records than there are processors is either refused or filled
    // only as far as it reaches (the system fills whole records that fit).
    const struct { const char *pszName; uint32_t nLength; } shortBuffers[] = {
        { "of no length", 0 },
        { "of one byte", 1 },
        { "of half a record", RecordSize / 2 },
        { "one byte short of a record", RecordSize - 1 },
        { "one byte short of all records", nExactLength - 1 },
        { "one record short of all records", nExactLength - RecordSize },
    };
    const uint32_t nGuard = 64;
    std::vector<uint32_t> triedLengths;
    for (const auto &row : shortBuffers) {
        // On a one-processor machine the last rows repeat lengths already tried.
        bool bTried = false;
        for (uint32_t nTried : triedLengths)
            bTried = bTried || nTried == row.nLength;
        if (bTried)
            continue;
        triedLengths.push_back(row.nLength);

        std::vector<unsigned char> records(nExactLength + nGuard, 0xcc);
        uint32_t nReturned = 0;
        const int32_t nStatus = query(ProcessorPerformanceInformation, &records[0], row.nLength, &nReturned);
        bool bUntouched = true;
        for (uint32_t n = row.nLength; n < records.size(); ++n)
            bUntouched = bUntouched && records[n] == 0xcc;
        const std::string strDetail = format("status 0x%08lx, returned length %lu",
                                             static_cast<unsigned long>(nStatus),
                                             static_cast<unsigned long>(nReturned));
        if (row.nLength < RecordSize) {
            check(format("query refuses a buffer %s (%lu bytes)", row.pszName,
                         static_cast<unsigned long>(row.nLength)),
                  nStatus != 0 && bUntouched, strDetail);
        } else {
            check(format("query stays inside a buffer %s (%lu bytes)", row.pszName,
                         static_cast<unsigned long>(row.nLength)),
                  bUntouched && (nStatus != 0 || nReturned <= row.nLength), strDetail);
        }
    }
}

// The flags as a text, one digit per processor, for the log.
std::string flagText(const std::vector<unsigned char> &flags)
{
    std::string strText;
    for (unsigned char c : flags)
        strText += char('0' + c);
    return strText;
}

// Online 1, allowed 2: every processor is online, and allowed when its bit
// is in the process affinity mask.
bool flagsFollowMask(const std::vector<unsigned char> &flags, int nCount, DWORD_PTR nMask)
{
    for (int i = 0; i < int(flags.size()); ++i) {
        const bool bAllowed = i < nCount && i < int(sizeof(DWORD_PTR) * 8) && ((nMask >> i) & 1u);
        const unsigned char nExpected = (unsigned char)(i < nCount ? (bAllowed ? 3 : 1) : 0);
        if (flags[std::size_t(i)] != nExpected)
            return false;
    }
    return true;
}

void checkAvailability()
{
    const int nCount = zuTestProcessorCount();
    DWORD_PTR nProcessMask = 0;
    DWORD_PTR nSystemMask = 0;
    if (nCount <= 0 || !GetProcessAffinityMask(GetCurrentProcess(), &nProcessMask, &nSystemMask)) {
        check("availability: set-up", false, "no processor count or no affinity mask");
        return;
    }
    // Two bytes past the processors, which name none.
    std::vector<unsigned char> flags(std::size_t(nCount) + 2, 0xff);
    int nResult = zuTestReadProcessorAvailability(&flags[0], int(flags.size()));
    check("availability: every processor online, allowed as the process mask says",
          nResult == 1 && flagsFollowMask(flags, nCount, nProcessMask),
          format("result %d, flags %s, mask 0x%lx", nResult, flagText(flags).c_str(),
                 static_cast<unsigned long>(nProcessMask)));
    nResult = zuTestReadProcessorAvailability(&flags[0], int(flags.size()));
    check("availability: the same answer again is no change", nResult == 0, format("result %d", nResult));

    // Confined to processors 0 and 2 (or 0 alone), as "start /affinity 5" does.
    const DWORD_PTR nConfined = nCount >= 3 ? 0x5 : 0x1;
    if (nCount < 2 || !SetProcessAffinityMask(GetCurrentProcess(), nConfined)) {
        check("availability: confining the process", nCount < 2,
              format("SetProcessAffinityMask failed, error %lu", GetLastError()));
        return;
    }
    nResult = zuTestReadProcessorAvailability(&flags[0], int(flags.size()));
    check("availability: a confined process may use the processors of its mask only",
          nResult == 1 && flagsFollowMask(flags, nCount, nConfined),
          format("result %d, flags %s", nResult, flagText(flags).c_str()));
    SetProcessAffinityMask(GetCurrentProcess(), nProcessMask);
    nResult = zuTestReadProcessorAvailability(&flags[0], int(flags.size()));
    check("availability: back to its whole mask, every processor again",
          nResult == 1 && flagsFollowMask(flags, nCount, nProcessMask),
          format("result %d, flags %s", nResult, flagText(flags).c_str()));
}

void checkLastErrorCode()
{
    const unsigned long codes[] = { 0, 1234, ERROR_ACCESS_DENIED, 0xc0000004ul, 0xfffffffful };
    for (unsigned long nCode : codes) {
        SetLastError(static_cast<DWORD>(nCode));
        const unsigned long nReported = zuTestLastErrorCode();
        check(format("lastErrorCode reports the code just set (%lu)", nCode), nReported == nCode,
              format("got %lu", nReported));
    }
}

void checkComponentPath()
{
    check("pathSeparator is a backslash", zuTestPathSeparator() == '\\');

    const std::string strPath = componentPathFrom(zuTestComponentFilePath);
    const std::string strExe = ownExecutableName();
    const bool bAbsolute = strPath.size() > 3 && strPath[1] == ':' && strPath[2] == '\\';
    check("componentFilePath names the DLL, not the program",
          endsWithNoCase(strPath, std::string("\\") + ZU_TEST_DLL_NAME) && !endsWithNoCase(strPath, strExe),
          strPath);
    check("componentFilePath is absolute and uses backslashes",
          bAbsolute && strPath.find('/') == std::string::npos, strPath);
}

// A copy of the DLL under a name outside ASCII must come back as UTF-8.
void checkComponentPathEncoding()
{
    wchar_t szTemp[MAX_PATH];
    wchar_t szOwn[MAX_PATH];
    const DWORD nTemp = GetTempPathW(MAX_PATH, szTemp);
    const DWORD nOwn = GetModuleFileNameW(GetModuleHandleW(L"" ZU_TEST_DLL_NAME), szOwn, MAX_PATH);
    if (nTemp == 0 || nTemp >= MAX_PATH || nOwn == 0 || nOwn >= MAX_PATH) {
        check("non-ASCII component path: set-up", false, "no temporary folder or DLL path");
        return;
    }
    const std::string strFolderName = format("zuplatform-test-%lu", GetCurrentProcessId());
    std::wstring strFolder(szTemp);
    strFolder += std::wstring(strFolderName.begin(), strFolderName.end());
    // "z" u-umlaut, then two CJK characters.
    const std::wstring strCopy = strFolder + L"\\z\x00fc\x6e2c\x8a66.dll";
    const std::string strExpectedTail = "\\" + strFolderName + "\\z\xc3\xbc\xe6\xb8\xac\xe8\xa9\xa6.dll";

    CreateDirectoryW(strFolder.c_str(), 0);
    if (!CopyFileW(szOwn, strCopy.c_str(), FALSE)) {
        const unsigned long nError = GetLastError();
        check("non-ASCII component path: set-up", false,
              format("copying the DLL into %ls failed, error %lu", strFolder.c_str(), nError));
        RemoveDirectoryW(strFolder.c_str());
        return;
    }
    HMODULE hCopy = LoadLibraryW(strCopy.c_str());
    ZuTestComponentFilePathFunction function = 0;
    if (hCopy) {
        FARPROC pfnProc = GetProcAddress(hCopy, "zuTestComponentFilePath");
        function = reinterpret_cast<ZuTestComponentFilePathFunction>(reinterpret_cast<void (*)(void)>(pfnProc));
    }
    if (!function) {
        check("non-ASCII component path: set-up", false, format("cannot load the copy, error %lu", GetLastError()));
    } else {
        const std::string strPath = componentPathFrom(function);
        check("componentFilePath is UTF-8 for a name outside ASCII", endsWithExactly(strPath, strExpectedTail),
              strPath);
    }
    if (hCopy)
        FreeLibrary(hCopy);
    DeleteFileW(strCopy.c_str());
    RemoveDirectoryW(strFolder.c_str());
}

// The record layout the topology reader is written for, as the system's
// headers lay it out for this program: the masks are 4 bytes in a 32-bit
// one, 8 in a 64-bit one; the offsets are the same.
#ifdef _WIN64
static_assert(sizeof(KAFFINITY) == 8, "a 64-bit program has 8-byte masks");
static_assert(sizeof(GROUP_AFFINITY) == 16, "GROUP_AFFINITY: mask, Group, 3 reserved WORDs");
static_assert(sizeof(PROCESSOR_GROUP_INFO) == 48 && offsetof(PROCESSOR_GROUP_INFO, ActiveProcessorMask) == 40,
              "PROCESSOR_GROUP_INFO: 40 bytes, then the mask");
#else
static_assert(sizeof(KAFFINITY) == 4, "a 32-bit program has 4-byte masks");
static_assert(sizeof(GROUP_AFFINITY) == 12, "GROUP_AFFINITY: mask, Group, 3 reserved WORDs");
static_assert(sizeof(PROCESSOR_GROUP_INFO) == 44 && offsetof(PROCESSOR_GROUP_INFO, ActiveProcessorMask) == 40,
              "PROCESSOR_GROUP_INFO: 40 bytes, then the mask");
#endif
static_assert(offsetof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX, Processor) == 8, "records start with 8 bytes");
static_assert(offsetof(PROCESSOR_RELATIONSHIP, GroupCount) == 22, "GroupCount after 22 bytes");
static_assert(offsetof(PROCESSOR_RELATIONSHIP, GroupMask) == 24, "masks after 24 bytes");
static_assert(offsetof(NUMA_NODE_RELATIONSHIP, GroupMask) == 24, "node masks after 24 bytes");
static_assert(offsetof(GROUP_RELATIONSHIP, GroupInfo) == 24, "group infos after 24 bytes");

typedef BOOL(WINAPI *LogicalProcessorInformationFunction)(LOGICAL_PROCESSOR_RELATIONSHIP,
                                                          SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *, DWORD *);

// The number of RelationProcessorCore records the system gives for the
// calling thread's group (the one the backend sees), read with the system's
// own structures; -1 when it has no such function or fails.
int systemCoreCount()
{
    GROUP_AFFINITY threadGroup;
    ZeroMemory(&threadGroup, sizeof(threadGroup));
    GetThreadGroupAffinity(GetCurrentThread(), &threadGroup);
    HMODULE hKernel32 = GetModuleHandleW(L"kernel32.dll");
    const LogicalProcessorInformationFunction pfnQuery = reinterpret_cast<LogicalProcessorInformationFunction>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(hKernel32, "GetLogicalProcessorInformationEx")));
    DWORD nLength = 0;
    if (!pfnQuery || pfnQuery(RelationProcessorCore, 0, &nLength) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return -1;
    std::vector<unsigned char> buffer(nLength);
    if (!pfnQuery(RelationProcessorCore, reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(&buffer[0]),
                  &nLength))
        return -1;
    int nCores = 0;
    for (DWORD nAt = 0; nAt + 8 <= nLength;) {
        const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *pRecord =
            reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(&buffer[nAt]);
        if (pRecord->Size == 0)
            break;
        if (pRecord->Relationship == RelationProcessorCore
            && pRecord->Processor.GroupMask[0].Group == threadGroup.Group)
            ++nCores;
        nAt += pRecord->Size;
    }
    return nCores;
}

// The backend's topology of this machine: where the system answers, every
// processor of the group has a core and a package, the processors of a
// core share its package and node and are numbered 0, 1, ... within it,
// and there are as many cores as the system's core records.
void checkTopology()
{
    const int nCount = zuTestProcessorCount();
    std::vector<int> values(std::size_t(nCount > 0 ? nCount : 0) * ZuTopologyTestFields + ZuTopologyTestFields);
    SetLastError(4321);
    const int nPlaces = zuTestProcessorTopology(&values[0], int(values.size()));
    check("processorTopology leaves the last error code alone", GetLastError() == 4321);

    const int nSystemCores = systemCoreCount();
    if (nSystemCores < 0) {
        check("processorTopology knows nothing where the system tells nothing", nPlaces == 0,
              format("%d places", nPlaces));
        return;
    }
    check("processorTopology has a place for every processor", nPlaces == nCount,
          format("%d places, %d processors", nPlaces, nCount));
    if (nPlaces != nCount)
        return;

    bool bIds = true;
    bool bKnown = true;
    bool bCoresAgree = true;
    std::set<int> cores;
    std::string strDetail;
    for (int i = 0; i < nPlaces; ++i) {
        const int *p = &values[std::size_t(i) * ZuTopologyTestFields];
        bIds = bIds && p[0] == i;
        bKnown = bKnown && p[1] >= 0 && p[2] >= 0;
        cores.insert(p[2]);
        // Every processor of its core has its package, node and core size,
        // and the core has as many processors as that size.
        int nInCore = 0;
        for (int j = 0; j < nPlaces; ++j) {
            const int *q = &values[std::size_t(j) * ZuTopologyTestFields];
            if (q[2] != p[2])
                continue;
            ++nInCore;
            bCoresAgree = bCoresAgree && q[1] == p[1] && q[5] == p[5] && q[4] == p[4];
        }
        bCoresAgree = bCoresAgree && nInCore == p[4] && p[3] >= 0 && p[3] < p[4];
        if (i < 4)
            strDetail += format("%s%d: package %d core %d thread %d/%d node %d kind %d", i ? "; " : "", p[0],
                                p[1], p[2], p[3], p[4], p[5], p[6]);
    }
    check("processorTopology names the processors by their ids", bIds);
    check("processorTopology knows every processor's core and package", bKnown, strDetail);
    check("processors of one core share package and node", bCoresAgree);
    const int nCores = int(cores.size());
    check("processorTopology has as many cores as the system's core records of the group", nCores == nSystemCores,
          format("%d cores, %d records", nCores, nSystemCores));
}

// The high-contrast setting as the system reports it. wine reports it off
// and refuses SPI_SETHIGHCONTRAST, and on Windows a switch would repaint
// the user's whole desktop, so the setting is read, never changed.
void checkHighContrast()
{
    HIGHCONTRASTW highContrast;
    ZeroMemory(&highContrast, sizeof(highContrast));
    highContrast.cbSize = sizeof(highContrast);
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(highContrast), &highContrast, 0)) {
        check("highContrastActive: set-up", false, format("SPI_GETHIGHCONTRAST failed, error %lu", GetLastError()));
        return;
    }
    const bool bSystemOn = (highContrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
    check("highContrastActive reports SPI_GETHIGHCONTRAST", (zuTestHighContrastActive() != 0) == bSystemOn,
          format("system %s", bSystemOn ? "on" : "off"));
}

} // namespace

int main()
{
    // Plain line feeds: the output is read on the build host.
    _setmode(_fileno(stdout), _O_BINARY);

    checkProcessorCount();
    checkProcessorIds();
    checkSystemQuery();
    checkAvailability();
    checkLastErrorCode();
    checkComponentPath();
    checkComponentPathEncoding();
    checkTopology();
    checkHighContrast();

    return summary();
}
