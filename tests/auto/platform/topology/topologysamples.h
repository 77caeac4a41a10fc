#ifndef TOPOLOGYSAMPLES_H
#define TOPOLOGYSAMPLES_H

// Machines as their systems describe them, for the topology tests: Linux
// sysfs trees as tables of files (written into a temporary folder by the
// test) and Windows GetLogicalProcessorInformationEx buffers built byte by
// byte from the documented record layout. Each comes with a short text
// of what the machine is, to compare a reading with.

#include "topology.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <cstdint>
#include <vector>

namespace TopologySamples {

// ---- What a reading says, in one line ----

inline QString number(int n)
{
    return n < 0 ? QStringLiteral("?") : QString::number(n);
}

// "5:p0 c2 t1/2 n0 P": id, package, core, thread / threads in the core,
// node and kind (P, E or -); "?" for what is unknown.
inline QString describe(const ZuTopology::Place &place)
{
    const QString strThread = place.core < 0
        ? QStringLiteral("?")
        : QStringLiteral("%1/%2").arg(place.thread).arg(place.threadsInCore);
    const char *pszKind = place.kind == ZuTopology::PerformanceKind ? "P"
                          : place.kind == ZuTopology::EfficiencyKind ? "E" : "-";
    return QStringLiteral("%1:p%2 c%3 t%4 n%5 %6")
        .arg(place.id)
        .arg(number(place.package), number(place.core), strThread, number(place.node))
        .arg(QLatin1String(pszKind));
}

inline QStringList describe(const ZuTopology::Topology &topology)
{
    QStringList lstPlaces;
    for (const ZuTopology::Place &place : topology)
        lstPlaces << describe(place);
    return lstPlaces;
}

// The same line for an expected place.
inline QString place(int nId, int nPackage, int nCore, int nThread, int nThreads, int nNode, char cKind)
{
    ZuTopology::Place p;
    p.id = nId;
    p.package = nPackage;
    p.core = nCore;
    p.thread = nCore < 0 ? -1 : nThread;
    p.threadsInCore = nCore < 0 ? 0 : nThreads;
    p.node = nNode;
    p.kind = cKind == 'P' ? ZuTopology::PerformanceKind
             : cKind == 'E' ? ZuTopology::EfficiencyKind : ZuTopology::UnknownKind;
    return describe(p);
}

inline std::vector<int> firstIds(int nCount)
{
    std::vector<int> vecIds;
    for (int i = 0; i < nCount; ++i)
        vecIds.push_back(i);
    return vecIds;
}

// ---- Linux: sysfs trees ----

// Files relative to the root of sysfs, with the text the kernel gives.
typedef QList<QPair<QString, QByteArray>> Tree;

inline QString topologyFile(int nCpu, const char *pszName)
{
    return QStringLiteral("devices/system/cpu/cpu%1/topology/%2").arg(nCpu).arg(QLatin1String(pszName));
}

inline QByteArray line(const QString &strText)
{
    return strText.toLatin1() + '\n';
}

inline QByteArray line(int n)
{
    return QByteArray::number(n) + '\n';
}

// Writes the tree under strRoot; false when a file cannot be made.
inline bool writeTree(const QString &strRoot, const Tree &tree)
{
    for (const QPair<QString, QByteArray> &file : tree) {
        const QString strPath = strRoot + QLatin1Char('/') + file.first;
        if (!QDir().mkpath(QFileInfo(strPath).path()))
            return false;
        QFile out(strPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size())
            return false;
    }
    return true;
}

// A hybrid laptop processor (kernel 6.x): 8 performance cores with 2
// threads (processors 0-15, core_id 0, 4, ..., 28) and 8 efficiency cores
// of one thread (16-23, core_id 32-39); one package, one node.
inline Tree hybridLaptopTree()
{
    Tree tree;
    for (int nCpu = 0; nCpu < 24; ++nCpu) {
        const bool bPerformance = nCpu < 16;
        const QString strSiblings = bPerformance
            ? QStringLiteral("%1-%2").arg(nCpu & ~1).arg(nCpu | 1)
            : QString::number(nCpu);
        tree << qMakePair(topologyFile(nCpu, "physical_package_id"), line(0))
             << qMakePair(topologyFile(nCpu, "core_id"), line(bPerformance ? 4 * (nCpu / 2) : 16 + nCpu))
             << qMakePair(topologyFile(nCpu, "core_cpus_list"), line(strSiblings))
             << qMakePair(topologyFile(nCpu, "thread_siblings_list"), line(strSiblings));
    }
    tree << qMakePair(QStringLiteral("devices/system/node/online"), line(QStringLiteral("0")))
         << qMakePair(QStringLiteral("devices/system/node/node0/cpulist"), line(QStringLiteral("0-23")))
         << qMakePair(QStringLiteral("devices/cpu_core/cpus"), line(QStringLiteral("0-15")))
         << qMakePair(QStringLiteral("devices/cpu_atom/cpus"), line(QStringLiteral("16-23")));
    return tree;
}

inline QStringList hybridLaptopPlaces()
{
    QStringList lstPlaces;
    for (int nCpu = 0; nCpu < 16; ++nCpu)
        lstPlaces << place(nCpu, 0, nCpu / 2, nCpu % 2, 2, 0, 'P');
    for (int nCpu = 16; nCpu < 24; ++nCpu)
        lstPlaces << place(nCpu, 0, nCpu - 8, 0, 1, 0, 'E');
    return lstPlaces;
}

// A two-socket server (kernel 4.x: thread_siblings_list only) of 2 x 8
// cores with 2 threads, numbered alternately: even processors in package
// and node 0, odd ones in package and node 1, and processor n's second
// thread is n + 16.
inline Tree twoSocketServerTree()
{
    Tree tree;
    for (int nCpu = 0; nCpu < 32; ++nCpu) {
        const int nFirst = nCpu % 16;
        tree << qMakePair(topologyFile(nCpu, "physical_package_id"), line(nCpu % 2))
             << qMakePair(topologyFile(nCpu, "core_id"), line(nFirst / 2))
             << qMakePair(topologyFile(nCpu, "thread_siblings_list"),
                          line(QStringLiteral("%1,%2").arg(nFirst).arg(nFirst + 16)));
    }
    QStringList lstEven;
    QStringList lstOdd;
    for (int nCpu = 0; nCpu < 32; nCpu += 2) {
        lstEven << QString::number(nCpu);
        lstOdd << QString::number(nCpu + 1);
    }
    tree << qMakePair(QStringLiteral("devices/system/node/online"), line(QStringLiteral("0-1")))
         << qMakePair(QStringLiteral("devices/system/node/node0/cpulist"), line(lstEven.join(QLatin1Char(','))))
         << qMakePair(QStringLiteral("devices/system/node/node1/cpulist"), line(lstOdd.join(QLatin1Char(','))));
    return tree;
}

inline QStringList twoSocketServerPlaces()
{
    QStringList lstPlaces;
    for (int nCpu = 0; nCpu < 32; ++nCpu)
        lstPlaces << place(nCpu, nCpu % 2, nCpu % 16, nCpu / 16, 2, nCpu % 2, '-');
    return lstPlaces;
}

// A virtual machine that shows its processors but no topology and no node.
inline Tree virtualMachineTree()
{
    Tree tree;
    tree << qMakePair(QStringLiteral("devices/system/cpu/online"), line(QStringLiteral("0-3")))
         << qMakePair(QStringLiteral("devices/system/cpu/possible"), line(QStringLiteral("0-3")));
    return tree;
}

// A container on a kernel built without NUMA: cores of one thread in one
// package, and no node folder.
inline Tree containerTree()
{
    Tree tree;
    for (int nCpu = 0; nCpu < 4; ++nCpu) {
        tree << qMakePair(topologyFile(nCpu, "physical_package_id"), line(0))
             << qMakePair(topologyFile(nCpu, "core_id"), line(nCpu))
             << qMakePair(topologyFile(nCpu, "core_cpus_list"), line(nCpu))
             << qMakePair(topologyFile(nCpu, "thread_siblings_list"), line(nCpu));
    }
    return tree;
}

inline QStringList containerPlaces()
{
    QStringList lstPlaces;
    for (int nCpu = 0; nCpu < 4; ++nCpu)
        lstPlaces << place(nCpu, 0, nCpu, 0, 1, -1, '-');
    return lstPlaces;
}

// Files that are missing, malformed or disagree, one case per processor.
inline Tree oddFilesTree()
{
    Tree tree;
    // 0: a package the kernel does not know (-1, as on some ARM systems).
    tree << qMakePair(topologyFile(0, "physical_package_id"), line(-1))
         << qMakePair(topologyFile(0, "core_cpus_list"), line(QStringLiteral("0-1")));
    // 1: an unreadable core_cpus_list; thread_siblings_list is used instead.
    tree << qMakePair(topologyFile(1, "physical_package_id"), line(0))
         << qMakePair(topologyFile(1, "core_cpus_list"), QByteArray("zz\n"))
         << qMakePair(topologyFile(1, "thread_siblings_list"), line(QStringLiteral("0-1")));
    // 2: a sibling list without the processor itself says nothing.
    tree << qMakePair(topologyFile(2, "physical_package_id"), line(0))
         << qMakePair(topologyFile(2, "core_cpus_list"), line(3));
    // 3: no list at all: core_id within the package.
    tree << qMakePair(topologyFile(3, "physical_package_id"), line(0))
         << qMakePair(topologyFile(3, "core_id"), line(7));
    // 4: no topology folder (offline), but named by a node.
    // 5: a package id with a space in it, and in no node.
    tree << qMakePair(topologyFile(5, "physical_package_id"), QByteArray(" 0\n"))
         << qMakePair(topologyFile(5, "core_cpus_list"), line(5));
    // 6: named by two nodes and by both kinds of core; 7: an efficiency core.
    tree << qMakePair(topologyFile(6, "physical_package_id"), line(0))
         << qMakePair(topologyFile(6, "core_cpus_list"), line(6))
         << qMakePair(topologyFile(7, "physical_package_id"), line(0))
         << qMakePair(topologyFile(7, "core_cpus_list"), line(7));
    // Node 3 is online but has no folder.
    tree << qMakePair(QStringLiteral("devices/system/node/online"), line(QStringLiteral("0-1,3")))
         << qMakePair(QStringLiteral("devices/system/node/node0/cpulist"), line(QStringLiteral("0-4,6")))
         << qMakePair(QStringLiteral("devices/system/node/node1/cpulist"), line(QStringLiteral("6-7")))
         << qMakePair(QStringLiteral("devices/cpu_core/cpus"), line(QStringLiteral("6")))
         << qMakePair(QStringLiteral("devices/cpu_atom/cpus"), line(QStringLiteral("6-7")));
    return tree;
}

inline QStringList oddFilesPlaces()
{
    return QStringList() << place(0, -1, 0, 0, 2, 0, '-') << place(1, 0, 0, 1, 2, 0, '-')
                         << place(2, 0, -1, 0, 0, 0, '-') << place(3, 0, 1, 0, 1, 0, '-')
                         << place(4, -1, -1, 0, 0, 0, '-') << place(5, -1, 2, 0, 1, -1, '-')
                         << place(6, 0, 3, 0, 1, -1, '-') << place(7, 0, 4, 0, 1, 1, 'E');
}

// ---- Linux: capacities and clocks (big.LITTLE) ----

inline QString cpuFile(int nCpu, const char *pszName)
{
    return QStringLiteral("devices/system/cpu/cpu%1/%2").arg(nCpu).arg(QLatin1String(pszName));
}

// "4:1024 g0 710400-2419200": id, capacity, capacity group, lowest and
// highest clock in kHz; "?" for what is unknown.
inline QString describeSpeed(const ZuTopology::Place &place)
{
    auto known = [](int n) { return n > 0 ? QString::number(n) : QStringLiteral("?"); };
    return QStringLiteral("%1:%2 g%3 %4-%5")
        .arg(place.id)
        .arg(known(place.capacity), number(place.capacityGroup), known(place.minFrequencyKHz),
             known(place.maxFrequencyKHz));
}

inline QStringList describeSpeeds(const ZuTopology::Topology &topology)
{
    QStringList lstSpeeds;
    for (const ZuTopology::Place &place : topology)
        lstSpeeds << describeSpeed(place);
    return lstSpeeds;
}

inline QString speed(int nId, int nCapacity, int nGroup, int nMinKHz, int nMaxKHz)
{
    ZuTopology::Place p = {nId, -1, -1, -1, 0, -1, ZuTopology::UnknownKind, nCapacity, nMaxKHz, nMinKHz, nGroup};
    return describeSpeed(p);
}

// One cluster of a big.LITTLE machine: processors nFirst to nFirst +
// nCount - 1 with their capacity and clock limits.
struct Cluster
{
    int nFirst;
    int nCount;
    int nCapacity;
    int nMinKHz;
    int nMaxKHz;
};

inline void addSpeeds(Tree &tree, const Cluster &cluster)
{
    for (int nCpu = cluster.nFirst; nCpu < cluster.nFirst + cluster.nCount; ++nCpu) {
        tree << qMakePair(cpuFile(nCpu, "cpu_capacity"), line(cluster.nCapacity))
             << qMakePair(cpuFile(nCpu, "cpufreq/cpuinfo_max_freq"), line(cluster.nMaxKHz))
             << qMakePair(cpuFile(nCpu, "cpufreq/cpuinfo_min_freq"), line(cluster.nMinKHz));
    }
}

inline QStringList speedsOf(const QList<Cluster> &lstClusters, const QList<int> &lstGroups)
{
    QStringList lstSpeeds;
    for (int i = 0; i < lstClusters.size(); ++i) {
        const Cluster &c = lstClusters.at(i);
        for (int nCpu = c.nFirst; nCpu < c.nFirst + c.nCount; ++nCpu)
            lstSpeeds << speed(nCpu, c.nCapacity, lstGroups.value(i, -1), c.nMinKHz, c.nMaxKHz);
    }
    return lstSpeeds;
}

// A phone processor of 4 LITTLE and 4 big cores on an Android kernel of
// the 4.x series: the cluster is the package (physical_package_id 0 and
// 1), core_id counts within it, thread_siblings_list only; no NUMA.
inline QList<Cluster> phoneClusters()
{
    return QList<Cluster>() << Cluster{0, 4, 446, 300000, 1766400} << Cluster{4, 4, 1024, 825600, 2803200};
}

inline Tree phoneTree()
{
    Tree tree;
    for (int nCpu = 0; nCpu < 8; ++nCpu) {
        tree << qMakePair(topologyFile(nCpu, "physical_package_id"), line(nCpu / 4))
             << qMakePair(topologyFile(nCpu, "core_id"), line(nCpu % 4))
             << qMakePair(topologyFile(nCpu, "thread_siblings_list"), line(nCpu));
    }
    for (const Cluster &cluster : phoneClusters())
        addSpeeds(tree, cluster);
    return tree;
}

inline QStringList phonePlaces()
{
    QStringList lstPlaces;
    for (int nCpu = 0; nCpu < 8; ++nCpu)
        lstPlaces << place(nCpu, nCpu / 4, nCpu, 0, 1, -1, '-');
    return lstPlaces;
}

// A phone processor of three tiers, 4 LITTLE, 3 big and 1 prime core
// (the prime core a big one clocked higher), on a 5.x kernel: package 0,
// core_id within each cluster (so equal across clusters), core_cpus_list,
// and node 0.
inline QList<Cluster> threeTierClusters()
{
    return QList<Cluster>() << Cluster{0, 4, 338, 300000, 1804800} << Cluster{4, 3, 871, 710400, 2419200}
                            << Cluster{7, 1, 1024, 844800, 2841600};
}

inline Tree threeTierTree()
{
    Tree tree;
    for (int nCpu = 0; nCpu < 8; ++nCpu) {
        const int nCoreId = nCpu < 4 ? nCpu : nCpu < 7 ? nCpu - 4 : 0;
        tree << qMakePair(topologyFile(nCpu, "physical_package_id"), line(0))
             << qMakePair(topologyFile(nCpu, "core_id"), line(nCoreId))
             << qMakePair(topologyFile(nCpu, "core_cpus_list"), line(nCpu))
             << qMakePair(topologyFile(nCpu, "thread_siblings_list"), line(nCpu));
    }
    tree << qMakePair(QStringLiteral("devices/system/node/online"), line(QStringLiteral("0")))
         << qMakePair(QStringLiteral("devices/system/node/node0/cpulist"), line(QStringLiteral("0-7")));
    for (const Cluster &cluster : threeTierClusters())
        addSpeeds(tree, cluster);
    return tree;
}

inline QStringList threeTierPlaces()
{
    QStringList lstPlaces;
    for (int nCpu = 0; nCpu < 8; ++nCpu)
        lstPlaces << place(nCpu, 0, nCpu, 0, 1, 0, '-');
    return lstPlaces;
}

// An ARM server of 80 cores of one thread, all of one capacity (the
// kernel rates each 1024), in one package and node.
inline QList<Cluster> armServerClusters()
{
    return QList<Cluster>() << Cluster{0, 80, 1024, 1000000, 3000000};
}

inline Tree armServerTree()
{
    Tree tree;
    for (int nCpu = 0; nCpu < 80; ++nCpu) {
        tree << qMakePair(topologyFile(nCpu, "physical_package_id"), line(0))
             << qMakePair(topologyFile(nCpu, "core_id"), line(nCpu))
             << qMakePair(topologyFile(nCpu, "core_cpus_list"), line(nCpu));
    }
    tree << qMakePair(QStringLiteral("devices/system/node/online"), line(QStringLiteral("0")))
         << qMakePair(QStringLiteral("devices/system/node/node0/cpulist"), line(QStringLiteral("0-79")));
    addSpeeds(tree, armServerClusters().first());
    return tree;
}

inline QStringList armServerPlaces()
{
    QStringList lstPlaces;
    for (int nCpu = 0; nCpu < 80; ++nCpu)
        lstPlaces << place(nCpu, 0, nCpu, 0, 1, 0, '-');
    return lstPlaces;
}

// The hybrid laptop on a kernel that also rated its cores (performance
// 1024, efficiency 512): the kinds stay the only grouping.
inline Tree hybridLaptopWithCapacitiesTree()
{
    Tree tree = hybridLaptopTree();
    addSpeeds(tree, Cluster{0, 16, 1024, 400000, 5400000});
    addSpeeds(tree, Cluster{16, 8, 512, 400000, 4200000});
    return tree;
}

// Capacity and clock files that are missing or malformed, one case per
// processor, on cores of one thread in package 0.
inline Tree oddSpeedsTree()
{
    Tree tree;
    for (int nCpu = 0; nCpu < 7; ++nCpu) {
        tree << qMakePair(topologyFile(nCpu, "physical_package_id"), line(0))
             << qMakePair(topologyFile(nCpu, "core_cpus_list"), line(nCpu));
    }
    // 0 and 1: two capacities, both clock limits.
    addSpeeds(tree, Cluster{0, 1, 1024, 500000, 2000000});
    addSpeeds(tree, Cluster{1, 1, 512, 400000, 1500000});
    // 2: a capacity with text after it, no clock files.
    tree << qMakePair(cpuFile(2, "cpu_capacity"), QByteArray("512 x\n"));
    // 3: a capacity of 0 and a negative lowest clock.
    tree << qMakePair(cpuFile(3, "cpu_capacity"), line(0))
         << qMakePair(cpuFile(3, "cpufreq/cpuinfo_min_freq"), line(-1))
         << qMakePair(cpuFile(3, "cpufreq/cpuinfo_max_freq"), line(1500000));
    // 4: an empty capacity file and a clock too large for the kernel's int.
    tree << qMakePair(cpuFile(4, "cpu_capacity"), QByteArray())
         << qMakePair(cpuFile(4, "cpufreq/cpuinfo_max_freq"), line(QStringLiteral("99999999999")));
    // 5: no files of its own, but the capacity of processor 1.
    tree << qMakePair(cpuFile(5, "cpu_capacity"), line(512));
    // 6: nothing at all beyond its place.
    // 7: a capacity and clocks, but no topology: it is known by them.
    addSpeeds(tree, Cluster{7, 1, 256, 300000, 1000000});
    return tree;
}

inline QStringList oddSpeedsPlaces()
{
    QStringList lstPlaces;
    for (int nCpu = 0; nCpu < 7; ++nCpu)
        lstPlaces << place(nCpu, 0, nCpu, 0, 1, -1, '-');
    lstPlaces << place(7, -1, -1, 0, 0, -1, '-');
    return lstPlaces;
}

inline QStringList oddSpeedsSpeeds()
{
    return QStringList() << speed(0, 1024, 0, 500000, 2000000) << speed(1, 512, 1, 400000, 1500000)
                         << speed(2, 0, -1, 0, 0) << speed(3, 0, -1, 0, 1500000) << speed(4, 0, -1, 0, 0)
                         << speed(5, 512, 1, 0, 0) << speed(6, 0, -1, 0, 0) << speed(7, 256, 2, 300000, 1000000);
}

// ---- Windows: GetLogicalProcessorInformationEx records ----

// One group's part of a record: the group's number and its mask.
typedef QPair<int, quint64> GroupMask;

// Builds a RelationAll buffer as a process with nAffinityBytes-wide
// KAFFINITY (8: 64-bit, 4: 32-bit) receives it. Record layout: Relationship
// (4 bytes), Size (4), then the relationship's structure from offset 8.
// A 32-bit process gets every group's mask folded: processors 32 to 63
// land on the bits of 0 to 31.
class RecordWriter
{
public:
    enum {
        RelationProcessorCore = 0,
        RelationNumaNode = 1,
        RelationCache = 2,
        RelationProcessorPackage = 3,
        RelationGroup = 4,
        RelationProcessorDie = 5,
        LtpPcSmt = 1
    };

    explicit RecordWriter(int nAffinityBytes) : m_nAffinityBytes(nAffinityBytes) {}

    // PROCESSOR_RELATIONSHIP: Flags at 8, EfficiencyClass at 9, GroupCount
    // at 30, GROUP_AFFINITY array at 32.
    void core(int nEfficiencyClass, int nGroup, quint64 nMask)
    {
        const bool bSmt = (nMask & (nMask - 1)) != 0;
        processor(RelationProcessorCore, bSmt ? LtpPcSmt : 0, nEfficiencyClass,
                  QVector<GroupMask>() << GroupMask(nGroup, nMask));
    }
    void package(const QVector<GroupMask> &vecMasks) { processor(RelationProcessorPackage, 0, 0, vecMasks); }
    void die(const QVector<GroupMask> &vecMasks) { processor(RelationProcessorDie, 0, 0, vecMasks); }

    // NUMA_NODE_RELATIONSHIP: NodeNumber at 8, GroupCount at 30 (left 0
    // before Windows 10 20H2, which has a single mask), masks at 32.
    void node(quint32 nNode, const QVector<GroupMask> &vecMasks, bool bGroupCount = true)
    {
        std::vector<unsigned char> record = start(RelationNumaNode, vecMasks.size());
        put(record, 8, nNode, 4);
        put(record, 30, bGroupCount ? vecMasks.size() : 0, 2);
        putMasks(record, vecMasks);
        append(record);
    }

    // CACHE_RELATIONSHIP: Level at 8, Associativity 9, LineSize 10, CacheSize
    // 12, Type 16, GroupCount 30, mask at 32.
    void cache(int nLevel, const GroupMask &mask)
    {
        std::vector<unsigned char> record = start(RelationCache, 1);
        put(record, 8, quint32(nLevel), 1);
        put(record, 9, 12, 1);
        put(record, 10, 64, 2);
        put(record, 12, 1u << 20, 4);
        put(record, 30, 1, 2);
        putMasks(record, QVector<GroupMask>() << mask);
        append(record);
    }

    // GROUP_RELATIONSHIP: MaximumGroupCount at 8, ActiveGroupCount 10,
    // PROCESSOR_GROUP_INFO array at 32, each of 40 bytes and the
    // ActiveProcessorMask.
    void groups(const QVector<quint64> &vecActive)
    {
        const std::size_t nInfo = 40 + std::size_t(m_nAffinityBytes);
        std::vector<unsigned char> record(32 + nInfo * std::size_t(vecActive.size()), 0);
        put(record, 0, RelationGroup, 4);
        put(record, 4, quint32(record.size()), 4);
        put(record, 8, quint32(vecActive.size()), 2);
        put(record, 10, quint32(vecActive.size()), 2);
        for (int g = 0; g < vecActive.size(); ++g) {
            const std::size_t nAt = 32 + nInfo * std::size_t(g);
            const quint64 nMask = vecActive.at(g);
            put(record, nAt, 64, 1);
            put(record, nAt + 1, quint32(popCount(nMask)), 1);
            putMask(record, nAt + 40, nMask);
        }
        append(record);
    }

    // A record as it stands, for sizes that lie.
    void raw(quint32 nRelationship, quint32 nSize, std::size_t nBytes)
    {
        std::vector<unsigned char> record(nBytes, 0);
        put(record, 0, nRelationship, 4);
        put(record, 4, nSize, 4);
        append(record);
    }

    const std::vector<unsigned char> &bytes() const { return m_buffer; }

private:
    static int popCount(quint64 nMask)
    {
        int n = 0;
        for (; nMask; nMask &= nMask - 1)
            ++n;
        return n;
    }

    std::vector<unsigned char> start(quint32 nRelationship, int nMasks)
    {
        std::vector<unsigned char> record(32 + std::size_t(m_nAffinityBytes + 8) * std::size_t(nMasks), 0);
        put(record, 0, nRelationship, 4);
        put(record, 4, quint32(record.size()), 4);
        return record;
    }

    void processor(quint32 nRelationship, int nFlags, int nEfficiencyClass, const QVector<GroupMask> &vecMasks)
    {
        std::vector<unsigned char> record = start(nRelationship, vecMasks.size());
        put(record, 8, quint32(nFlags), 1);
        put(record, 9, quint32(nEfficiencyClass), 1);
        put(record, 30, quint32(vecMasks.size()), 2);
        putMasks(record, vecMasks);
        append(record);
    }

    // GROUP_AFFINITY: Mask, then Group, then three reserved WORDs.
    void putMasks(std::vector<unsigned char> &record, const QVector<GroupMask> &vecMasks)
    {
        for (int i = 0; i < vecMasks.size(); ++i) {
            const std::size_t nAt = 32 + std::size_t(m_nAffinityBytes + 8) * std::size_t(i);
            putMask(record, nAt, vecMasks.at(i).second);
            put(record, nAt + std::size_t(m_nAffinityBytes), quint32(vecMasks.at(i).first), 2);
        }
    }

    void putMask(std::vector<unsigned char> &record, std::size_t nAt, quint64 nMask)
    {
        if (m_nAffinityBytes == 4)
            nMask = (nMask | (nMask >> 32)) & 0xffffffffu;
        for (int i = 0; i < m_nAffinityBytes; ++i)
            record[nAt + std::size_t(i)] = (unsigned char)(nMask >> (8 * i));
    }

    static void put(std::vector<unsigned char> &record, std::size_t nAt, quint32 nValue, int nBytes)
    {
        for (int i = 0; i < nBytes; ++i)
            record[nAt + std::size_t(i)] = (unsigned char)(nValue >> (8 * i));
    }

    void append(const std::vector<unsigned char> &record)
    {
        m_buffer.insert(m_buffer.end(), record.begin(), record.end());
    }

    int m_nAffinityBytes;
    std::vector<unsigned char> m_buffer;
};

inline quint64 bitRange(int nFirst, int nCount)
{
    quint64 nMask = 0;
    for (int i = nFirst; i < nFirst + nCount; ++i)
        nMask |= quint64(1) << i;
    return nMask;
}

// A server of two processor groups of 40 (80 processors): each group is
// one package and one node of 20 cores with 2 threads (processors 2k and
// 2k + 1 of the group). In the order Windows lists them: cores, nodes,
// caches, packages, the die of each package, the groups. With
// bNodeGroupCount false, the nodes are written as before Windows 10 20H2.
inline std::vector<unsigned char> twoGroupServerBuffer(int nAffinityBytes, bool bNodeGroupCount = true)
{
    RecordWriter writer(nAffinityBytes);
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < 20; ++k)
            writer.core(0, g, bitRange(2 * k, 2));
    }
    for (int g = 0; g < 2; ++g)
        writer.node(quint32(g), QVector<GroupMask>() << GroupMask(g, bitRange(0, 40)), bNodeGroupCount);
    for (int g = 0; g < 2; ++g)
        writer.cache(3, GroupMask(g, bitRange(0, 40)));
    for (int g = 0; g < 2; ++g)
        writer.package(QVector<GroupMask>() << GroupMask(g, bitRange(0, 40)));
    for (int g = 0; g < 2; ++g)
        writer.die(QVector<GroupMask>() << GroupMask(g, bitRange(0, 40)));
    writer.groups(QVector<quint64>() << bitRange(0, 40) << bitRange(0, 40));
    return writer.bytes();
}

// What a process with nAffinityBytes-wide masks learns of that server: all
// 80 with 8 bytes; with 4, the first 32 of each group, whose cores 16 to
// 19 come back folded onto cores 0 to 3 and agree with them.
inline QStringList twoGroupServerPlaces(int nAffinityBytes)
{
    const int nVisible = nAffinityBytes == 8 ? 40 : 32;
    QStringList lstPlaces;
    for (int g = 0; g < 2; ++g) {
        for (int n = 0; n < nVisible; ++n)
            lstPlaces << place(64 * g + n, g, g * nVisible / 2 + n / 2, n % 2, 2, g, '-');
    }
    return lstPlaces;
}

// A hybrid laptop of one group: 8 performance cores of 2 threads
// (EfficiencyClass 1, processors 0-15) and 8 efficiency cores (class 0,
// processors 16-23), one package and node.
inline std::vector<unsigned char> hybridLaptopBuffer(int nAffinityBytes)
{
    RecordWriter writer(nAffinityBytes);
    for (int k = 0; k < 8; ++k)
        writer.core(1, 0, bitRange(2 * k, 2));
    for (int n = 16; n < 24; ++n)
        writer.core(0, 0, bitRange(n, 1));
    writer.node(0, QVector<GroupMask>() << GroupMask(0, bitRange(0, 24)));
    writer.cache(3, GroupMask(0, bitRange(0, 24)));
    writer.package(QVector<GroupMask>() << GroupMask(0, bitRange(0, 24)));
    writer.groups(QVector<quint64>() << bitRange(0, 24));
    return writer.bytes();
}

} // namespace TopologySamples

#endif // TOPOLOGYSAMPLES_H
