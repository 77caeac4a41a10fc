#include "fakeinsight.h"
#include "splitshare.h"
#include "zuinsight.h"
#include "zuplatform.h"

#include <cstdlib>
#include <algorithm>
#include <mutex>

namespace {

struct InsightState
{
    std::mutex mutex;
    std::string strTree;
    unsigned nKinds = ZuBreakdown::linuxKinds();
    // Indexed by processor; processors never set count 0 (counters) or
    // have no entry (clocks). Vectors, not maps: the benchmarks time the
    // readers over these, and a lookup should cost what a system's read
    // of its own table does, not more.
    std::vector<ZuBreakdown::Counters> counters;
    std::string strSplitFailure;
    int nSplitReads = 0;
    ZuQuota::Quota quota;
    int nQuotaReads = 0;
    std::vector<ZuClock::Clock> clocks;
    std::vector<unsigned char> clockSet;
    int nClockReads = 0;
    std::string strOwnRefused;
    std::vector<uint64_t> ownTime;
    int nOwnOpens = 0;
    int nOwnReads = 0;

    void reset()
    {
        const char *pszTree = std::getenv("ZU_FAKE_TREE");
        strTree = pszTree ? pszTree : "";
        nKinds = ZuBreakdown::linuxKinds();
        counters.clear();
        strSplitFailure.clear();
        nSplitReads = 0;
        quota = ZuQuota::Quota();
        quota.state = ZuQuota::Unlimited;
        quota.source = ZuQuota::CgroupV2;
        nQuotaReads = 0;
        clocks.clear();
        clockSet.clear();
        nClockReads = 0;
        strOwnRefused.clear();
        ownTime.clear();
        nOwnOpens = 0;
        nOwnReads = 0;
    }
};

InsightState &insight()
{
    static InsightState *pState = [] {
        InsightState *p = new InsightState;
        p->reset();
        return p;
    }();
    return *pState;
}

// The entry of nIndex (not negative), made when missing.
template <typename T>
T &entry(std::vector<T> &vec, int nIndex)
{
    if (vec.size() <= std::size_t(nIndex))
        vec.resize(std::size_t(nIndex) + 1, T());
    return vec[std::size_t(nIndex)];
}

// The clocks set, "fake: no clock" for the others, into vecClocks.
void fillClocks(const InsightState &state, int nCount, std::vector<ZuClock::Clock> &vecClocks)
{
    vecClocks.resize(std::size_t(std::max(nCount, 0)));
    for (int i = 0; i < nCount; ++i) {
        ZuClock::Clock &clock = vecClocks[std::size_t(i)];
        if (std::size_t(i) < state.clockSet.size() && state.clockSet[std::size_t(i)]) {
            clock = state.clocks[std::size_t(i)];
            continue;
        }
        clock.source = ZuClock::NotAvailable;
        clock.nKHz = 0;
        clock.strReason = "fake: no clock";
    }
}

std::vector<int> fakeIds(int nCount)
{
    std::vector<int> vecIds;
    for (int i = 0; i < nCount; ++i)
        vecIds.push_back(ZuPlatform::processorId(i));
    return vecIds;
}

} // namespace

namespace FakeInsight {

void reset()
{
    std::lock_guard<std::mutex> lock(insight().mutex);
    insight().reset();
    ZuSplitShare::clear();
}

void shareSplitOfQuery(std::size_t nRecords)
{
    InsightState &state = insight();
    if (!ZuSplitShare::wanted() || !state.strTree.empty())
        return;
    ZuSplitShare::Publisher publisher(ZuSplitShare::now(), nRecords);
    ZuBreakdown::Counters *pCounters = publisher.counters();
    unsigned char *pbSeen = publisher.seen();
    const std::size_t nSet = std::min(nRecords, state.counters.size());
    for (std::size_t i = 0; i < nRecords; ++i) {
        pCounters[i] = i < nSet ? state.counters[i] : ZuBreakdown::Counters();
        pbSeen[i] = 1;
    }
    publisher.publish();
}

void setRecordedTree(const std::string &strRoot)
{
    std::lock_guard<std::mutex> lock(insight().mutex);
    insight().strTree = strRoot;
}

void setKinds(unsigned nMask) { insight().nKinds = nMask; }
void setCounters(int nCpu, const ZuBreakdown::Counters &counters)
{
    if (nCpu >= 0)
        entry(insight().counters, nCpu) = counters;
}

void addTime(int nCpu, ZuBreakdown::Kind kind, uint64_t nHundredNs)
{
    if (nCpu >= 0)
        entry(insight().counters, nCpu).an[kind] += nHundredNs;
}

void setSplitFailure(const std::string &strReason) { insight().strSplitFailure = strReason; }
int splitReads() { return insight().nSplitReads; }
void setQuota(const ZuQuota::Quota &quota) { insight().quota = quota; }
int quotaReads() { return insight().nQuotaReads; }
void setClock(int nCpu, const ZuClock::Clock &clock)
{
    if (nCpu < 0)
        return;
    entry(insight().clocks, nCpu) = clock;
    entry(insight().clockSet, nCpu) = 1;
}
int clockReads() { return insight().nClockReads; }
void setOwnTimeRefused(const std::string &strReason) { insight().strOwnRefused = strReason; }
void addOwnTime(int nCpu, uint64_t nNanoseconds)
{
    if (nCpu >= 0)
        entry(insight().ownTime, nCpu) += nNanoseconds;
}
int ownTimeOpens() { return insight().nOwnOpens; }
int ownTimeReads() { return insight().nOwnReads; }

} // namespace FakeInsight

namespace ZuPlatform {

unsigned timeSplitKinds()
{
    return insight().strTree.empty() ? insight().nKinds : ZuBreakdown::linuxKinds();
}

struct TimeSplitReader::Data
{
    // As the Linux reader: the places taken from the query's reading (here
    // the indexes) and the stamp of the last reading handed out.
    std::vector<int> vecPlaces;
    int64_t nLastStamp = 0;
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
    InsightState &state = insight();
    if (pbRead && nCount > 0)
        std::fill(pbRead, pbRead + nCount, 0);
    ++state.nSplitReads;
    if (!state.strSplitFailure.empty()) {
        if (pReason)
            *pReason = state.strSplitFailure;
        return false;
    }
    if (nCount <= 0)
        return true;
    const int64_t nNow = ZuSplitShare::now();
    if (state.strTree.empty()) {
        if (m_pData->vecPlaces.size() != std::size_t(nCount)) {
            m_pData->vecPlaces.resize(std::size_t(nCount));
            for (int i = 0; i < nCount; ++i)
                m_pData->vecPlaces[std::size_t(i)] = i;
        }
        if (ZuSplitShare::take(m_pData->vecPlaces, nNow, &m_pData->nLastStamp, pCounters, pbRead))
            return true;
    }
    if (!state.strTree.empty()) {
        std::string strStat;
        if (!ZuTree::fromRoot(state.strTree)("proc/stat", strStat)) {
            if (pReason)
                *pReason = "cannot read /proc/stat";
            return false;
        }
        const std::vector<int> vecIds = fakeIds(nCount);
        if (vecIds.empty())
            return true;
        std::vector<ZuBreakdown::Counters> vecParsed(std::size_t(vecIds.back() + 1));
        std::vector<unsigned char> vecSeen(vecParsed.size(), 0);
        if (ZuBreakdown::parseLinux(strStat.data(), strStat.size(), 100, &vecParsed[0], &vecSeen[0],
                                    vecParsed.size())
            == 0) {
            if (pReason)
                *pReason = "/proc/stat has no processor lines";
            return false;
        }
        for (int i = 0; i < nCount; ++i) {
            const bool bSeen = vecSeen[std::size_t(vecIds[std::size_t(i)])] != 0;
            if (bSeen)
                pCounters[i] = vecParsed[std::size_t(vecIds[std::size_t(i)])];
            if (pbRead)
                pbRead[i] = bSeen;
        }
        return true;
    }
    m_pData->nLastStamp = nNow;
    for (int i = 0; i < nCount; ++i) {
        pCounters[i] = std::size_t(i) < state.counters.size() ? state.counters[std::size_t(i)]
                                                              : ZuBreakdown::Counters();
        if (pbRead)
            pbRead[i] = 1;
    }
    return true;
}

ZuQuota::Quota readCpuQuota()
{
    InsightState &state = insight();
    ++state.nQuotaReads;
    if (!state.strTree.empty())
        return ZuQuota::readLinux(ZuTree::fromRoot(state.strTree));
    return state.quota;
}

std::vector<ZuClock::Clock> readProcessorClocks(int nCount)
{
    InsightState &state = insight();
    ++state.nClockReads;
    if (!state.strTree.empty())
        return ZuClock::readLinux(fakeIds(nCount), ZuTree::fromRoot(state.strTree));
    std::vector<ZuClock::Clock> vecClocks;
    fillClocks(state, nCount, vecClocks);
    return vecClocks;
}

void readProcessorClocks(int nCount, std::vector<ZuClock::Clock> &vecClocks)
{
    InsightState &state = insight();
    ++state.nClockReads;
    if (!state.strTree.empty()) {
        vecClocks = ZuClock::readLinux(fakeIds(nCount), ZuTree::fromRoot(state.strTree));
        return;
    }
    fillClocks(state, nCount, vecClocks);
}

struct OwnTimeCounters::Data
{
    bool bOpen = false;
    int nCount = 0;
};

OwnTimeCounters::OwnTimeCounters() : m_pData(new Data) {}
OwnTimeCounters::~OwnTimeCounters() { delete m_pData; }
bool OwnTimeCounters::isOpen() const { return m_pData->bOpen; }

bool OwnTimeCounters::open(int nCount, std::string *pReason)
{
    InsightState &state = insight();
    ++state.nOwnOpens;
    m_pData->bOpen = state.strOwnRefused.empty() && nCount > 0;
    m_pData->nCount = nCount;
    if (!m_pData->bOpen && pReason)
        *pReason = nCount > 0 ? state.strOwnRefused : "no processors";
    return m_pData->bOpen;
}

bool OwnTimeCounters::read(uint64_t *pNanoseconds, int nCount)
{
    InsightState &state = insight();
    ++state.nOwnReads;
    if (!m_pData->bOpen || nCount > m_pData->nCount)
        return false;
    for (int i = 0; i < nCount; ++i)
        pNanoseconds[i] = std::size_t(i) < state.ownTime.size() ? state.ownTime[std::size_t(i)] : 0;
    return true;
}

} // namespace ZuPlatform
