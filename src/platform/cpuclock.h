#ifndef CPUCLOCK_H
#define CPUCLOCK_H

// The clock each processor runs at now, where the system tells: Linux
// cpufreq's scaling_cur_freq, else the "cpu MHz" of /proc/cpuinfo; Windows
// the CurrentMhz of CallNtPowerInformation(ProcessorInformation). Where
// the system tells nothing, a processor's clock is not available, with the
// reason: never a number made up. Plain C++, no I/O of its own.

#include "recordedtree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZuClock {

enum Source {
    NotAvailable,
    CpuFreq,   // sys/devices/system/cpu/cpuN/cpufreq/scaling_cur_freq
    CpuInfo,   // the "cpu MHz" of proc/cpuinfo
    PowerInformation // Windows CallNtPowerInformation(ProcessorInformation)
};

struct Clock
{
    Clock() : source(NotAvailable), nKHz(0) {}

    Source source;
    uint64_t nKHz;         // the clock in kHz; 0 when not available
    std::string strReason; // NotAvailable: why
};

// Linux, for the processors of the given ids, one Clock each in that
// order, from the tree reader reads.
std::vector<Clock> readLinux(const std::vector<int> &vecIds, const ZuTree::Reader &reader);

// The same into vecClocks (resized to vecIds.size()), with the cpufreq
// file of vecIds[i] read by curFreq(i, text) rather than through reader,
// which reads proc/cpuinfo alone: the Linux backend keeps those files open.
typedef std::function<bool(std::size_t nIndex, std::string &strContents)> IndexedReader;
void readLinux(const std::vector<int> &vecIds, const IndexedReader &curFreq,
               const ZuTree::Reader &reader, std::vector<Clock> &vecClocks);

enum {
    // Size of one PROCESSOR_POWER_INFORMATION: Number, MaxMhz, CurrentMhz,
    // MhzLimit, MaxIdleState, CurrentIdleState, unsigned 32-bit each, in
    // the machine's (little-endian) order.
    WindowsRecordSize = 24
};

// Windows: the buffer CallNtPowerInformation(ProcessorInformation) filled,
// nLength bytes, for the processors of the given ids. The records name
// processors by their number within the calling thread's processor group,
// nGroup: ids of other groups are not available. A record whose
// CurrentMhz is 0 tells no clock.
std::vector<Clock> parseWindows(const unsigned char *pBuffer, std::size_t nLength,
                                const std::vector<int> &vecIds, int nGroup);

// Every processor of vecIds not available, for strReason.
std::vector<Clock> notAvailable(std::size_t nCount, const std::string &strReason);

} // namespace ZuClock

#endif // CPUCLOCK_H
