#ifndef FAKEINSIGHT_H
#define FAKEINSIGHT_H

// Control of the fake backend's processor values beyond the load (the
// time split, the CPU quota, the clocks, the process's own time). By
// default they come from the figures set here; setRecordedTree() makes
// the split, the quota and the clocks come from a recorded Linux tree
// instead, read with the Linux backend's own readers. FakePlatform::reset()
// does not touch these: call reset() here.

#include "cpubreakdown.h"
#include "cpuclock.h"
#include "cpuquota.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FakeInsight {

// Everything back to the start: no tree (or the one of ZU_FAKE_TREE),
// Linux kinds, every split 0, no quota read (Unlimited, cgroup v2), every
// clock not available ("fake: no clock"), own time counters that open and
// count 0, call counters 0.
void reset();

// Reads proc/stat (at 100 ticks a second), proc/self/cgroup and
// proc/self/mountinfo with the cgroup files, cpufreq and proc/cpuinfo
// from below strRoot, the fake's processor ids naming the processors.
// An empty root goes back to the figures set below.
void setRecordedTree(const std::string &strRoot);

// The split: the kinds reported, each processor's counters (100 ns), and
// a failure of every following read (an empty reason reads again).
void setKinds(unsigned nMask);
void setCounters(int nCpu, const ZuBreakdown::Counters &counters);
void addTime(int nCpu, ZuBreakdown::Kind kind, uint64_t nHundredNs);
void setSplitFailure(const std::string &strReason);
int splitReads();

void setQuota(const ZuQuota::Quota &quota);
int quotaReads();

void setClock(int nCpu, const ZuClock::Clock &clock);
int clockReads();

// Own time: open() refuses with this reason (empty opens again), and the
// nanoseconds each processor reports.
void setOwnTimeRefused(const std::string &strReason);
void addOwnTime(int nCpu, uint64_t nNanoseconds);
int ownTimeOpens();
int ownTimeReads();

// The fake query's side, as the Linux backend's sampler does it: while a
// split reader exists (and no tree is set), each successful query leaves
// the split figures of its nRecords processors for the split readers to
// take, so that the time split of a refresh follows the same path as on
// Linux.
void shareSplitOfQuery(std::size_t nRecords);

} // namespace FakeInsight

#endif // FAKEINSIGHT_H
