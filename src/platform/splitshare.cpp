#include "splitshare.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace ZuSplitShare {

namespace {

struct Share
{
    std::atomic<int> nReaders{0};
    std::mutex mutex;
    // The reading being filled or the last one published; bValid while the
    // latter.
    bool bValid = false;
    int64_t nStamp = 0;
    std::vector<ZuBreakdown::Counters> vecCounters;
    std::vector<unsigned char> vecSeen;
};

Share &share()
{
    // Never destroyed: readers and samplers of static objects may outlive
    // any order of destruction.
    static Share *pShare = new Share;
    return *pShare;
}

} // namespace

void addReader() { share().nReaders.fetch_add(1, std::memory_order_relaxed); }
void removeReader() { share().nReaders.fetch_sub(1, std::memory_order_relaxed); }
bool wanted() { return share().nReaders.load(std::memory_order_relaxed) > 0; }

int64_t now()
{
    return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

Publisher::Publisher(int64_t nStamp, std::size_t nProcessors) : m_bPublished(false)
{
    Share &s = share();
    s.mutex.lock();
    s.bValid = false;
    s.nStamp = nStamp;
    if (s.vecCounters.size() != nProcessors)
        s.vecCounters.resize(nProcessors);
    s.vecSeen.assign(nProcessors, 0);
}

Publisher::~Publisher()
{
    Share &s = share();
    s.bValid = m_bPublished && !s.vecCounters.empty();
    s.mutex.unlock();
}

ZuBreakdown::Counters *Publisher::counters()
{
    Share &s = share();
    return s.vecCounters.empty() ? nullptr : &s.vecCounters[0];
}

unsigned char *Publisher::seen()
{
    Share &s = share();
    return s.vecSeen.empty() ? nullptr : &s.vecSeen[0];
}

void Publisher::publish() { m_bPublished = true; }

void publishLinux(int64_t nStamp, const uint64_t *pColumns, const unsigned char *pbSeen,
                  std::size_t nProcessors, long nTicksPerSecond)
{
    Publisher publisher(nStamp, nProcessors);
    ZuBreakdown::Counters *pCounters = publisher.counters();
    unsigned char *pbShared = publisher.seen();
    for (std::size_t i = 0; i < nProcessors; ++i) {
        if (!pbSeen[i])
            continue;
        ZuBreakdown::linuxCounters(pColumns + i * ZuBreakdown::LinuxColumnCount, nTicksPerSecond,
                                   pCounters[i]);
        pbShared[i] = 1;
    }
    publisher.publish();
}

bool take(const std::vector<int> &vecIds, int64_t nNow, int64_t *pnLastStamp,
          ZuBreakdown::Counters *pCounters, unsigned char *pbRead)
{
    if (vecIds.empty())
        return false;
    Share &s = share();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.bValid || s.nStamp <= *pnLastStamp || nNow - s.nStamp > MaxAgeNanoseconds)
        return false;
    // Every id within the reading (in whatever order the reader keeps
    // them), and a line for at least one.
    bool bAny = false;
    for (int nId : vecIds) {
        if (nId < 0 || std::size_t(nId) >= s.vecSeen.size())
            return false;
        bAny = bAny || s.vecSeen[std::size_t(nId)];
    }
    if (!bAny)
        return false;
    for (std::size_t i = 0; i < vecIds.size(); ++i) {
        const std::size_t nId = std::size_t(vecIds[i]);
        const bool bSeen = s.vecSeen[nId] != 0;
        if (bSeen)
            pCounters[i] = s.vecCounters[nId];
        if (pbRead)
            pbRead[i] = bSeen ? 1 : 0;
    }
    *pnLastStamp = s.nStamp;
    return true;
}

void clear()
{
    Share &s = share();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.bValid = false;
    s.nStamp = 0;
    s.vecCounters.clear();
    s.vecSeen.clear();
}

} // namespace ZuSplitShare
