#include "fakeinsight.h"
#include "zuinsight.h"
#include "zuplatform.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

struct InsightState
{
    std::mutex mutex;
    std::string strTree;
    unsigned nKinds = ZuBreakdown::linuxKinds();
    std::map<int, ZuBreakdown::Counters> counters;
    std::string strSplitFailure;
    int nSplitReads = 0;
    ZuQuota::Quota quota;
    int nQuotaReads = 0;
    std::map<int, ZuClock::Clock> clocks;
    int nClockReads = 0;
    std::string strOwnRefused;
    std::map<int, uint64_t> ownTime;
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
}

void setRecordedTree(const std::string &strRoot)
{
    std::lock_guard<std::mutex> lock(insight().mutex);
    insight().strTree = strRoot;
}

void setKinds(unsigned nMask) { insight().nKinds = nMask; }
void setCounters(int nCpu, const ZuBreakdown::Counters &counters) { insight().counters[nCpu] = counters; }

void addTime(int nCpu, ZuBreakdown::Kind kind, uint64_t nHundredNs)
{
    std::map<int, ZuBreakdown::Counters>::iterator it = insight().counters.find(nCpu);
    if (it == insight().counters.end())
        it = insight().counters.insert(std::make_pair(nCpu, ZuBreakdown::Counters())).first;
    it->second.an[kind] += nHundredNs;
}

void setSplitFailure(const std::string &strReason) { insight().strSplitFailure = strReason; }
int splitReads() { return insight().nSplitReads; }
void setQuota(const ZuQuota::Quota &quota) { insight().quota = quota; }
int quotaReads() { return insight().nQuotaReads; }
void setClock(int nCpu, const ZuClock::Clock &clock) { insight().clocks[nCpu] = clock; }
int clockReads() { return insight().nClockReads; }
void setOwnTimeRefused(const std::string &strReason) { insight().strOwnRefused = strReason; }
void addOwnTime(int nCpu, uint64_t nNanoseconds) { insight().ownTime[nCpu] += nNanoseconds; }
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
};

TimeSplitReader::TimeSplitReader() : m_pData(new Data) {}
TimeSplitReader::~TimeSplitReader() { delete m_pData; }

bool TimeSplitReader::read(ZuBreakdown::Counters *pCounters, int nCount, std::string *pReason)
{
    InsightState &state = insight();
    ++state.nSplitReads;
    if (!state.strSplitFailure.empty()) {
        if (pReason)
            *pReason = state.strSplitFailure;
        return false;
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
        for (int i = 0; i < nCount; ++i)
            if (vecSeen[std::size_t(vecIds[std::size_t(i)])])
                pCounters[i] = vecParsed[std::size_t(vecIds[std::size_t(i)])];
        return true;
    }
    for (int i = 0; i < nCount; ++i) {
        const std::map<int, ZuBreakdown::Counters>::const_iterator it = state.counters.find(i);
        pCounters[i] = it == state.counters.end() ? ZuBreakdown::Counters() : it->second;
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
    std::vector<ZuClock::Clock> vecClocks =
        ZuClock::notAvailable(std::size_t(std::max(nCount, 0)), "fake: no clock");
    for (int i = 0; i < nCount; ++i) {
        const std::map<int, ZuClock::Clock>::const_iterator it = state.clocks.find(i);
        if (it != state.clocks.end())
            vecClocks[std::size_t(i)] = it->second;
    }
    return vecClocks;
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
    for (int i = 0; i < nCount; ++i) {
        const std::map<int, uint64_t>::const_iterator it = state.ownTime.find(i);
        pNanoseconds[i] = it == state.ownTime.end() ? 0 : it->second;
    }
    return true;
}

} // namespace ZuPlatform
