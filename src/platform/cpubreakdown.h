#ifndef CPUBREAKDOWN_H
#define CPUBREAKDOWN_H

// What each processor spent its time on, as cumulative counters of 100 ns
// per kind of time: from the text of Linux /proc/stat, or from the
// per-processor records of the Windows times query. Plain C++, no I/O:
// the backends hand the system's bytes to the parsers here, as do the
// tests with recorded trees.

#include <cstddef>
#include <cstdint>

namespace ZuBreakdown {

// The kinds of time. Each system reports a subset (linuxKinds(),
// windowsKinds()); together the kinds of one system make up all of a
// processor's time, none counted twice.
enum Kind {
    User,      // Linux: user, guest time taken out; Windows: user time
    Nice,      // Linux: nice, guest nice time taken out
    System,    // Linux: system; Windows: kernel time less idle, DPC and interrupt time
    Irq,       // Linux: hardware interrupts
    SoftIrq,   // Linux: software interrupts
    IoWait,    // Linux: idle while input or output was pending
    Steal,     // Linux: time a hypervisor gave to another guest
    Guest,     // Linux: running a guest's virtual processor (guest + guest nice)
    Dpc,       // Windows: deferred procedure calls
    Interrupt, // Windows: interrupt service routines
    Idle,      // both: idle (Linux: without iowait)
    KindCount
};

// One bit per kind, (1u << kind).
unsigned linuxKinds();
unsigned windowsKinds();

// One processor's counters, in 100 ns, cumulative since the system
// started. Kinds the system does not report stay 0.
struct Counters
{
    uint64_t an[KindCount];
};

// Reads every well-formed "cpuN" line of pText[0, nLength) whose N is below
// nProcessors into pCounters[N] (ticks of nTicksPerSecond, 100 when not
// positive, converted to 100 ns). Processors without a line (offline ones)
// and those whose line is not well formed are left as they are; pbSeen[N]
// is set to 1 for each one read. A line needs user, nice, system and idle;
// the later fields count as 0 where a kernel leaves them out. Returns the
// number of lines read.
std::size_t parseLinux(const char *pText, std::size_t nLength, long nTicksPerSecond,
                       Counters *pCounters, unsigned char *pbSeen, std::size_t nProcessors);

enum {
    // The columns of a "cpuN" line the split is made from: user, nice,
    // system, idle, iowait, irq, softirq, steal, guest and guest nice.
    LinuxColumnCount = 10
};

// One processor's counters from the columns of its line, in the order the
// line lists them (ticks; 0 for those a kernel leaves out), as parseLinux
// makes them: columns above 2^40 count as 2^40, nTicksPerSecond outside
// 1 to 10^7 counts as 100. The Linux backend's sampler makes the split
// with it from the columns of its own pass over the file.
void linuxCounters(const uint64_t *anColumns, long nTicksPerSecond, Counters &counters);

enum {
    // Size of one record of the Windows per-processor times query
    // (SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION): IdleTime, KernelTime
    // (idle, DPC and interrupt time included), UserTime, DpcTime and
    // InterruptTime as little-endian signed 64-bit counts of 100 ns at
    // offsets 0, 8, 16, 24 and 32, then the interrupt count.
    WindowsRecordSize = 48
};

// Reads nRecords consecutive records into pCounters[0, nRecords).
// Negative counts count as 0; kernel time below the idle, DPC and
// interrupt time it includes gives System 0.
void parseWindows(const unsigned char *pRecords, std::size_t nRecords, Counters *pCounters);

} // namespace ZuBreakdown

#endif // CPUBREAKDOWN_H
