// The Linux backend of the operating-system layer. The per-processor times
// query is served from /proc/stat.

#include "zuplatform.h"

#include "procstat.h"

#include <cerrno>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Status values of the query, as the system's native query reports them.
const int32_t StatusUnsuccessful = int32_t(0xC0000001u);
const int32_t StatusInvalidInfoClass = int32_t(0xC0000003u);
const int32_t StatusInfoLengthMismatch = int32_t(0xC0000004u);
const int32_t StatusAccessViolation = int32_t(0xC0000005u);

// State of the query, shared by every caller in the process: the file is
// kept open and its buffer reused, and the held counters make sure that no
// counter the query returns ever goes down.
struct QueryState
{
    QueryState()
        : reader("/proc/stat")
        , nTicksPerSecond(sysconf(_SC_CLK_TCK))
    {
    }

    std::mutex mutex;
    ProcStat::FileReader reader;
    std::vector<ProcStat::ProcessorTicks> vecHeld;
    long nTicksPerSecond;
};

QueryState &queryState()
{
    static QueryState state;
    return state;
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
    if (!state.reader.read())
        return StatusUnsuccessful;
    if (state.vecHeld.size() < nRecords)
        state.vecHeld.resize(nRecords, ProcStat::ProcessorTicks());
    ProcStat::holdProcessorTicks(state.reader.data(), state.reader.size(), &state.vecHeld[0],
                                 nRecords);
    ProcStat::encodeRecords(&state.vecHeld[0], nRecords, state.nTicksPerSecond,
                            static_cast<unsigned char *>(buffer));
    if (returnLength)
        *returnLength = uint32_t(nRecords * ZuPlatform::ProcessorRecordSize);
    return 0;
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
