// The Linux backend's processor values beyond the load: /proc/stat's full
// split, the cgroup quota, the clocks, and perf_event_open counters of the
// process's own time.

#include "zuinsight.h"
#include "zuplatform.h"

#include "procstat.h"
#include "splitshare.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZuPlatform {

namespace {

std::vector<int> processorIds(int nCount)
{
    std::vector<int> vecIds;
    for (int i = 0; i < nCount; ++i)
        vecIds.push_back(processorId(i));
    return vecIds;
}

// More counters than this are not opened: each is a descriptor.
const std::size_t MaxCounters = 4096;

} // namespace

unsigned timeSplitKinds() { return ZuBreakdown::linuxKinds(); }

struct TimeSplitReader::Data
{
    Data() : reader("/proc/stat"), nTicksPerSecond(sysconf(_SC_CLK_TCK)), nLastStamp(0) {}
    ProcStat::FileReader reader;
    long nTicksPerSecond;
    // When the reading last handed out was taken (ZuSplitShare::now()):
    // the sampler's is taken only when newer.
    int64_t nLastStamp;
    // The ids of the processors last read, kept from one read to the next.
    std::vector<int> vecIds;
    std::vector<ZuBreakdown::Counters> vecParsed;
    std::vector<unsigned char> vecSeen;
};

TimeSplitReader::TimeSplitReader() : m_pData(new Data) { ZuSplitShare::addReader(); }

TimeSplitReader::~TimeSplitReader()
{
    ZuSplitShare::removeReader();
    delete m_pData;
}

bool TimeSplitReader::read(ZuBreakdown::Counters *pCounters, int nCount, std::string *pReason)
{
    return read(pCounters, nullptr, nCount, pReason);
}

bool TimeSplitReader::read(ZuBreakdown::Counters *pCounters, unsigned char *pbRead, int nCount,
                           std::string *pReason)
{
    if (nCount <= 0)
        return true;
    if (m_pData->vecIds.size() != std::size_t(nCount))
        m_pData->vecIds = processorIds(nCount);
    // The sampler's reading of the same file, made in its own pass a
    // moment ago, when there is one newer than this reader's last.
    const int64_t nNow = ZuSplitShare::now();
    if (ZuSplitShare::take(m_pData->vecIds, nNow, &m_pData->nLastStamp, pCounters, pbRead))
        return true;
    if (pbRead)
        std::fill(pbRead, pbRead + nCount, 0);
    if (!m_pData->reader.read()) {
        if (pReason)
            *pReason = std::string("cannot read /proc/stat: ") + std::strerror(errno);
        return false;
    }
    // The file is read into a buffer of ids, then handed out by index.
    const std::vector<int> &vecIds = m_pData->vecIds;
    const std::size_t nIds = std::size_t(std::max(vecIds.back() + 1, 1));
    m_pData->vecParsed.resize(nIds);
    m_pData->vecSeen.assign(nIds, 0);
    if (ZuBreakdown::parseLinux(m_pData->reader.data(), m_pData->reader.size(),
                                m_pData->nTicksPerSecond, &m_pData->vecParsed[0],
                                &m_pData->vecSeen[0], nIds)
        == 0) {
        if (pReason)
            *pReason = "/proc/stat has no processor lines";
        return false;
    }
    m_pData->nLastStamp = nNow;
    for (int i = 0; i < nCount; ++i) {
        const int nId = vecIds[std::size_t(i)];
        if (nId >= 0 && m_pData->vecSeen[std::size_t(nId)]) {
            pCounters[i] = m_pData->vecParsed[std::size_t(nId)];
            if (pbRead)
                pbRead[i] = 1;
        }
    }
    return true;
}

ZuQuota::Quota readCpuQuota() { return ZuQuota::readLinux(ZuTree::fromRoot("/")); }

namespace {

// The processors' scaling_cur_freq files, each opened at its first reading
// and read again with one pread through the descriptor kept open; a file
// that cannot be read (its processor went offline, say) is opened anew at
// the next reading. Shared by every caller in the process.
struct ClockState
{
    std::mutex mutex;
    std::vector<int> vecIds;
    // By index into vecIds; made at the first reading of each.
    std::vector<std::unique_ptr<ProcStat::FileReader>> vecFiles;
};

ClockState &clockState()
{
    static ClockState *pState = new ClockState;
    return *pState;
}

} // namespace

std::vector<ZuClock::Clock> readProcessorClocks(int nCount)
{
    std::vector<ZuClock::Clock> vecClocks;
    readProcessorClocks(nCount, vecClocks);
    return vecClocks;
}

void readProcessorClocks(int nCount, std::vector<ZuClock::Clock> &vecClocks)
{
    ClockState &state = clockState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.vecIds.size() != std::size_t(std::max(nCount, 0))) {
        state.vecIds = processorIds(std::max(nCount, 0));
        state.vecFiles.clear();
        state.vecFiles.resize(state.vecIds.size());
    }
    const ZuClock::IndexedReader curFreq = [&state](std::size_t nIndex, std::string &strText) {
        std::unique_ptr<ProcStat::FileReader> &pFile = state.vecFiles[nIndex];
        if (!pFile) {
            pFile.reset(new ProcStat::FileReader("/sys/devices/system/cpu/cpu"
                                                     + std::to_string(state.vecIds[nIndex])
                                                     + "/cpufreq/scaling_cur_freq",
                                                 64));
        }
        if (!pFile->read())
            return false;
        strText.assign(pFile->data() ? pFile->data() : "", pFile->size());
        return true;
    };
    ZuClock::readLinux(state.vecIds, curFreq, ZuTree::fromRoot("/"), vecClocks);
}

struct OwnTimeCounters::Data
{
    // vecDescriptors[i] holds the counters of processor i, one per thread
    // that was running when they were opened.
    std::vector<std::vector<int>> vecDescriptors;
    int nCount = 0;

    void close()
    {
        for (std::vector<int> &vec : vecDescriptors)
            for (int nFd : vec)
                ::close(nFd);
        vecDescriptors.clear();
        nCount = 0;
    }
};

OwnTimeCounters::OwnTimeCounters() : m_pData(new Data) {}

OwnTimeCounters::~OwnTimeCounters()
{
    m_pData->close();
    delete m_pData;
}

bool OwnTimeCounters::isOpen() const { return !m_pData->vecDescriptors.empty(); }

namespace {

std::string paranoidText()
{
    std::string strText;
    if (!ZuTree::fromRoot("/")("proc/sys/kernel/perf_event_paranoid", strText))
        return std::string();
    long long nLevel = 0;
    if (!ZuTree::leadingInteger(strText, nLevel))
        return std::string();
    return " (perf_event_paranoid is " + std::to_string(nLevel) + ")";
}

// This process's threads, as /proc/self/task lists them.
bool processThreads(std::vector<pid_t> &vecThreads)
{
    DIR *pDir = opendir("/proc/self/task");
    if (!pDir)
        return false;
    while (dirent *pEntry = readdir(pDir)) {
        char *pEnd = 0;
        const long nTid = std::strtol(pEntry->d_name, &pEnd, 10);
        if (pEnd != pEntry->d_name && *pEnd == 0 && nTid > 0)
            vecThreads.push_back(pid_t(nTid));
    }
    closedir(pDir);
    return !vecThreads.empty();
}

} // namespace

bool OwnTimeCounters::open(int nCount, std::string *pReason)
{
    m_pData->close();
    if (nCount <= 0) {
        if (pReason)
            *pReason = "no processors";
        return false;
    }
    // The threads running now get a counter each on every processor; with
    // inherit, the threads any of them starts later count into it. A
    // thread started by another while the counters are being opened may
    // be missed.
    std::vector<pid_t> vecThreads;
    if (!processThreads(vecThreads))
        vecThreads.assign(1, getpid());
    if (vecThreads.size() * std::size_t(nCount) > MaxCounters) {
        if (pReason)
            *pReason = "would need " + std::to_string(vecThreads.size() * std::size_t(nCount))
                       + " counters, more than " + std::to_string(MaxCounters);
        return false;
    }
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_TASK_CLOCK;
    attr.inherit = 1;
    // Kernel and hypervisor are excluded so that perf_event_paranoid 2
    // allows the counter; task-clock counts the task's whole time on the
    // processor either way.
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    m_pData->vecDescriptors.assign(std::size_t(nCount), std::vector<int>());
    for (int i = 0; i < nCount; ++i) {
        const int nId = processorId(i);
        for (pid_t nTid : vecThreads) {
            const int nFd = int(syscall(SYS_perf_event_open, &attr, nTid, nId, -1, 0));
            if (nFd >= 0) {
                m_pData->vecDescriptors[std::size_t(i)].push_back(nFd);
                continue;
            }
            const int nError = errno;
            if (nError == ESRCH)
                continue; // the thread ended meanwhile
            if (nError == ENODEV || nError == EINVAL) {
                // An offline processor: it runs nothing of this process.
                break;
            }
            if (pReason) {
                *pReason = std::string("perf_event_open refused: ") + std::strerror(nError);
                if (nError == EACCES || nError == EPERM)
                    *pReason += paranoidText();
            }
            m_pData->close();
            return false;
        }
    }
    m_pData->nCount = nCount;
    bool bAny = false;
    for (const std::vector<int> &vec : m_pData->vecDescriptors)
        bAny = bAny || !vec.empty();
    if (!bAny) {
        if (pReason)
            *pReason = "perf_event_open gave no counter on any processor";
        m_pData->close();
        return false;
    }
    return true;
}

bool OwnTimeCounters::read(uint64_t *pNanoseconds, int nCount)
{
    if (!isOpen() || nCount > m_pData->nCount)
        return false;
    for (int i = 0; i < nCount; ++i) {
        uint64_t nSum = 0;
        for (int nFd : m_pData->vecDescriptors[std::size_t(i)]) {
            uint64_t nValue = 0;
            if (::read(nFd, &nValue, sizeof nValue) != ssize_t(sizeof nValue))
                return false;
            nSum += nValue;
        }
        pNanoseconds[i] = nSum;
    }
    return true;
}

} // namespace ZuPlatform
