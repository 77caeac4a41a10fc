#ifndef FAKEPLATFORM_H
#define FAKEPLATFORM_H

// Control of the fake operating-system layer that the tests link in place
// of the real backend. Every setter takes effect at the next call of the
// platform function it concerns.

#include "topology.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FakePlatform {

// Back to the start: processor count from ZU_FAKE_CPUS (4 if unset),
// processor ids from ZU_FAKE_CPU_IDS (see setProcessorIds), availability
// from ZU_FAKE_OFFLINE and ZU_FAKE_ALLOWED (see setOfflineIds), the topology
// from ZU_FAKE_TOPOLOGY (see setTopologyModel), all counters 0, query
// present and succeeding, error code 0, component path
// "/tmp/fakecomponent/libzucpuinfo.so", call counters 0, no high contrast.
void reset();

void setProcessorCount(int nCount);         // what processorCount() reports
int processorCountCalls();                  // calls of processorCount() so far

// The ids of processors 0, 1, 2, ... (what processorId() reports), in
// increasing order; processors past the end of the list are numbered on
// from its last id, and with no list processor i has id i. In
// ZU_FAKE_CPU_IDS the list is written as the kernel writes processor lists,
// "0,2-3,5" (there: processors 0 to 3 have ids 0, 2, 3 and 5, and a fifth
// one would have 6). A list that is not of that form, or not increasing,
// ends the process with a message: no test should run on a machine other
// than the one it asked for.
void setProcessorIds(const std::vector<int> &vecIds);

// Availability, as readProcessorAvailability() reports it, by processor id
// (as the kernel's lists name processors): a processor is online unless its
// id is in the offline list, and allowed when its id is in the allowed list,
// or always while there is none. The two are independent: the Linux backend
// never reports an offline processor as allowed, but the fake does when
// told to, so that callers can be tried on both. In ZU_FAKE_OFFLINE and
// ZU_FAKE_ALLOWED the lists are written like ZU_FAKE_CPU_IDS ("5,7",
// "0-3"); unset or empty means none offline and every processor allowed.
void setOfflineIds(const std::vector<int> &vecIds);
void setAllowedIds(const std::vector<int> &vecIds);
void allowAllIds();
// Every following readProcessorAvailability() fails with this error code
// and writes nothing; 0 makes it succeed again.
void setAvailabilityError(unsigned long nCode);
int availabilityCalls();

void setQueryAvailable(bool bAvailable);    // findSystemQuery() returns null when false
void setQueryStatus(int32_t nStatus);       // status of every following query (0 = success)
// Replaces the query's status with a function of the query's sequence
// number (1 for the first query after reset); the records are filled only
// when it returns 0.
void setQueryStatusFunction(const std::function<int32_t(int)> &function);
int queryCalls();
uint32_t lastQueryLength();
uint32_t lastQueryClass();

// Counters of one processor, in 100 ns; processors the query is asked for
// beyond those set report 0.
void setTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser);
void addTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser);

// What processorTopology() reports. A model is worked out anew at every
// call from the processor count and ids of that moment:
//  - "none" (also an unset ZU_FAKE_TOPOLOGY): nothing is known;
//  - "hybrid": one package and node 0; the first 2 x (count / 3) processors
//    are performance cores of two threads each (processors 0 and 1 share
//    core 0), the rest efficiency cores of one thread: a laptop's 24 are 8
//    performance cores and 8 efficiency cores;
//  - "server": two packages, numbered alternately as on many two-socket
//    servers: processor i and processor i + count / 2 share a core, and
//    the core's package and node are i % 2;
//  - "biglittle": a phone's processor, cores of one thread in package 0,
//    no node: the first count / 2 processors LITTLE cores (capacity 446,
//    300-1804.8 MHz), the rest big cores (1024, 710.4-2419.2 MHz);
//  - "threetier": as "biglittle", but the big cores rated 871 and the last
//    processor a prime core (1024, 844.8-2841.6 MHz): 24 are 12 LITTLE,
//    11 big and 1 prime.
// Any other name ends the process with a message. setTopology() replaces
// the model with a fixed answer until the next reset.
void setTopologyModel(const std::string &strModel);
void setTopology(const ZuTopology::Topology &topology);

void setLastErrorCode(unsigned long nCode);
void setComponentFilePath(const std::string &strPath);
void setPathSeparator(char cSeparator);
void setHighContrast(bool bActive);         // what highContrastActive() reports (false after reset)

// Threads. Which thread functions a test program has is chosen at its
// link: zucpuinfo_fakeos has the system's own (the real backend's), so that
// a program on the fake machine pins its threads for real;
// zucpuinfo_fakeosthreads has the fake's own table of threads instead, which
// the calls below set and read (in a program of zucpuinfo_fakeos they reach
// a table that nothing asks). reset() puts the knobs back (mask width 0,
// nothing refused, counters 0); the threads stay. A thread enters the table
// when it first opens itself (openCurrentThread), with every processor id
// of the fake machine as its affinity, and its ThreadRef is its place in
// the table (1, 2, ...); openThread() takes such a ref as the native handle
// and answers ThreadForeign for any other. Affinity calls change and report
// the table only.
// With a mask width other than 0 the fake pins as Windows does: to the
// ids of one group of 64, the (nSpread mod k)-th of the k groups, each cut
// to that many bits.
void setAffinityMaskBits(int nBits);
// The calling thread's ref in the fake's table (zucpuinfo_fakeosthreads only).
std::uintptr_t currentThreadRef();
void setThreadFinished(std::uintptr_t nRef);                        // the thread has ended
void setThreadAffinityOf(std::uintptr_t nRef, const std::vector<int> &vecIds); // as if changed from outside
std::vector<int> threadAffinityOf(std::uintptr_t nRef);
void setAffinityRefused(bool bRefused); // every following setThreadAffinity() is refused
int setAffinityCalls();
int readAffinityCalls();
// The thread has ended and its ref, as a Linux thread id may be, is given
// to a new thread: of this process, or of another when bOtherProcess. The
// newcomer has every processor of the fake machine and an identity of its
// own (threadIdentity()); one of another process is not found by
// threadIdentity(), threadRunning() or openThread(), as /proc/self and
// tgkill do not find it, but the affinity calls reach it, as
// sched_setaffinity does.
void reuseThreadRef(std::uintptr_t nRef, bool bOtherProcess);
// Every thread function the fake's table answered since the last reset.
int threadCalls();

} // namespace FakePlatform

#endif // FAKEPLATFORM_H
