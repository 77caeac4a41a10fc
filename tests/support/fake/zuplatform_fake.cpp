#include "fakeplatform.h"
#include "fakeinsight.h"
#include "zuplatform.h"

#include "fakethreadtable.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Ids at or above this are refused, so that a mistyped range cannot make
// the fake allocate without bound.
const int MaxProcessorId = 65536;

// Reads the digits at p into nId and moves p past them; false when there
// are none or they make an id of MaxProcessorId or more.
bool readId(const char *&p, int &nId)
{
    if (*p < '0' || *p > '9')
        return false;
    long nValue = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        nValue = nValue * 10 + (*p - '0');
        if (nValue >= MaxProcessorId)
            return false;
    }
    nId = int(nValue);
    return true;
}

// Reads a processor list such as "0,2-3,5" into increasing ids; false
// when the text is not such a list.
bool parseIdList(const char *p, std::vector<int> &vecIds)
{
    vecIds.clear();
    for (;;) {
        int nFirst = 0;
        if (!readId(p, nFirst))
            return false;
        int nLast = nFirst;
        if (*p == '-') {
            ++p;
            if (!readId(p, nLast) || nLast < nFirst)
                return false;
        }
        if (!vecIds.empty() && nFirst <= vecIds.back())
            return false;
        for (int nId = nFirst; nId <= nLast; ++nId)
            vecIds.push_back(nId);
        if (*p == '\0')
            return true;
        if (*p++ != ',')
            return false;
    }
}

// The list in the environment variable pszName; empty when it is unset or
// empty; *pSet (when given) tells which.
std::vector<int> idsFromEnvironment(const char *pszName, bool *pSet = 0)
{
    std::vector<int> vecIds;
    const char *pszIds = std::getenv(pszName);
    if (pSet)
        *pSet = pszIds && *pszIds;
    if (!pszIds || !*pszIds)
        return vecIds;
    if (!parseIdList(pszIds, vecIds)) {
        std::fprintf(stderr, "fake platform: %s=\"%s\" is not an increasing list "
                             "of processor ids below %d such as 0,2-3,5\n",
                     pszName, pszIds, MaxProcessorId);
        std::exit(EXIT_FAILURE);
    }
    return vecIds;
}

bool listed(const std::vector<int> &vecSorted, int nId)
{
    return std::binary_search(vecSorted.begin(), vecSorted.end(), nId);
}

std::vector<int> sorted(std::vector<int> vecIds)
{
    std::sort(vecIds.begin(), vecIds.end());
    return vecIds;
}

// The topology of a named model (see FakePlatform::setTopologyModel) for
// nCount processors with the ids of ZuPlatform::processorId().
bool modelTopology(const std::string &strModel, int nCount, ZuTopology::Topology &topology)
{
    std::vector<ZuTopology::Facts> vecFacts;
    const int nPerformanceThreads = 2 * (nCount / 3);
    const int nHalf = nCount / 2;
    for (int i = 0; i < nCount; ++i) {
        ZuTopology::Facts facts(ZuPlatform::processorId(i));
        if (strModel == "hybrid") {
            facts.packageKey = 0;
            facts.node = 0;
            const bool bPerformance = i < nPerformanceThreads;
            facts.coreKey = bPerformance ? i / 2 : i;
            facts.kind = bPerformance ? ZuTopology::PerformanceKind : ZuTopology::EfficiencyKind;
        } else if (strModel == "server") {
            const int nCore = i < 2 * nHalf ? i % nHalf : i;
            facts.coreKey = nCore;
            facts.packageKey = nCore % 2;
            facts.node = nCore % 2;
        } else if (strModel == "biglittle" || strModel == "threetier") {
            // Cores of one thread in package 0, LITTLE ones first as on
            // phones; the capacities and clocks of such machines' kernels.
            facts.packageKey = 0;
            facts.coreKey = i;
            const bool bLittle = i < nHalf;
            const bool bPrime = strModel == "threetier" && i == nCount - 1;
            facts.capacity = bLittle ? 446 : bPrime ? 1024 : strModel == "threetier" ? 871 : 1024;
            facts.maxFrequencyKHz = bLittle ? 1804800 : bPrime ? 2841600 : 2419200;
            facts.minFrequencyKHz = bLittle ? 300000 : bPrime ? 844800 : 710400;
        } else if (strModel != "none") {
            return false;
        }
        vecFacts.push_back(facts);
    }
    topology = ZuTopology::number(vecFacts);
    return true;
}

std::string topologyModelFromEnvironment()
{
    const char *pszModel = std::getenv("ZU_FAKE_TOPOLOGY");
    return pszModel && *pszModel ? std::string(pszModel) : std::string("none");
}

struct Times
{
    int64_t nIdle;
    int64_t nKernel;
    int64_t nUser;
};

struct State
{
    State() { reset(); }

    void reset()
    {
        const char *pszCpus = std::getenv("ZU_FAKE_CPUS");
        nProcessorCount = pszCpus ? std::atoi(pszCpus) : 4;
        nProcessorCountCalls = 0;
        vecIds = idsFromEnvironment("ZU_FAKE_CPU_IDS");
        vecOfflineIds = idsFromEnvironment("ZU_FAKE_OFFLINE");
        vecAllowedIds = idsFromEnvironment("ZU_FAKE_ALLOWED", &bAllowedList);
        nAvailabilityError = 0;
        nAvailabilityCalls = 0;
        bQueryAvailable = true;
        nQueryStatus = 0;
        statusFunction = std::function<int32_t(int)>();
        nQueryCalls = 0;
        nLastQueryLength = 0;
        nLastQueryClass = 0;
        vecTimes.clear();
        nLastErrorCode = 0;
        strComponentPath = "/tmp/fakecomponent/libzucpuinfo.so";
        cSeparator = '/';
        strTopologyModel = topologyModelFromEnvironment();
        bTopologyFixed = false;
        fixedTopology.clear();
        bHighContrast = false;
    }

    int nProcessorCount;
    int nProcessorCountCalls;
    std::vector<int> vecIds;
    // Sorted, for binary searches that allocate nothing.
    std::vector<int> vecOfflineIds;
    std::vector<int> vecAllowedIds;
    bool bAllowedList;
    unsigned long nAvailabilityError;
    // Counted from every thread that reads the availability (pool workers pin
    // themselves); the rest of the state is set by the test's own thread.
    std::atomic<int> nAvailabilityCalls;
    bool bQueryAvailable;
    int32_t nQueryStatus;
    std::function<int32_t(int)> statusFunction;
    int nQueryCalls;
    uint32_t nLastQueryLength;
    uint32_t nLastQueryClass;
    std::vector<Times> vecTimes;
    unsigned long nLastErrorCode;
    std::string strComponentPath;
    char cSeparator;
    std::string strTopologyModel;
    bool bTopologyFixed;
    ZuTopology::Topology fixedTopology;
    bool bHighContrast;
};

State &state()
{
    static State s;
    return s;
}

Times &timesOf(int nCpu)
{
    std::vector<Times> &vec = state().vecTimes;
    if (nCpu >= int(vec.size()))
        vec.resize(nCpu + 1, Times{0, 0, 0});
    return vec[nCpu];
}

void putCounter(unsigned char *pDest, int64_t nValue)
{
    const uint64_t nBits = uint64_t(nValue);
    for (int i = 0; i < 8; ++i)
        pDest[i] = (unsigned char)(nBits >> (8 * i));
}

int32_t ZU_SYSTEM_API fakeQuery(uint32_t infoClass, void *buffer, uint32_t length,
                                uint32_t *returnLength)
{
    State &s = state();
    ++s.nQueryCalls;
    s.nLastQueryClass = infoClass;
    s.nLastQueryLength = length;
    const int32_t nStatus = s.statusFunction ? s.statusFunction(s.nQueryCalls) : s.nQueryStatus;
    if (nStatus != 0)
        return nStatus;
    const uint32_t nRecords = length / ZuPlatform::ProcessorRecordSize;
    unsigned char *pRecord = static_cast<unsigned char *>(buffer);
    for (uint32_t i = 0; i < nRecords; ++i, pRecord += ZuPlatform::ProcessorRecordSize) {
        std::memset(pRecord, 0, ZuPlatform::ProcessorRecordSize);
        const Times t = i < s.vecTimes.size() ? s.vecTimes[i] : Times{0, 0, 0};
        putCounter(pRecord, t.nIdle);
        putCounter(pRecord + 8, t.nKernel);
        putCounter(pRecord + 16, t.nUser);
    }
    FakeInsight::shareSplitOfQuery(nRecords);
    if (returnLength)
        *returnLength = nRecords * ZuPlatform::ProcessorRecordSize;
    return 0;
}

} // namespace

namespace FakePlatform {

void resetThreadTable();

void reset()
{
    state().reset();
    resetThreadTable();
}
void setProcessorCount(int nCount) { state().nProcessorCount = nCount; }
int processorCountCalls() { return state().nProcessorCountCalls; }
void setProcessorIds(const std::vector<int> &vecIds) { state().vecIds = vecIds; }
void setOfflineIds(const std::vector<int> &vecIds) { state().vecOfflineIds = sorted(vecIds); }

void setAllowedIds(const std::vector<int> &vecIds)
{
    state().vecAllowedIds = sorted(vecIds);
    state().bAllowedList = true;
}

void allowAllIds()
{
    state().vecAllowedIds.clear();
    state().bAllowedList = false;
}

void setAvailabilityError(unsigned long nCode) { state().nAvailabilityError = nCode; }
int availabilityCalls() { return state().nAvailabilityCalls; }
void setQueryAvailable(bool bAvailable) { state().bQueryAvailable = bAvailable; }
void setQueryStatus(int32_t nStatus) { state().nQueryStatus = nStatus; }
void setQueryStatusFunction(const std::function<int32_t(int)> &function) { state().statusFunction = function; }
int queryCalls() { return state().nQueryCalls; }
uint32_t lastQueryLength() { return state().nLastQueryLength; }
uint32_t lastQueryClass() { return state().nLastQueryClass; }

void setTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser)
{
    timesOf(nCpu) = Times{nIdle, nKernel, nUser};
}

void addTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser)
{
    Times &t = timesOf(nCpu);
    t.nIdle += nIdle;
    t.nKernel += nKernel;
    t.nUser += nUser;
}

void setTopologyModel(const std::string &strModel)
{
    state().strTopologyModel = strModel;
    state().bTopologyFixed = false;
}

void setTopology(const ZuTopology::Topology &topology)
{
    state().fixedTopology = topology;
    state().bTopologyFixed = true;
}

void setLastErrorCode(unsigned long nCode) { state().nLastErrorCode = nCode; }
void setComponentFilePath(const std::string &strPath) { state().strComponentPath = strPath; }
void setPathSeparator(char cSeparator) { state().cSeparator = cSeparator; }
void setHighContrast(bool bActive) { state().bHighContrast = bActive; }

} // namespace FakePlatform

namespace ZuPlatform {

int processorCount()
{
    ++state().nProcessorCountCalls;
    return state().nProcessorCount;
}

SystemQueryFunction findSystemQuery()
{
    return state().bQueryAvailable ? &fakeQuery : 0;
}

int processorId(int nIndex)
{
    const std::vector<int> &vecIds = state().vecIds;
    if (nIndex < 0 || nIndex >= MaxProcessorId)
        return -1;
    if (std::size_t(nIndex) < vecIds.size())
        return vecIds[std::size_t(nIndex)];
    if (vecIds.empty())
        return nIndex;
    return vecIds.back() + 1 + (nIndex - int(vecIds.size()));
}

AvailabilityResult readProcessorAvailability(unsigned char *pFlags, int nCount)
{
    State &s = state();
    ++s.nAvailabilityCalls;
    if (s.nAvailabilityError != 0) {
        s.nLastErrorCode = s.nAvailabilityError;
        return AvailabilityFailed;
    }
    bool bChanged = false;
    for (int i = 0; i < nCount; ++i) {
        const int nId = processorId(i);
        unsigned char nFlags = 0;
        if (nId >= 0) {
            if (!listed(s.vecOfflineIds, nId))
                nFlags |= ProcessorOnline;
            if (!s.bAllowedList || listed(s.vecAllowedIds, nId))
                nFlags |= ProcessorAllowed;
        }
        if (pFlags[i] != nFlags) {
            pFlags[i] = nFlags;
            bChanged = true;
        }
    }
    return bChanged ? AvailabilityChanged : AvailabilityUnchanged;
}

ZuTopology::Topology processorTopology()
{
    State &s = state();
    if (s.bTopologyFixed)
        return s.fixedTopology;
    ZuTopology::Topology topology;
    if (!modelTopology(s.strTopologyModel, s.nProcessorCount, topology)) {
        std::fprintf(stderr, "fake platform: topology model \"%s\" is none of none, hybrid, "
                             "server, biglittle, threetier\n", s.strTopologyModel.c_str());
        std::exit(EXIT_FAILURE);
    }
    return topology;
}

unsigned long lastErrorCode() { return state().nLastErrorCode; }
std::string componentFilePath() { return state().strComponentPath; }
char pathSeparator() { return state().cSeparator; }
bool highContrastActive() { return state().bHighContrast; }

} // namespace ZuPlatform

// Threads: the table (fakethreadtable.h) and its knobs.

namespace FakeThreads {

ThreadTable &threadTable()
{
    static ThreadTable table;
    return table;
}

std::vector<int> allFakeIds()
{
    std::vector<int> vecIds;
    for (int i = 0; i < ZuPlatform::processorCount(); ++i)
        vecIds.push_back(ZuPlatform::processorId(i));
    return vecIds;
}

} // namespace FakeThreads

using FakeThreads::FakeThread;
using FakeThreads::ThreadTable;
using FakeThreads::allFakeIds;
using FakeThreads::threadTable;

namespace FakePlatform {

// The threads stay in the table; the knobs and counters start again.
void resetThreadTable()
{
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.nMaskBits = 0;
    table.bRefused = false;
    table.nSetCalls = 0;
    table.nReadCalls = 0;
    table.nCalls = 0;
}

void setAffinityMaskBits(int nBits)
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    threadTable().nMaskBits = nBits;
}

void setThreadFinished(std::uintptr_t nRef)
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    threadTable().mapThreads[nRef].bFinished = true;
}

void setThreadAffinityOf(std::uintptr_t nRef, const std::vector<int> &vecIds)
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    threadTable().mapThreads[nRef].vecAffinity = vecIds;
}

std::vector<int> threadAffinityOf(std::uintptr_t nRef)
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    return threadTable().mapThreads[nRef].vecAffinity;
}

void setAffinityRefused(bool bRefused)
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    threadTable().bRefused = bRefused;
}

int setAffinityCalls()
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    return threadTable().nSetCalls;
}

int readAffinityCalls()
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    return threadTable().nReadCalls;
}

void reuseThreadRef(std::uintptr_t nRef, bool bOtherProcess)
{
    const std::vector<int> vecIds = allFakeIds();
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    FakeThread &thread = table.mapThreads[nRef];
    thread.vecAffinity = vecIds;
    thread.bFinished = false;
    thread.nIdentity = table.nNextIdentity++;
    thread.bForeign = bOtherProcess;
}

int threadCalls()
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    return threadTable().nCalls;
}

} // namespace FakePlatform
