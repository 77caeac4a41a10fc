#ifndef TOPOLOGY_H
#define TOPOLOGY_H

// How the logical processors sit in the machine: which of them share a core
// (SMT siblings) and a package, which memory node each belongs to, which
// are performance or efficiency cores, and how fast each is rated and
// clocked (the capacity groups of big.LITTLE machines). Plain C++ without Qt and without
// system calls: the backends hand what the system says to the readers here,
// and so do the tests, with recorded trees and buffers.
//
// Nothing here fails. What the system does not say (a file that is missing
// or does not read as expected, a record that is cut short, two records that
// disagree) leaves that part of a processor's place unknown.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ZuTopology {

enum Kind {
    UnknownKind,
    PerformanceKind,
    EfficiencyKind
};

// What the system says about one processor, in the system's own terms.
struct Facts
{
    explicit Facts(int nId = 0)
        : id(nId), packageKey(-1), coreKey(-1), node(-1), kind(UnknownKind), capacity(0),
          maxFrequencyKHz(0), minFrequencyKHz(0)
    {
    }

    // The processor id (ZuPlatform::processorId()).
    int id;
    // Equal for the processors of one package, and of one core; -1 unknown.
    long long packageKey;
    long long coreKey;
    // The system's number of the processor's memory node; -1 unknown.
    int node;
    Kind kind;
    // How much work the processor does, relative to the fastest of the
    // machine at 1024 (Linux's cpu_capacity); 0 unknown.
    int capacity;
    // The limits of its clock, in kHz; 0 unknown.
    int maxFrequencyKHz;
    int minFrequencyKHz;
};

// One processor's place, numbered for people.
struct Place
{
    int id;
    // Packages and cores are numbered from 0 in the order of their lowest
    // processor id, cores across the whole machine (as lscpu does), so that
    // the numbers mean the same on every system; -1 unknown.
    int package;
    int core;
    // The processor's position among the processors of its core, in id
    // order, from 0; -1 when the core is unknown.
    int thread;
    // The number of processors of its core; 0 when the core is unknown.
    int threadsInCore;
    // The system's own node number (as numactl names it); -1 unknown.
    int node;
    Kind kind;
    // As in Facts; 0 unknown.
    int capacity;
    int maxFrequencyKHz;
    int minFrequencyKHz;
    // The processor's capacity group, 0 the group of the highest capacity;
    // -1 when its capacity is unknown or the machine has no groups. A
    // machine has capacity groups when the processors whose capacity is
    // known do not all have the same one, and no processor has a kind: the
    // kinds of a hybrid processor stay its only grouping.
    int capacityGroup;
};

// The places of the processors that the system said anything about, in
// increasing id order.
typedef std::vector<Place> Topology;

// Numbers what the system said and forms the capacity groups. A second
// entry for an id is left out.
Topology number(std::vector<Facts> vecFacts);

// Linux. reader(path, contents) reads the file at path (relative to the
// root of sysfs, as "devices/system/cpu/cpu0/topology/core_id") into
// contents and returns false when there is no such file. For each of the
// given processor ids:
//  - devices/system/cpu/cpuN/topology/physical_package_id (a negative value
//    is unknown), and core_cpus_list or, on kernels before 5.3,
//    thread_siblings_list: the processors that share its core; without
//    either list, core_id within the package;
//  - devices/system/node/online, and devices/system/node/nodeK/cpulist of
//    every node K it names;
//  - devices/cpu_core/cpus and devices/cpu_atom/cpus: the performance and
//    the efficiency cores of a hybrid processor (on other machines neither
//    file exists and every kind stays unknown);
//  - devices/system/cpu/cpuN/cpu_capacity (arm64, arm and riscv kernels;
//    a value that is not a positive number is unknown), and
//    devices/system/cpu/cpuN/cpufreq/cpuinfo_max_freq and cpuinfo_min_freq
//    (kHz; the same rule).
typedef std::function<bool(const std::string &strPath, std::string &strContents)> FileReader;
Topology readLinux(const std::vector<int> &vecIds, const FileReader &reader);

// readLinux() with the files under strRoot ("/sys", or a recorded tree).
Topology readLinuxTree(const std::string &strRoot, const std::vector<int> &vecIds);

// Windows. The buffer that GetLogicalProcessorInformationEx(RelationAll)
// fills: SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX records one after the
// other, each starting with its relationship and its size in bytes. The
// layout depends on the width of the caller's KAFFINITY (nAffinityBytes: 8
// in a 64-bit process, 4 in a 32-bit one); with 4, the masks of a group's
// processors 32 to 63 arrive folded onto those of 0 to 31, and what they
// make disagree on stays unknown. Processor n of group g has id
// g x 64 + n. Used are:
//  - RelationProcessorCore: the processors of a core and its
//    EfficiencyClass. Where the cores' classes differ, the cores of the
//    highest class are performance cores and all others efficiency cores;
//    where every core has the same class, the kinds stay unknown;
//  - RelationProcessorPackage: the processors of a package;
//  - RelationNumaNode and RelationNumaNodeEx: NodeNumber and the node's
//    group masks (one mask before Windows 10 20H2, which leaves GroupCount
//    0);
//  - RelationGroup: each group's active processors; where the buffer has
//    this record, what other records say of any other processor is left
//    out.
// Other relationships (caches, dies, modules) are skipped by their size.
// A record cut short by the end of the buffer ends the reading.
Topology parseWindows(const unsigned char *pBuffer, std::size_t nLength, int nAffinityBytes);

// The processors of group nGroup only, renamed as if that group were group
// 0: the form of ids of a backend that sees a single group, the calling
// thread's. The numbers of cores and packages are kept.
Topology keepGroupAsFirst(const Topology &topology, int nGroup);

} // namespace ZuTopology

#endif // TOPOLOGY_H
