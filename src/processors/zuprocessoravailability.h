#ifndef ZUPROCESSORAVAILABILITY_H
#define ZUPROCESSORAVAILABILITY_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"

#include <QtCore/QSharedDataPointer>

//! Which of the sampler's processors the application can use, read from the
//! system at every refresh(). The processors are the sampler's: index 0 to
//! CZuCpuInfoEx::GetCpuNumber() - 1, the places of their values in
//! GetCpuUsage()'s samples, named by CZuCpuInfoEx::GetProcessorId() in the
//! sets. Each is in one of three states:
//! - Available: online, and this process may run on it;
//! - Offline: the system does not run it (Linux processor hotplug, a
//!   virtual machine whose processors were taken away); its meter reads
//!   what it read last, 0 % once the next sample comes;
//! - NotAllowed: online, but outside what this process may run on (Linux:
//!   taskset, a container's cpuset, any sched_setaffinity of the process's
//!   main thread; Windows: the process affinity mask of a process confined
//!   to part of its group, such as one started with "start /affinity").
//!
//! Until the first refresh() every processor is available, so a machine on
//! which nothing is unavailable never sees a change. A copy is a snapshot:
//! it keeps its states until its own refresh(). Meant for one thread, like
//! the sampler.
class ZUCPUINFO_EXPORT ZuProcessorAvailability
{
public:
    //! A processor's state (see above).
    enum State { Available, Offline, NotAllowed };

    //! Every one of CZuCpuInfoEx::GetCpuNumber() processors available.
    ZuProcessorAvailability();
    //! A snapshot of \a other: it shares the states until either of the two
    //! refreshes.
    ZuProcessorAvailability(const ZuProcessorAvailability &other);
    //! Takes the states of \a other, as a snapshot.
    ZuProcessorAvailability &operator=(const ZuProcessorAvailability &other);
    ~ZuProcessorAvailability();
    //! Exchanges the states of this snapshot and \a other; never fails.
    void swap(ZuProcessorAvailability &other) noexcept { d.swap(other.d); }

    //! Reads the system's answer again: one pread of /sys/devices/system/cpu/
    //! online and one sched_getaffinity on Linux, two calls without I/O on
    //! Windows; no allocation unless a state changed. Returns true when at
    //! least one processor's state differs from before the call; the sets
    //! are then made again. When the system cannot be read the failure goes
    //! to the diagnostic log, every state stays as it was, and false is
    //! returned.
    bool refresh();

    //! The number of processors, CZuCpuInfoEx::GetCpuNumber() at construction.
    int count() const;
    //! The state of processor nIndex; Offline for an index outside 0 to
    //! count() - 1, which names no processor.
    State state(int nIndex) const;
    //! Whether processor nIndex is Available.
    bool isAvailable(int nIndex) const { return state(nIndex) == Available; }

    //! The ids (CZuCpuInfoEx::GetProcessorId) of the processors in each
    //! state; together they hold every processor's id once. Made when a
    //! state changes, so reading them is a cheap copy.
    //! \sa ZuProcessorSelection::availableProcessors(), ZuCpuInfoWnd::availableProcessors()
    ZuProcessorSet availableProcessors() const;
    //! The ids of the Offline processors.
    ZuProcessorSet offlineSet() const;
    //! The ids of the NotAllowed processors.
    ZuProcessorSet notAllowedSet() const;
    //! The same set as availableProcessors().
    //! \deprecated Use availableProcessors(), the name that
    //! ZuProcessorSelection and ZuCpuInfoWnd give the same set.
    ZuProcessorSet availableSet() const;

private:
    class Data;
    QSharedDataPointer<Data> d;
};

ZUCPUINFO_DECLARE_SHARED(ZuProcessorAvailability)

#endif // ZUPROCESSORAVAILABILITY_H
