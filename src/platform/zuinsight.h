#ifndef ZUINSIGHT_H
#define ZUINSIGHT_H

// What each processor is doing beyond its load, as the backend reads it
// from the system: the split of its time by kind, the process's CPU
// quota, the processors' clocks and the process's own time on each
// processor. Every backend (Linux, Windows, the tests' fake) implements
// these with the same meaning; none of it is read unless asked for.

#include "cpubreakdown.h"
#include "cpuclock.h"
#include "cpuquota.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZuPlatform {

// The kinds of time readTimeSplits() reports, one bit per
// ZuBreakdown::Kind.
unsigned timeSplitKinds();

// Reads the cumulative time split of processors 0 to nCount - 1 (indexes
// as processorId() numbers them) into pCounters. Linux: /proc/stat, kept
// open by the caller's reader; Windows: the per-processor times query's
// records. A processor without figures (offline) keeps what pCounters held.
// False when nothing could be read; pReason then says why.
class TimeSplitReader
{
public:
    TimeSplitReader();
    ~TimeSplitReader();
    bool read(ZuBreakdown::Counters *pCounters, int nCount, std::string *pReason);
    // The same, and pbRead[i] (when not null) set to 1 for each processor
    // whose counters were written, 0 for the others.
    bool read(ZuBreakdown::Counters *pCounters, unsigned char *pbRead, int nCount,
              std::string *pReason);

private:
    TimeSplitReader(const TimeSplitReader &);
    TimeSplitReader &operator=(const TimeSplitReader &);
    struct Data;
    Data *m_pData;
};

// The process's CPU quota, read now.
ZuQuota::Quota readCpuQuota();

// The clock of processors 0 to nCount - 1, read now.
std::vector<ZuClock::Clock> readProcessorClocks(int nCount);
// The same into vecClocks, resized to nCount: the caller keeps the vector
// from one reading to the next, so that a steady reading allocates nothing.
void readProcessorClocks(int nCount, std::vector<ZuClock::Clock> &vecClocks);

// The process's own processor time on each processor: counters the system
// keeps exactly (Linux perf_event_open software task-clock per processor,
// for every thread of the process and, inherited, every thread started
// later). Where the system keeps no such counters, or refuses them, open()
// fails with the reason.
class OwnTimeCounters
{
public:
    OwnTimeCounters();
    ~OwnTimeCounters();
    // Opens the counters of processors 0 to nCount - 1. False, with the
    // reason, when they cannot be had.
    bool open(int nCount, std::string *pReason);
    bool isOpen() const;
    // Nanoseconds this process ran on each processor since open().
    // False when a counter could not be read.
    bool read(uint64_t *pNanoseconds, int nCount);

private:
    OwnTimeCounters(const OwnTimeCounters &);
    OwnTimeCounters &operator=(const OwnTimeCounters &);
    struct Data;
    Data *m_pData;
};

} // namespace ZuPlatform

#endif // ZUINSIGHT_H
