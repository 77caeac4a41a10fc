#ifndef CPUQUOTA_H
#define CPUQUOTA_H

// The processor time the process may use at most: the CPU bandwidth limit
// of its own cgroup (Linux, v2 cpu.max or v1 cpu.cfs_quota_us over
// cpu.cfs_period_us) or the CPU rate control of its job object (Windows).
// Plain C++; the Linux reader takes its files through a ZuTree::Reader, so
// that recorded trees serve as well as the running system.

#include "recordedtree.h"

#include <cstdint>
#include <string>

namespace ZuQuota {

enum State {
    NotAvailable, // the system's limit could not be read; see reason
    Unlimited,    // read, and no limit applies
    Limited       // read: at most quota per period
};

enum Source {
    NoSource,
    CgroupV2,     // cpu.max
    CgroupV1,     // cpu.cfs_quota_us and cpu.cfs_period_us
    WindowsJob    // the job object's CPU rate control
};

struct Quota
{
    Quota() : state(NotAvailable), source(NoSource), nQuota(0), nPeriod(0), nProcessors(0) {}

    State state;
    Source source;
    // Limited: the limit as quota per period. Linux: microseconds of
    // processor time per period of microseconds. Windows: the rate in
    // hundredths of a percent of all nProcessors processors' time, per
    // 10000.
    int64_t nQuota;
    int64_t nPeriod;
    // Windows: the processor count the rate is a share of; 0 on Linux.
    int nProcessors;
    // Where it was read: the cgroup folder (Linux, as the tree names it,
    // "sys/fs/cgroup/cpu/box"), "job object" on Windows. For Unlimited,
    // the folder of the process's own cgroup.
    std::string strWhere;
    // NotAvailable: why, in a few words.
    std::string strReason;

    // Limited: how many processors' worth of time the limit allows.
    double processors() const;
};

bool operator==(const Quota &a, const Quota &b);
inline bool operator!=(const Quota &a, const Quota &b) { return !(a == b); }

// Linux. Finds the process's cgroup for the cpu controller in
// proc/self/cgroup (a v1 hierarchy whose controllers include "cpu", else
// the v2 one, "0::"), its mount in proc/self/mountinfo, and reads the
// limit of that cgroup and of each of its ancestors up to the mount's
// root: the tightest applies (a child cannot run more than its parent).
// A v1 quota of -1 and a v2 "max" are no limit.
Quota readLinux(const ZuTree::Reader &reader);

// Windows. What QueryInformationJobObject(JobObjectCpuRateControlInformation)
// gave for the process's job: bInJob false when the process is in no job,
// bQueried false when the query failed (nError its error code); nFlags is
// ControlFlags, nRate the CpuRate (or Weight, or MinRate | MaxRate << 16)
// union. A rate is a limit only with the hard cap; a minimum and maximum
// rate limits to the maximum; a weight is no limit.
Quota fromWindowsJob(bool bInJob, bool bQueried, unsigned long nError, uint32_t nFlags,
                     uint32_t nRate, int nProcessorCount);

enum {
    JobCpuRateEnable = 0x1,
    JobCpuRateWeightBased = 0x2,
    JobCpuRateHardCap = 0x4,
    JobCpuRateNotify = 0x8,
    JobCpuRateMinMax = 0x10
};

} // namespace ZuQuota

#endif // CPUQUOTA_H
