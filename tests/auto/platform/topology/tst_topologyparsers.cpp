// The topology readers on recorded machines: Linux sysfs trees written into
// a temporary folder, and Windows record buffers built byte by byte.

#include "topology.h"
#include "topologysamples.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace TopologySamples;

Q_DECLARE_METATYPE(TopologySamples::Tree)

namespace {

typedef std::vector<unsigned char> Buffer;

} // namespace

Q_DECLARE_METATYPE(Buffer)

class tst_TopologyParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linuxTrees_data();
    void linuxTrees();
    void linuxReadsOnlyTheProcessorsAskedFor();
    void linuxCapacities_data();
    void linuxCapacities();
    void capacityGroupsOfFacts();
    void windowsBuffers_data();
    void windowsBuffers();
    void windowsBrokenBuffers_data();
    void windowsBrokenBuffers();
    void windowsOneGroupAsFirst();
};

void tst_TopologyParsers::linuxTrees_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<int>("processors");
    QTest::addColumn<QStringList>("places");

    QTest::newRow("hybrid laptop") << hybridLaptopTree() << 24 << hybridLaptopPlaces();
    QTest::newRow("two-socket server, alternate numbering") << twoSocketServerTree() << 32
                                                            << twoSocketServerPlaces();
    QTest::newRow("virtual machine without topology") << virtualMachineTree() << 4 << QStringList();
    QTest::newRow("container without nodes") << containerTree() << 4 << containerPlaces();
    QTest::newRow("missing, malformed and disagreeing files") << oddFilesTree() << 8 << oddFilesPlaces();
    QTest::newRow("empty root") << Tree() << 4 << QStringList();
}

void tst_TopologyParsers::linuxTrees()
{
    QFETCH(Tree, tree);
    QFETCH(int, processors);
    QFETCH(QStringList, places);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeTree(root.path(), tree));
    QCOMPARE(describe(ZuTopology::readLinuxTree(root.path().toStdString(), firstIds(processors))), places);
}

// Processors that are not asked for (not in the configured count) are not
// reported, even where their files exist and nodes name them; a processor
// asked for whose files are missing is simply not known.
void tst_TopologyParsers::linuxReadsOnlyTheProcessorsAskedFor()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeTree(root.path(), twoSocketServerTree()));

    const std::vector<int> vecIds = {1, 17, 40};
    QCOMPARE(describe(ZuTopology::readLinuxTree(root.path().toStdString(), vecIds)),
             QStringList() << place(1, 0, 0, 0, 2, 1, '-') << place(17, 0, 0, 1, 2, 1, '-'));
}

void tst_TopologyParsers::linuxCapacities_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<int>("processors");
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QStringList>("speeds");

    QTest::newRow("phone, 4 LITTLE + 4 big")
        << phoneTree() << 8 << phonePlaces() << speedsOf(phoneClusters(), QList<int>() << 1 << 0);
    QTest::newRow("phone, 4 LITTLE + 3 big + 1 prime")
        << threeTierTree() << 8 << threeTierPlaces() << speedsOf(threeTierClusters(), QList<int>() << 2 << 1 << 0);
    QTest::newRow("ARM server, one capacity: no groups")
        << armServerTree() << 80 << armServerPlaces() << speedsOf(armServerClusters(), QList<int>() << -1);
    // The kinds stay, the capacities are read, and no groups are formed.
    QTest::newRow("hybrid laptop with capacities: kinds only")
        << hybridLaptopWithCapacitiesTree() << 24 << hybridLaptopPlaces()
        << speedsOf(QList<Cluster>() << Cluster{0, 16, 1024, 400000, 5400000} << Cluster{16, 8, 512, 400000, 4200000},
                    QList<int>() << -1 << -1);
    QTest::newRow("missing and malformed files") << oddSpeedsTree() << 8 << oddSpeedsPlaces() << oddSpeedsSpeeds();
    // Only the processors asked for count: the big cores alone are of one
    // capacity.
    QStringList lstBigPlaces;
    for (int nCpu = 4; nCpu < 8; ++nCpu)
        lstBigPlaces << place(nCpu, 0, nCpu - 4, 0, 1, -1, '-');
    QTest::newRow("phone, the big cores asked for only")
        << phoneTree() << -4 << lstBigPlaces << speedsOf(phoneClusters().mid(1), QList<int>() << -1);
    QStringList lstUnknown;
    for (int nCpu = 0; nCpu < 4; ++nCpu)
        lstUnknown << speed(nCpu, 0, -1, 0, 0);
    QTest::newRow("machine without capacities") << containerTree() << 4 << containerPlaces() << lstUnknown;
}

// Capacities and clock limits, and the groups they make; the places are
// what they were without them.
void tst_TopologyParsers::linuxCapacities()
{
    QFETCH(Tree, tree);
    QFETCH(int, processors);
    QFETCH(QStringList, places);
    QFETCH(QStringList, speeds);

    // A negative count asks for the last -processors of eight.
    std::vector<int> vecIds = firstIds(processors < 0 ? 8 : processors);
    if (processors < 0)
        vecIds.erase(vecIds.begin(), vecIds.end() + processors);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeTree(root.path(), tree));
    const ZuTopology::Topology topology = ZuTopology::readLinuxTree(root.path().toStdString(), vecIds);
    QCOMPARE(describe(topology), places);
    QCOMPARE(describeSpeeds(topology), speeds);
}

// number() forms the groups from the facts of any backend: highest
// capacity first, whatever the order of the ids; a single capacity, or
// any kind, makes none.
void tst_TopologyParsers::capacityGroupsOfFacts()
{
    auto groupsOf = [](const std::vector<int> &vecCapacities, ZuTopology::Kind kind) {
        std::vector<ZuTopology::Facts> vecFacts;
        for (std::size_t i = 0; i < vecCapacities.size(); ++i) {
            ZuTopology::Facts facts{int(i)};
            facts.coreKey = int(i);
            facts.capacity = vecCapacities[i];
            if (i == 0)
                facts.kind = kind;
            vecFacts.push_back(facts);
        }
        QString strGroups;
        for (const ZuTopology::Place &place : ZuTopology::number(vecFacts))
            strGroups += place.capacityGroup < 0 ? QStringLiteral("-") : QString::number(place.capacityGroup);
        return strGroups;
    };
    QCOMPARE(groupsOf({512, 1024, 512, 300, 1024, 700, 0}, ZuTopology::UnknownKind), QStringLiteral("202301-"));
    QCOMPARE(groupsOf({800, 800, 0}, ZuTopology::UnknownKind), QStringLiteral("---"));
    QCOMPARE(groupsOf({1024, 512}, ZuTopology::EfficiencyKind), QStringLiteral("--"));
}

void tst_TopologyParsers::windowsBuffers_data()
{
    QTest::addColumn<Buffer>("buffer");
    QTest::addColumn<int>("affinityBytes");
    QTest::addColumn<QStringList>("places");

    QTest::newRow("two groups, 64-bit process") << twoGroupServerBuffer(8) << 8 << twoGroupServerPlaces(8);
    QTest::newRow("two groups, 64-bit process, nodes before 20H2")
        << twoGroupServerBuffer(8, false) << 8 << twoGroupServerPlaces(8);
    QTest::newRow("two groups, 32-bit process (folded masks)")
        << twoGroupServerBuffer(4) << 4 << twoGroupServerPlaces(4);
    QTest::newRow("hybrid laptop, 64-bit process") << hybridLaptopBuffer(8) << 8 << hybridLaptopPlaces();
    QTest::newRow("hybrid laptop, 32-bit process") << hybridLaptopBuffer(4) << 4 << hybridLaptopPlaces();

    // One node across both groups (Windows 11 gives every group's mask).
    {
        RecordWriter writer(8);
        writer.core(0, 0, bitRange(0, 2));
        writer.core(0, 1, bitRange(0, 2));
        writer.node(5, QVector<GroupMask>() << GroupMask(0, bitRange(0, 2)) << GroupMask(1, bitRange(0, 2)));
        writer.package(QVector<GroupMask>() << GroupMask(0, bitRange(0, 2)) << GroupMask(1, bitRange(0, 2)));
        writer.groups(QVector<quint64>() << bitRange(0, 2) << bitRange(0, 2));
        QTest::newRow("node and package across two groups")
            << writer.bytes() << 8
            << (QStringList() << place(0, 0, 0, 0, 2, 5, '-') << place(1, 0, 0, 1, 2, 5, '-')
                              << place(64, 0, 1, 0, 2, 5, '-') << place(65, 0, 1, 1, 2, 5, '-'));
    }
    // A 32-bit process on a group of 64 with two nodes: node 1 (processors
    // 32-63) arrives folded onto processors 0-31, so the nodes disagree and
    // stay unknown; the folded cores agree with the real ones.
    {
        RecordWriter writer(4);
        for (int k = 0; k < 32; ++k)
            writer.core(0, 0, bitRange(2 * k, 2));
        writer.node(0, QVector<GroupMask>() << GroupMask(0, bitRange(0, 32)));
        writer.node(1, QVector<GroupMask>() << GroupMask(0, bitRange(32, 32)));
        writer.package(QVector<GroupMask>() << GroupMask(0, bitRange(0, 64)));
        writer.groups(QVector<quint64>() << bitRange(0, 64));
        QStringList lstPlaces;
        for (int n = 0; n < 32; ++n)
            lstPlaces << place(n, 0, n / 2, n % 2, 2, -1, '-');
        QTest::newRow("32-bit process, folded nodes disagree") << writer.bytes() << 4 << lstPlaces;
    }
    // Three efficiency classes: the highest are the performance cores.
    {
        RecordWriter writer(8);
        writer.core(2, 0, bitRange(0, 1));
        writer.core(1, 0, bitRange(1, 1));
        writer.core(0, 0, bitRange(2, 1));
        QTest::newRow("three efficiency classes")
            << writer.bytes() << 8
            << (QStringList() << place(0, -1, 0, 0, 1, -1, 'P') << place(1, -1, 1, 0, 1, -1, 'E')
                              << place(2, -1, 2, 0, 1, -1, 'E'));
    }
    // A group record leaves out what other records say of processors that
    // are not active in any group.
    {
        RecordWriter writer(8);
        writer.core(0, 0, bitRange(0, 1));
        writer.core(0, 0, bitRange(1, 1));
        writer.groups(QVector<quint64>() << bitRange(1, 1));
        QTest::newRow("processor outside the active groups")
            << writer.bytes() << 8 << (QStringList() << place(1, -1, 0, 0, 1, -1, '-'));
    }
}

void tst_TopologyParsers::windowsBuffers()
{
    QFETCH(Buffer, buffer);
    QFETCH(int, affinityBytes);
    QFETCH(QStringList, places);

    QCOMPARE(describe(ZuTopology::parseWindows(buffer.data(), buffer.size(), affinityBytes)), places);
}

// Records cut short or with sizes that lie end the reading without reading
// past the buffer (the sanitizer build checks that); what came before is
// kept.
void tst_TopologyParsers::windowsBrokenBuffers_data()
{
    QTest::addColumn<Buffer>("buffer");
    QTest::addColumn<int>("affinityBytes");
    QTest::addColumn<QStringList>("places");

    const QStringList lstFirstCore = QStringList() << place(0, -1, 0, 0, 2, -1, '-')
                                                   << place(1, -1, 0, 1, 2, -1, '-');
    RecordWriter oneCore(8);
    oneCore.core(0, 0, bitRange(0, 2));
    const Buffer core = oneCore.bytes();
    const Buffer server = twoGroupServerBuffer(8);

    QTest::newRow("empty") << Buffer() << 8 << QStringList();
    QTest::newRow("header only") << Buffer(core.begin(), core.begin() + 8) << 8 << QStringList();
    QTest::newRow("cut inside the first record") << Buffer(core.begin(), core.end() - 1) << 8 << QStringList();
    {
        // The 40 core records of 48 bytes, then part of the first node.
        const Buffer cut(server.begin(), server.begin() + 40 * 48 + 20);
        QStringList lstPlaces;
        for (int g = 0; g < 2; ++g) {
            for (int n = 0; n < 40; ++n)
                lstPlaces << place(64 * g + n, -1, 20 * g + n / 2, n % 2, 2, -1, '-');
        }
        QTest::newRow("two groups, cut before the nodes") << cut << 8 << lstPlaces;
    }
    {
        RecordWriter writer(8);
        writer.core(0, 0, bitRange(0, 2));
        writer.raw(RecordWriter::RelationProcessorCore, 0, 48);
        writer.core(0, 0, bitRange(2, 2));
        QTest::newRow("record of size 0") << writer.bytes() << 8 << lstFirstCore;
    }
    {
        RecordWriter writer(8);
        writer.core(0, 0, bitRange(0, 2));
        writer.raw(RecordWriter::RelationProcessorCore, 1000, 48);
        QTest::newRow("record larger than the buffer") << writer.bytes() << 8 << lstFirstCore;
    }
    {
        // A record too short for its structure is skipped by its size.
        RecordWriter writer(8);
        writer.raw(RecordWriter::RelationProcessorCore, 16, 16);
        writer.core(0, 0, bitRange(0, 2));
        QTest::newRow("record too short for its kind") << writer.bytes() << 8 << lstFirstCore;
    }
    {
        // GroupCount promises more masks than the record holds.
        Buffer buffer = core;
        buffer[30] = 3;
        QTest::newRow("more masks counted than held") << buffer << 8 << lstFirstCore;
    }
    QTest::newRow("no such mask width") << core << 2 << QStringList();
}

void tst_TopologyParsers::windowsBrokenBuffers()
{
    QFETCH(Buffer, buffer);
    QFETCH(int, affinityBytes);
    QFETCH(QStringList, places);

    // A copy of exactly the buffer's size, so that a read past it is caught.
    const std::unique_ptr<unsigned char[]> copy(new unsigned char[buffer.size()]);
    std::copy(buffer.begin(), buffer.end(), copy.get());
    QCOMPARE(describe(ZuTopology::parseWindows(copy.get(), buffer.size(), affinityBytes)), places);
}

// The backend that sees one group, the calling thread's, names it group 0;
// cores and packages keep their machine-wide numbers.
void tst_TopologyParsers::windowsOneGroupAsFirst()
{
    const Buffer server = twoGroupServerBuffer(8);
    const ZuTopology::Topology topology = ZuTopology::parseWindows(server.data(), server.size(), 8);

    QStringList lstSecond;
    for (int n = 0; n < 40; ++n)
        lstSecond << place(n, 1, 20 + n / 2, n % 2, 2, 1, '-');
    QCOMPARE(describe(ZuTopology::keepGroupAsFirst(topology, 1)), lstSecond);
    QCOMPARE(describe(ZuTopology::keepGroupAsFirst(topology, 0)), twoGroupServerPlaces(8).mid(0, 40));
    QVERIFY(ZuTopology::keepGroupAsFirst(topology, 2).empty());
}

QTEST_GUILESS_MAIN(tst_TopologyParsers)
#include "tst_topologyparsers.moc"
