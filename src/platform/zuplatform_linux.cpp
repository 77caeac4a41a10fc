// The Linux backend of the operating-system layer. The per-processor times
// query is served from /proc/stat.

#include "zuplatform.h"

#include "cpubreakdown.h"
#include "cpulist.h"
#include "procstat.h"
#include "splitshare.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Status values of the query, as the system's native query reports them.
const int32_t StatusUnsuccessful = int32_t(0xC0000001u);
const int32_t StatusInvalidInfoClass = int32_t(0xC0000003u);
const int32_t StatusInfoLengthMismatch = int32_t(0xC0000004u);
const int32_t StatusAccessViolation = int32_t(0xC0000005u);

// State of the query, shared by every caller in the process: the files are
// kept open and their buffers reused, and the held counters make sure that
// no counter the query returns ever goes down.
struct QueryState
{
    QueryState()
        : reader("/proc/stat")
        , onlineReader("/sys/devices/system/cpu/online", 256)
        , nTicksPerSecond(sysconf(_SC_CLK_TCK))
    {
    }

    std::mutex mutex;
    ProcStat::FileReader reader;
    ProcStat::FileReader onlineReader;
    std::vector<ZuCpuList::Range> vecOnline;
    std::vector<ProcStat::ProcessorTicks> vecHeld;
    // The columns of each line, kept only while a time split reader exists.
    std::vector<uint64_t> vecColumns;
    std::vector<unsigned char> vecSeen;
    long nTicksPerSecond;
};

static_assert(int(ProcStat::ColumnCount) == int(ZuBreakdown::LinuxColumnCount),
              "the split is made from the columns the sampler keeps");

QueryState &queryState()
{
    static QueryState state;
    return state;
}

// How many of the processors below nRecords have a line in /proc/stat:
// the online ones (the kernel leaves offline ones out). Every one where
// the system has no online list (no sysfs); at least one where the list
// cannot be read, which tells nothing either way.
std::size_t expectedLines(QueryState &state, std::size_t nRecords)
{
    const int nSavedErrno = errno;
    std::size_t nExpected = 1;
    ZuCpuList::Error error;
    if (!state.onlineReader.read()) {
        if (errno == ENOENT)
            nExpected = nRecords;
    } else if (ZuCpuList::parse(state.onlineReader.data(), state.onlineReader.size(), INT_MAX,
                                state.vecOnline, error)) {
        std::size_t nOnline = 0;
        for (const ZuCpuList::Range &range : state.vecOnline) {
            const std::size_t nFirst = std::size_t(std::max(range.first, 0));
            const std::size_t nLast = std::min(std::size_t(std::max(range.second, 0)) + 1, nRecords);
            if (nLast > nFirst)
                nOnline += nLast - nFirst;
        }
        // Overlapping ranges would count twice: never more than asked.
        nExpected = std::max<std::size_t>(std::min(nOnline, nRecords), 1);
    }
    errno = nSavedErrno;
    return nExpected;
}

int32_t ZU_SYSTEM_API queryProcessorTimes(uint32_t infoClass, void *buffer, uint32_t length,
                                          uint32_t *returnLength)
{
    if (infoClass != ZuPlatform::ProcessorPerformanceInformation) {
        errno = EINVAL;
        return StatusInvalidInfoClass;
    }
    if (length < uint32_t(ZuPlatform::ProcessorRecordSize)) {
        errno = EINVAL;
        return StatusInfoLengthMismatch;
    }
    if (!buffer) {
        errno = EFAULT;
        return StatusAccessViolation;
    }

    const std::size_t nRecords = length / ZuPlatform::ProcessorRecordSize;
    QueryState &state = queryState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A reading that lacks processors or holds no well-formed line for them
    // is refused, not answered with the counters held from before (or
    // zeros): that would pass for a measurement of idle processors. A
    // processor that went offline or came online between the two files
    // makes them disagree once: they are read again then.
    ProcStat::ReadingProblem problem = ProcStat::ReadingComplete;
    // While a time split reader exists, the split is made in the same pass
    // over the text and left for it, so that it need not read the file too.
    const bool bShare = ZuSplitShare::wanted();
    int64_t nStamp = 0;
    for (int nTry = 0; nTry < 2; ++nTry) {
        if (bShare)
            nStamp = ZuSplitShare::now();
        if (!state.reader.read())
            return StatusUnsuccessful;
        problem = ProcStat::checkReading(state.reader.data(), state.reader.size(), nRecords,
                                         expectedLines(state, nRecords));
        if (problem != ProcStat::MissingProcessorLines)
            break;
    }
    if (problem != ProcStat::ReadingComplete) {
        // The error code the failure report carries: no data for missing
        // processors, a bad message for a file not in the kernel's form.
        errno = problem == ProcStat::NoProcessorLines || problem == ProcStat::MissingProcessorLines
                    ? ENODATA
                    : EBADMSG;
        return StatusUnsuccessful;
    }
    if (state.vecHeld.size() < nRecords)
        state.vecHeld.resize(nRecords, ProcStat::ProcessorTicks());
    if (bShare) {
        if (state.vecColumns.size() < nRecords * ProcStat::ColumnCount)
            state.vecColumns.resize(nRecords * ProcStat::ColumnCount);
        state.vecSeen.assign(nRecords, 0);
        ProcStat::holdProcessorTicks(state.reader.data(), state.reader.size(), &state.vecHeld[0],
                                     nRecords, &state.vecColumns[0], &state.vecSeen[0]);
        ZuSplitShare::publishLinux(nStamp, &state.vecColumns[0], &state.vecSeen[0], nRecords,
                                   state.nTicksPerSecond);
    } else {
        ProcStat::holdProcessorTicks(state.reader.data(), state.reader.size(), &state.vecHeld[0],
                                     nRecords);
    }
    ProcStat::encodeRecords(&state.vecHeld[0], nRecords, state.nTicksPerSecond,
                            static_cast<unsigned char *>(buffer));
    if (returnLength)
        *returnLength = uint32_t(nRecords * ZuPlatform::ProcessorRecordSize);
    return 0;
}

// State of the availability reading, shared by every caller in the
// process: the online list is kept open, and the parsed ranges and the
// affinity set are reused, so that a steady machine costs no allocation.
struct AvailabilityState
{
    AvailabilityState()
        : reader("/sys/devices/system/cpu/online", 256)
        , pAffinity(nullptr)
        , nAffinityCount(0)
    {
    }

    ~AvailabilityState()
    {
        if (pAffinity)
            CPU_FREE(pAffinity);
    }

    std::mutex mutex;
    ProcStat::FileReader reader;
    std::vector<ZuCpuList::Range> vecOnline;
    cpu_set_t *pAffinity;
    // The number of processors pAffinity was made for (CPU_ALLOC).
    int nAffinityCount;
};

AvailabilityState &availabilityState()
{
    static AvailabilityState state;
    return state;
}

// Larger affinity sets than this are not tried: no kernel has that many
// processors, and a kernel that keeps refusing must not make the set grow
// without bound.
const int MaxAffinityCount = 1 << 20;

// Reads the online list into state.vecOnline, sorted. bAllOnline is set
// when the system has no such list (no sysfs): then every processor is
// online. False, with errno set, when the list is there but cannot be read
// or is not a processor list.
bool readOnline(AvailabilityState &state, bool &bAllOnline)
{
    bAllOnline = false;
    if (!state.reader.read()) {
        if (errno != ENOENT)
            return false;
        bAllOnline = true;
        return true;
    }
    ZuCpuList::Error error;
    if (!ZuCpuList::parse(state.reader.data(), state.reader.size(), INT_MAX, state.vecOnline, error)
        || state.vecOnline.empty()) {
        // No processor at all online is no answer either: this one runs.
        errno = EINVAL;
        return false;
    }
    std::sort(state.vecOnline.begin(), state.vecOnline.end());
    return true;
}

// Reads the affinity of the process's main thread into state.pAffinity,
// made for at least nCount processors and larger while the kernel's own
// set is larger (it refuses smaller ones with EINVAL). False, with errno
// set, on any other refusal.
bool readAffinity(AvailabilityState &state, int nCount)
{
    int nWanted = std::max(nCount, std::max(state.nAffinityCount, 1));
    for (;;) {
        if (nWanted != state.nAffinityCount) {
            cpu_set_t *pSet = CPU_ALLOC(nWanted);
            if (!pSet) {
                errno = ENOMEM;
                return false;
            }
            if (state.pAffinity)
                CPU_FREE(state.pAffinity);
            state.pAffinity = pSet;
            state.nAffinityCount = nWanted;
        }
        const std::size_t nSize = CPU_ALLOC_SIZE(state.nAffinityCount);
        if (sched_getaffinity(getpid(), nSize, state.pAffinity) == 0)
            return true;
        if (errno != EINVAL || nWanted >= MaxAffinityCount)
            return false;
        nWanted = std::min(nWanted * 2, MaxAffinityCount);
    }
}

// Its address identifies this library to dladdr.
const char s_cModuleAnchor = 0;

} // namespace

namespace ZuPlatform {

int processorCount()
{
    // No line of /proc/stat beyond ProcStat::MaxProcessors is read, and a
    // larger count would overflow the query's 32-bit length.
    const long nCount = sysconf(_SC_NPROCESSORS_CONF);
    if (nCount > ProcStat::MaxProcessors)
        return ProcStat::MaxProcessors;
    return nCount > 0 ? int(nCount) : 0;
}

SystemQueryFunction findSystemQuery()
{
    return &queryProcessorTimes;
}

int processorId(int nIndex)
{
    // Record i of the query is made from the line "cpu<i>" of /proc/stat
    // (ProcStat::holdProcessorTicks keeps each line's counters at its
    // number), so the index is the kernel's number. A processor that is
    // offline has no line but keeps its place and its number.
    if (nIndex < 0 || nIndex >= ProcStat::MaxProcessors)
        return -1;
    return nIndex;
}

AvailabilityResult readProcessorAvailability(unsigned char *pFlags, int nCount)
{
    if (nCount <= 0)
        return AvailabilityUnchanged;
    if (!pFlags) {
        errno = EFAULT;
        return AvailabilityFailed;
    }
    AvailabilityState &state = availabilityState();
    std::lock_guard<std::mutex> lock(state.mutex);
    bool bAllOnline = false;
    if (!readOnline(state, bAllOnline) || !readAffinity(state, nCount))
        return AvailabilityFailed;

    // The index is the kernel's number (see processorId), so processor i is
    // bit i of the affinity set and id i of the online list.
    const std::size_t nSetSize = CPU_ALLOC_SIZE(state.nAffinityCount);
    std::vector<ZuCpuList::Range>::const_iterator itRange = state.vecOnline.begin();
    const std::vector<ZuCpuList::Range>::const_iterator itEnd = state.vecOnline.end();
    bool bChanged = false;
    for (int i = 0; i < nCount; ++i) {
        while (!bAllOnline && itRange != itEnd && itRange->second < i)
            ++itRange;
        const bool bOnline = bAllOnline || (itRange != itEnd && itRange->first <= i);
        const bool bAllowed = i < state.nAffinityCount && CPU_ISSET_S(i, nSetSize, state.pAffinity);
        const unsigned char nFlags = (unsigned char)((bOnline ? ProcessorOnline : 0)
                                                     | (bAllowed ? ProcessorAllowed : 0));
        if (pFlags[i] != nFlags) {
            pFlags[i] = nFlags;
            bChanged = true;
        }
    }
    return bChanged ? AvailabilityChanged : AvailabilityUnchanged;
}

ZuTopology::Topology processorTopology()
{
    std::vector<int> vecIds;
    const int nCount = processorCount();
    vecIds.reserve(std::size_t(nCount > 0 ? nCount : 0));
    for (int i = 0; i < nCount; ++i)
        vecIds.push_back(processorId(i));
    // Reading a file can fail with errno set; the caller's last error code
    // is not the business of a lookup that never fails.
    const int nSavedErrno = errno;
    ZuTopology::Topology topology = ZuTopology::readLinuxTree("/sys", vecIds);
    errno = nSavedErrno;
    return topology;
}

unsigned long lastErrorCode()
{
    return (unsigned long)errno;
}

std::string componentFilePath()
{
    Dl_info info;
    if (dladdr(&s_cModuleAnchor, &info) == 0 || !info.dli_fname)
        return std::string();
    return std::string(info.dli_fname);
}

char pathSeparator()
{
    return '/';
}

bool highContrastActive()
{
    // The desktops keep theirs in their own settings stores, out of reach of
    // a library that reads no configuration.
    return false;
}

} // namespace ZuPlatform
