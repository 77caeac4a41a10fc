#ifndef ZUPROCESSORTOPOLOGY_H
#define ZUPROCESSORTOPOLOGY_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"

#include <QtCore/QMetaType>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>

//! Where the logical processors sit in the machine, as far as the operating
//! system tells: for each processor its package, its core (and so the other
//! processors of that core, its SMT siblings), its memory (NUMA) node and
//! whether it is a performance or an efficiency core, how much work it does
//! and how fast it is clocked, and so on a big.LITTLE machine which capacity
//! group it belongs to (see capacityGroup()). A read-only value,
//! implicitly shared, so it is cheap to copy and to keep.
//!
//! Processors are named by their ids, the same as in ZuProcessorSet and
//! CZuCpuInfoEx::GetProcessorId(). What the system does not tell is
//! unknown, never guessed: -1 for a number, Unknown for a kind, the empty
//! set for a group. On a virtual machine or in a container that shows no
//! topology, everything is unknown.
//!
//! Numbering:
//! - packages and cores are numbered from 0 in the order of their lowest
//!   processor id, cores across the whole machine (processor 0 is on
//!   core 0 of package 0), so that the numbers are the same on every system;
//! - a processor's thread is its place among the processors of its core, in
//!   id order, counted from 0;
//! - nodes keep the system's own numbers, those that numactl and the
//!   Windows NUMA functions use.
//!
//! Linux reads sysfs (/sys/devices/system/cpu/cpuN/topology,
//! /sys/devices/system/node; the kinds from /sys/devices/cpu_core/cpus and
//! /sys/devices/cpu_atom/cpus, which exist on hybrid processors only; the
//! capacities from /sys/devices/system/cpu/cpuN/cpu_capacity, which arm64,
//! arm and riscv kernels write; the clock limits from cpufreq's
//! cpuinfo_max_freq and cpuinfo_min_freq).
//! Windows asks GetLogicalProcessorInformationEx, where the kinds come from
//! the cores' efficiency classes; processors offline when the topology is
//! read are unknown. Windows tells no capacities and no clock limits here:
//! a hybrid Windows machine has kinds, never capacity groups.
class ZUCPUINFO_EXPORT ZuProcessorTopology
{
public:
    //! The kind of core a processor is on.
    enum Kind {
        Unknown,     //!< The system does not tell (or all cores are of one kind).
        Performance, //!< A performance core of a hybrid processor.
        Efficiency   //!< An efficiency core of a hybrid processor.
    };

    //! A topology that knows nothing.
    ZuProcessorTopology();
    ~ZuProcessorTopology();
    //! A copy that shares other's data.
    ZuProcessorTopology(const ZuProcessorTopology &other);
    //! Makes this topology share other's data.
    ZuProcessorTopology &operator=(const ZuProcessorTopology &other);
    //! Exchanges this topology and \a other; never fails.
    void swap(ZuProcessorTopology &other) noexcept { d.swap(other.d); }

    //! The machine's topology, read from the system at every call: a few
    //! small files (Linux) or one system call (Windows) per processor.
    //! Keep the value rather than calling it again; the panel reads it once,
    //! when it is built.
    static ZuProcessorTopology system();

    //! Nothing is known about any processor.
    bool isEmpty() const;
    //! More is known than that each processor is a processor of its own: a
    //! core with more than one processor, more than one package or node, or
    //! a kind. The panel names its meters' places only then.
    bool hasStructure() const;
    //! The processors it knows anything about.
    ZuProcessorSet processors() const;

    //! @{
    //! The package, core, thread, node and kind of processor id; -1
    //! (Unknown) where not known.
    int package(int id) const;
    int core(int id) const;
    int thread(int id) const;
    int node(int id) const;
    Kind kind(int id) const;
    //! @}
    //! The other processors of its core, id itself left out.
    ZuProcessorSet siblings(int id) const;

    //! @{
    //! The processors of its core, of its package and of its node, id
    //! itself included; empty where not known.
    ZuProcessorSet coreProcessors(int id) const;
    ZuProcessorSet packageProcessors(int id) const;
    ZuProcessorSet nodeProcessors(int id) const;
    //! @}
    //! @{
    //! Every processor on a performance core, and on an efficiency core.
    ZuProcessorSet performanceProcessors() const;
    ZuProcessorSet efficiencyProcessors() const;
    //! @}

    //! @{
    //! The capacity of processor id: how much work it does per unit of
    //! time at its highest clock, the fastest processor of the machine
    //! rated 1024 (Linux's cpu_capacity); and the highest and lowest clock
    //! it may run at, in kHz (cpufreq's cpuinfo_max_freq and
    //! cpuinfo_min_freq). 0 where not known.
    int capacity(int id) const;
    int maxFrequencyKHz(int id) const;
    int minFrequencyKHz(int id) const;
    //! @}

    //! The number of capacity groups. Processors of one capacity form a
    //! group, so a big.LITTLE machine has two (big and LITTLE cores) or
    //! three (prime, big and LITTLE cores), or more. 0, no grouping, where
    //! every processor whose capacity is known has the same one (a server,
    //! an x86 machine), where no capacity is known, and on hybrid
    //! processors, whose kinds (kind()) stay their only grouping.
    int capacityGroupCount() const;
    //! The capacity group of processor id: 0 for the processors of the
    //! highest capacity, then down to capacityGroupCount() - 1 for the
    //! lowest; -1 where the machine has no groups or id's capacity is not
    //! known.
    int capacityGroup(int id) const;
    //! The processors of capacity group \a group; empty for no such group.
    ZuProcessorSet capacityGroupProcessors(int group) const;
    //! The capacity of the processors of group \a group; 0 for no such group.
    int capacityOfGroup(int group) const;
    //! What the processors of capacity group \a group are called, in the
    //! application's language, as placeText() names them; empty for no
    //! such group. By the number of groups, from the highest capacity:
    //!     2 groups:  "big core", "LITTLE core";
    //!     3 groups:  "prime core", "big core", "LITTLE core";
    //!     4 groups:  "prime core", "big core", "mid core", "LITTLE core";
    //!     5 or more: "tier 1 core", "tier 2 core", ...
    QString capacityGroupText(int group) const;

    //! The place of processor id in words, in the application's language,
    //! made of these parts in this order, each left out when not known:
    //!     "core 3"            its core;
    //!     "thread 1"          only when its core has more than one processor;
    //!     "performance core" or "efficiency core";
//!     "big core", "LITTLE core", ... (capacityGroupText()) on a machine
//!                         with capacity groups;
    //!     "package 1"         only when there is more than one package;
    //!     "node 0"            its node.
    //! For example "core 3, thread 1, performance core, node 0"; empty when
    //! nothing is known.
    QString placeText(int id) const;

    //! True when both know the same of the same processors.
    bool operator==(const ZuProcessorTopology &other) const;
    //! The opposite of operator==().
    bool operator!=(const ZuProcessorTopology &other) const { return !(*this == other); }

    //! The hash of what \a topology knows, with \a seed, for QHash and
    //! QSet: equal topologies (operator==()) hash alike.
    friend ZUCPUINFO_EXPORT decltype(qHash(0)) qHash(const ZuProcessorTopology &topology,
                                                     decltype(qHash(0)) seed) noexcept;

private:
    class Data;
    explicit ZuProcessorTopology(const QSharedPointer<const Data> &pData);

    // Shared, never changed once made: a copy is a second reference. The
    // value classes' form is QSharedDataPointer; this one keeps the shared
    // pointer for its layout (two pointers wide), which hosts built against
    // earlier releases rely on.
    QSharedPointer<const Data> d;
};

ZUCPUINFO_DECLARE_SHARED(ZuProcessorTopology)
Q_DECLARE_METATYPE(ZuProcessorTopology)

ZUCPUINFO_EXPORT decltype(qHash(0)) qHash(const ZuProcessorTopology &topology, decltype(qHash(0)) seed = 0) noexcept;

#endif // ZUPROCESSORTOPOLOGY_H
