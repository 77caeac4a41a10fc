#ifndef ZUCPUINFOEX_H
#define ZUCPUINFOEX_H

#include "zucpuinfoglobal.h"

#include <QtCore/QQueue>

//! Measures how busy each logical processor has been since the previous
//! measurement, from the system's cumulative idle, kernel and user time of
//! every processor.
//!
//! The constructor fills the process-wide processor count cache, sizes the
//! sampler's buffers from that count and takes the first reading. Each
//! GetCpuUsage() then turns the increase since the previous successful
//! reading into one load fraction per processor (0.0 idle throughout, 1.0
//! never idle, not clamped) and returns the mean load in percent.
//!
//! Failures are written to the diagnostic log and answered with neutral
//! values; nothing is thrown. The class is meant for one thread.
class ZUCPUINFO_EXPORT CZuCpuInfoEx
{
public:
    CZuCpuInfoEx();
    ~CZuCpuInfoEx();

    //! The number of logical processors, at least 1. The first positive
    //! answer of the system is kept for the rest of the process and no
    //! further system call is made; while the system gives no positive
    //! count, every call reports the failure, asks again next time and
    //! returns 1.
    static int GetCpuNumber();

    //! The id by which the system names processor nIndex (0 to
    //! GetCpuNumber() - 1, the place of its value in GetCpuUsage()'s
    //! samples, of its meter and of its bit in the affinity mask), for
    //! handing the processor to the system's own calls:
    //! - Linux: the kernel's number, as in "cpuN" of /proc/stat and
    //!   /sys/devices/system/cpu/cpuN and the bit of a cpu_set_t
    //!   (sched_setaffinity, pthread_setaffinity_np). A processor that is
    //!   offline keeps its index and its number.
    //! - Windows: group x 64 + the number within the group. On a machine of
    //!   several processor groups the sampler covers every group, group 0's
    //!   processors first (where the system has the per-group times query);
    //!   on one group, the one the process runs in, the id is the
    //!   processor's bit in SetThreadAffinityMask's mask.
    //! Ids grow with the index and may skip numbers, so an index is not an
    //! id: go from one to the other through this function only. Returns -1
    //! for an index outside 0 to GetCpuNumber() - 1.
    static int GetProcessorId(int nIndex);

    //! Queries the processor times and appends to queCpuUsage, which is
    //! never cleared or reordered:
    //! - after a successful query, one load fraction per processor in
    //!   processor order (the k-th for processor GetProcessorId(k)), and the
    //!   mean load in percent is returned, the mean over the processors that
//!   are online (an offline one has no load and does not count);
    //! - after a refused query, exactly one 0.0; 0.0 is returned and the
    //!   next successful query measures from the last successful reading;
    //! - when the query function is missing, nothing; 0.0 is returned.
    //!
    //! The sampler keeps the processor count it was built with: a sampler
    //! built while the count was unknown has buffers for no processor and
    //! queries for none, even once the count becomes known; its successful
    //! samples append nothing and return 0.0.
    //! A processor whose kernel and user time did not advance since the
    //! previous reading (two samples within one system tick) reports 0.0.
    //! When the reading at construction was refused, the first successful
    //! sample measures from zero: it reports each processor's mean load
    //! since the system started.
    float GetCpuUsage(QQueue<float> &queCpuUsage);

private:
    // Not copyable: the sampler owns its buffers alone.
    CZuCpuInfoEx(const CZuCpuInfoEx &);
    CZuCpuInfoEx &operator=(const CZuCpuInfoEx &);

    void InitData();
    void ReleaseData();

    struct CpuInfoData;
    CpuInfoData *m_pData;
    static int m_nCpuNumber;
};

#endif // ZUCPUINFOEX_H
