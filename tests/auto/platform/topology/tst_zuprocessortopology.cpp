// The exported topology API on recorded machines (handed to the fake
// platform), and the places that the panel gives its meters' accessible
// descriptions. Runs with 24 fake processors (ZU_FAKE_CPUS).

#include "fakeplatform.h"
#include "topologysamples.h"
#include "zucpuinfotranslation.h"
#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"
#include "zuprocessortopology.h"

#include "../../widgets/zucpuinfownd/paneltestsupport.h"

#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>

using namespace TopologySamples;

class TopologySender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void topologyRead(const ZuProcessorTopology &topology);
};

namespace {

// A tree with cores of one thread in one package, but two nodes.
Tree twoNodeContainerTree()
{
    Tree tree = containerTree();
    tree << qMakePair(QStringLiteral("devices/system/node/online"), line(QStringLiteral("0-1")))
         << qMakePair(QStringLiteral("devices/system/node/node0/cpulist"), line(QStringLiteral("0-1")))
         << qMakePair(QStringLiteral("devices/system/node/node1/cpulist"), line(QStringLiteral("2-3")));
    return tree;
}

// What the system of the named machine reports, read by the platform
// layer's own readers and handed to the fake platform.
ZuTopology::Topology recordedTopology(const QString &strMachine)
{
    if (strMachine == QLatin1String("windows two groups")) {
        const std::vector<unsigned char> buffer = twoGroupServerBuffer(8);
        return ZuTopology::parseWindows(buffer.data(), buffer.size(), 8);
    }
    Tree tree;
    int nProcessors = 4;
    if (strMachine == QLatin1String("hybrid laptop")) {
        tree = hybridLaptopTree();
        nProcessors = 24;
    } else if (strMachine == QLatin1String("two-socket server")) {
        tree = twoSocketServerTree();
        nProcessors = 32;
    } else if (strMachine == QLatin1String("container")) {
        tree = containerTree();
    } else if (strMachine == QLatin1String("two-node container")) {
        tree = twoNodeContainerTree();
    } else if (strMachine == QLatin1String("odd files")) {
        tree = oddFilesTree();
        nProcessors = 8;
    } else if (strMachine == QLatin1String("phone")) {
        tree = phoneTree();
        nProcessors = 8;
    } else if (strMachine == QLatin1String("three-tier phone")) {
        tree = threeTierTree();
        nProcessors = 8;
    } else if (strMachine == QLatin1String("ARM server")) {
        tree = armServerTree();
        nProcessors = 80;
    } else if (strMachine == QLatin1String("hybrid laptop with capacities")) {
        tree = hybridLaptopWithCapacitiesTree();
        nProcessors = 24;
    } else if (strMachine == QLatin1String("odd speeds")) {
        tree = oddSpeedsTree();
        nProcessors = 8;
    } else if (strMachine != QLatin1String("virtual machine")) {
        qFatal("no recorded machine called %s", qPrintable(strMachine));
    }
    QTemporaryDir root;
    if (!root.isValid() || !writeTree(root.path(), tree))
        qFatal("cannot write the tree of %s", qPrintable(strMachine));
    return ZuTopology::readLinuxTree(root.path().toStdString(), firstIds(nProcessors));
}

ZuProcessorTopology systemTopologyOf(const QString &strMachine)
{
    FakePlatform::setTopology(recordedTopology(strMachine));
    return ZuProcessorTopology::system();
}

QString evenOrOddIds(int nFirst)
{
    QStringList lstIds;
    for (int nId = nFirst; nId < 32; nId += 2)
        lstIds << QString::number(nId);
    return lstIds.join(QLatin1Char(','));
}

QString numbersOf(const ZuProcessorTopology &topology, int nId)
{
    const char *pszKind = topology.kind(nId) == ZuProcessorTopology::Performance ? "P"
                          : topology.kind(nId) == ZuProcessorTopology::Efficiency ? "E" : "-";
    return QStringLiteral("p%1 c%2 t%3 n%4 %5")
        .arg(number(topology.package(nId)), number(topology.core(nId)), number(topology.thread(nId)),
             number(topology.node(nId)), QLatin1String(pszKind));
}

QStringList descriptionsOf(const ZuCpuInfoWnd &panel)
{
    QStringList lstDescriptions;
    for (ZuCpuInfoWidget *pMeter : PanelTest::metersOf(panel))
        lstDescriptions << pMeter->accessibleDescription();
    return lstDescriptions;
}

} // namespace

class tst_ZuProcessorTopology : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void groupSets_data();
    void groupSets();
    void placeTexts_data();
    void placeTexts();
    void structure_data();
    void structure();
    void capacityGroups_data();
    void capacityGroups();
    void speeds_data();
    void speeds();
    void fourAndMoreTiers_data();
    void fourAndMoreTiers();
    void value();
    void hashAndSwap();
    void placeTextInOtherLanguages_data();
    void placeTextInOtherLanguages();

    void meterDescriptionWithPlace();
    void panelWithoutStructureKeepsDescriptions_data();
    void panelWithoutStructureKeepsDescriptions();
    void panelNamesPlacesByProcessorId();
    void panelPlacesFollowLookAndLoad();
    void panelPlacesFollowLanguage();
    void panelNamesCapacityGroups_data();
    void panelNamesCapacityGroups();
};

void tst_ZuProcessorTopology::init()
{
    FakePlatform::reset();
}

void tst_ZuProcessorTopology::cleanup()
{
    QVERIFY(zuCpuInfoLoadTranslation(QLocale::c()));
}

void tst_ZuProcessorTopology::groupSets_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("core");
    QTest::addColumn<QString>("siblings");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("performance");
    QTest::addColumn<QString>("efficiency");

    QTest::newRow("hybrid, second thread of a performance core")
        << "hybrid laptop" << 5 << "p0 c2 t1 n0 P" << "4-5" << "4" << "0-23" << "0-23" << "0-15" << "16-23";
    QTest::newRow("hybrid, efficiency core")
        << "hybrid laptop" << 20 << "p0 c12 t0 n0 E" << "20" << "" << "0-23" << "0-23" << "0-15" << "16-23";
    QTest::newRow("hybrid, processor it does not know")
        << "hybrid laptop" << 99 << "p? c? t? n? -" << "" << "" << "" << "" << "0-15" << "16-23";
    QTest::newRow("server, odd processor") << "two-socket server" << 3 << "p1 c3 t0 n1 -" << "3,19" << "19"
                                           << evenOrOddIds(1) << evenOrOddIds(1) << "" << "";
    QTest::newRow("server, second thread") << "two-socket server" << 16 << "p0 c0 t1 n0 -" << "0,16" << "0"
                                           << evenOrOddIds(0) << evenOrOddIds(0) << "" << "";
    QTest::newRow("windows, second group") << "windows two groups" << 65 << "p1 c20 t1 n1 -" << "64-65" << "64"
                                           << "64-103" << "64-103" << "" << "";
    QTest::newRow("container") << "container" << 2 << "p0 c2 t0 n? -" << "2" << "" << "0-3" << "" << "" << "";
    QTest::newRow("odd files, known by its node only")
        << "odd files" << 4 << "p? c? t? n0 -" << "" << "" << "" << "0-4" << "" << "7";
    QTest::newRow("virtual machine") << "virtual machine" << 2 << "p? c? t? n? -" << "" << "" << "" << "" << ""
                                     << "";
}

void tst_ZuProcessorTopology::groupSets()
{
    QFETCH(QString, machine);
    QFETCH(int, id);
    QFETCH(QString, numbers);
    QFETCH(QString, core);
    QFETCH(QString, siblings);
    QFETCH(QString, package);
    QFETCH(QString, node);
    QFETCH(QString, performance);
    QFETCH(QString, efficiency);

    const ZuProcessorTopology topology = systemTopologyOf(machine);
    QCOMPARE(numbersOf(topology, id), numbers);
    QCOMPARE(topology.coreProcessors(id).toListText(), core);
    QCOMPARE(topology.siblings(id).toListText(), siblings);
    QCOMPARE(topology.packageProcessors(id).toListText(), package);
    QCOMPARE(topology.nodeProcessors(id).toListText(), node);
    QCOMPARE(topology.performanceProcessors().toListText(), performance);
    QCOMPARE(topology.efficiencyProcessors().toListText(), efficiency);
}

void tst_ZuProcessorTopology::placeTexts_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");

    QTest::newRow("performance core") << "hybrid laptop" << 5 << "core 2, thread 1, performance core, node 0";
    QTest::newRow("efficiency core, one thread") << "hybrid laptop" << 17 << "core 9, efficiency core, node 0";
    QTest::newRow("server, first thread") << "two-socket server" << 3 << "core 3, thread 0, package 1, node 1";
    QTest::newRow("server, second thread") << "two-socket server" << 19 << "core 3, thread 1, package 1, node 1";
    QTest::newRow("windows, second group") << "windows two groups" << 65 << "core 20, thread 1, package 1, node 1";
    QTest::newRow("one package, no node") << "container" << 2 << "core 2";
    QTest::newRow("unknown package and node") << "odd files" << 5 << "core 2";
    QTest::newRow("node only") << "odd files" << 4 << "node 0";
    QTest::newRow("unknown core, one package") << "odd files" << 2 << "node 0";
    QTest::newRow("nothing known") << "virtual machine" << 0 << "";
    QTest::newRow("processor it does not know") << "hybrid laptop" << 99 << "";
    QTest::newRow("phone, LITTLE core") << "phone" << 2 << "core 2, LITTLE core, package 0";
    QTest::newRow("phone, big core") << "phone" << 5 << "core 5, big core, package 1";
    QTest::newRow("three tiers, LITTLE core") << "three-tier phone" << 0 << "core 0, LITTLE core, node 0";
    QTest::newRow("three tiers, big core") << "three-tier phone" << 6 << "core 6, big core, node 0";
    QTest::newRow("three tiers, prime core") << "three-tier phone" << 7 << "core 7, prime core, node 0";
    QTest::newRow("ARM server, one capacity") << "ARM server" << 9 << "core 9, node 0";
    QTest::newRow("hybrid with capacities: the kind alone")
        << "hybrid laptop with capacities" << 17 << "core 9, efficiency core, node 0";
    QTest::newRow("capacity not known") << "odd speeds" << 2 << "core 2";
}

void tst_ZuProcessorTopology::placeTexts()
{
    QFETCH(QString, machine);
    QFETCH(int, id);
    QFETCH(QString, text);

    QCOMPARE(systemTopologyOf(machine).placeText(id), text);
}

void tst_ZuProcessorTopology::structure_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("structure");
    QTest::addColumn<QString>("processors");

    QTest::newRow("hybrid laptop") << "hybrid laptop" << false << true << "0-23";
    QTest::newRow("two-socket server") << "two-socket server" << false << true << "0-31";
    QTest::newRow("windows two groups") << "windows two groups" << false << true << "0-39,64-103";
    QTest::newRow("cores of one thread, one package") << "container" << false << false << "0-3";
    QTest::newRow("cores of one thread, two nodes") << "two-node container" << false << true << "0-3";
    QTest::newRow("virtual machine") << "virtual machine" << true << false << "";
    QTest::newRow("phone") << "phone" << false << true << "0-7";
    QTest::newRow("three-tier phone") << "three-tier phone" << false << true << "0-7";
    QTest::newRow("ARM server, one capacity") << "ARM server" << false << false << "0-79";
}

void tst_ZuProcessorTopology::structure()
{
    QFETCH(QString, machine);
    QFETCH(bool, empty);
    QFETCH(bool, structure);
    QFETCH(QString, processors);

    const ZuProcessorTopology topology = systemTopologyOf(machine);
    QCOMPARE(topology.isEmpty(), empty);
    QCOMPARE(topology.hasStructure(), structure);
    QCOMPARE(topology.processors().toListText(), processors);
}

void tst_ZuProcessorTopology::capacityGroups_data()
{
    QTest::addColumn<QString>("machine");
    // Each group's processors, capacity and name, highest capacity first.
    QTest::addColumn<QStringList>("groups");
    // Each processor's group, by id from 0; '-' for none.
    QTest::addColumn<QString>("groupOfId");

    QTest::newRow("phone") << "phone"
        << QStringList{"4-7 1024 big core", "0-3 446 LITTLE core"} << "11110000";
    QTest::newRow("three-tier phone") << "three-tier phone"
        << QStringList{"7 1024 prime core", "4-6 871 big core", "0-3 338 LITTLE core"} << "22221110";
    QTest::newRow("ARM server, one capacity") << "ARM server" << QStringList() << "--------";
    QTest::newRow("hybrid laptop with capacities") << "hybrid laptop with capacities" << QStringList()
                                                   << "--------";
    QTest::newRow("capacities partly known") << "odd speeds"
        << QStringList{"0 1024 prime core", "1,5 512 big core", "7 256 LITTLE core"} << "01---1-2";
    QTest::newRow("nothing known") << "virtual machine" << QStringList() << "--------";
}

void tst_ZuProcessorTopology::capacityGroups()
{
    QFETCH(QString, machine);
    QFETCH(QStringList, groups);
    QFETCH(QString, groupOfId);

    const ZuProcessorTopology topology = systemTopologyOf(machine);
    QCOMPARE(topology.capacityGroupCount(), groups.size());
    QStringList lstSeen;
    for (int g = 0; g < topology.capacityGroupCount(); ++g) {
        lstSeen << QStringLiteral("%1 %2 %3").arg(topology.capacityGroupProcessors(g).toListText())
                       .arg(topology.capacityOfGroup(g)).arg(topology.capacityGroupText(g));
    }
    QCOMPARE(lstSeen, groups);
    QString strGroupOfId;
    for (int nId = 0; nId < groupOfId.size(); ++nId) {
        const int nGroup = topology.capacityGroup(nId);
        strGroupOfId += nGroup < 0 ? QStringLiteral("-") : QString::number(nGroup);
    }
    QCOMPARE(strGroupOfId, groupOfId);
    // Past the groups, and before them, there is nothing.
    for (int g : {-1, int(groups.size())}) {
        QVERIFY(topology.capacityGroupProcessors(g).isEmpty());
        QCOMPARE(topology.capacityOfGroup(g), 0);
        QCOMPARE(topology.capacityGroupText(g), QString());
    }
}

void tst_ZuProcessorTopology::speeds_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("maxKHz");
    QTest::addColumn<int>("minKHz");

    QTest::newRow("phone, LITTLE") << "phone" << 1 << 446 << 1766400 << 300000;
    QTest::newRow("phone, big") << "phone" << 7 << 1024 << 2803200 << 825600;
    QTest::newRow("phone, processor it does not know") << "phone" << 8 << 0 << 0 << 0;
    QTest::newRow("ARM server") << "ARM server" << 79 << 1024 << 3000000 << 1000000;
    QTest::newRow("hybrid with capacities") << "hybrid laptop with capacities" << 3 << 1024 << 5400000 << 400000;
    QTest::newRow("highest clock only") << "odd speeds" << 3 << 0 << 1500000 << 0;
    QTest::newRow("no files") << "hybrid laptop" << 3 << 0 << 0 << 0;
    QTest::newRow("nothing known") << "virtual machine" << 0 << 0 << 0 << 0;
}

void tst_ZuProcessorTopology::speeds()
{
    QFETCH(QString, machine);
    QFETCH(int, id);
    QFETCH(int, capacity);
    QFETCH(int, maxKHz);
    QFETCH(int, minKHz);

    const ZuProcessorTopology topology = systemTopologyOf(machine);
    QCOMPARE(topology.capacity(id), capacity);
    QCOMPARE(topology.maxFrequencyKHz(id), maxKHz);
    QCOMPARE(topology.minFrequencyKHz(id), minKHz);
}

void tst_ZuProcessorTopology::fourAndMoreTiers_data()
{
    QTest::addColumn<QList<int>>("capacities");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two") << QList<int>{500, 1024} << QStringList{"big core", "LITTLE core"};
    QTest::newRow("four") << QList<int>{1024, 900, 800, 300}
                          << QStringList{"prime core", "big core", "mid core", "LITTLE core"};
    QTest::newRow("five") << QList<int>{1024, 900, 800, 300, 200}
                          << QStringList{"tier 1 core", "tier 2 core", "tier 3 core", "tier 4 core", "tier 5 core"};
}

// The names by the number of groups, and the place texts and the
// equality that the capacities take part in.
void tst_ZuProcessorTopology::fourAndMoreTiers()
{
    QFETCH(QList<int>, capacities);
    QFETCH(QStringList, names);

    auto topologyOf = [](const QList<int> &lstCapacities) {
        std::vector<ZuTopology::Facts> vecFacts;
        for (int i = 0; i < lstCapacities.size(); ++i) {
            ZuTopology::Facts facts{i};
            facts.coreKey = i;
            facts.capacity = lstCapacities.at(i);
            vecFacts.push_back(facts);
        }
        FakePlatform::setTopology(ZuTopology::number(vecFacts));
        return ZuProcessorTopology::system();
    };
    const ZuProcessorTopology topology = topologyOf(capacities);
    QStringList lstNames;
    for (int g = 0; g < topology.capacityGroupCount(); ++g)
        lstNames << topology.capacityGroupText(g);
    QCOMPARE(lstNames, names);
    QCOMPARE(topology.placeText(0), QStringLiteral("core 0, %1").arg(topology.capacityGroupText(topology.capacityGroup(0))));

    // Another capacity is another topology.
    QList<int> lstOther = capacities;
    lstOther[0] += 1;
    QVERIFY(topologyOf(lstOther) != topology);
    QVERIFY(topologyOf(capacities) == topology);
    QCOMPARE(qHash(topologyOf(capacities)), qHash(topology));
}

// Copies share their data and compare equal; two readings of the same
// machine are equal; a QVariant carries it, and so does a queued
// connection made by the signal's name (which needs the type registered
// under its name).
// Equal topologies, read apart, hash alike and are one key of a QSet;
// swap() exchanges two.
void tst_ZuProcessorTopology::hashAndSwap()
{
    const ZuProcessorTopology hybrid = systemTopologyOf(QStringLiteral("hybrid laptop"));
    const ZuProcessorTopology again = systemTopologyOf(QStringLiteral("hybrid laptop"));
    const ZuProcessorTopology server = systemTopologyOf(QStringLiteral("two-socket server"));
    QCOMPARE(qHash(again), qHash(hybrid));
    QCOMPARE(qHash(again, 11), qHash(hybrid, 11));
    QCOMPARE(qHash(ZuProcessorTopology()), qHash(systemTopologyOf(QStringLiteral("virtual machine"))));
    QSet<ZuProcessorTopology> setTopologies{ hybrid, again, server, ZuProcessorTopology(),
                                             systemTopologyOf(QStringLiteral("virtual machine")) };
    QCOMPARE(setTopologies.size(), 3);
    QVERIFY(setTopologies.contains(systemTopologyOf(QStringLiteral("two-socket server"))));
    QVERIFY(!setTopologies.contains(systemTopologyOf(QStringLiteral("container"))));

    ZuProcessorTopology first = hybrid;
    ZuProcessorTopology second = server;
    swap(first, second);
    QVERIFY(first == server);
    QVERIFY(second == hybrid);
}

void tst_ZuProcessorTopology::value()
{
    const ZuProcessorTopology hybrid = systemTopologyOf(QStringLiteral("hybrid laptop"));
    const ZuProcessorTopology copy = hybrid;
    QVERIFY(copy == hybrid);
    QVERIFY(systemTopologyOf(QStringLiteral("hybrid laptop")) == hybrid);
    QVERIFY(systemTopologyOf(QStringLiteral("two-socket server")) != hybrid);
    QVERIFY(ZuProcessorTopology() == systemTopologyOf(QStringLiteral("virtual machine")));
    QVERIFY(ZuProcessorTopology() != hybrid);

    const QVariant variant = QVariant::fromValue(hybrid);
    QVERIFY(variant.value<ZuProcessorTopology>() == hybrid);

    TopologySender sender;
    TopologySender receiver;
    QVERIFY(connect(&sender, SIGNAL(topologyRead(ZuProcessorTopology)), &receiver,
                    SIGNAL(topologyRead(ZuProcessorTopology)), Qt::QueuedConnection));
    QSignalSpy spy(&receiver, &TopologySender::topologyRead);
    emit sender.topologyRead(hybrid);
    QTRY_COMPARE(spy.count(), 1);
    QVERIFY(spy.at(0).at(0).value<ZuProcessorTopology>() == hybrid);
}

void tst_ZuProcessorTopology::placeTextInOtherLanguages_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("performance");
    QTest::addColumn<QString>("server");

    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << "Kern 2, Thread 1, Leistungskern, Knoten 0"
                            << "Kern 3, Thread 1, Sockel 1, Knoten 1";
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                            << QString::fromUtf8("cœur 2, thread 1, cœur de performance, nœud 0")
                            << QString::fromUtf8("cœur 3, thread 1, socket 1, nœud 1");
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan)
                              << QString::fromUtf8("コア 2、スレッド 1、高性能コア、ノード 0")
                              << QString::fromUtf8("コア 3、スレッド 1、ソケット 1、ノード 1");
    QTest::newRow("Simplified Chinese") << QLocale(QLocale::Chinese, QLocale::China)
                                        << QString::fromUtf8("核心 2，线程 1，性能核，节点 0")
                                        << QString::fromUtf8("核心 3，线程 1，插槽 1，节点 1");
}

void tst_ZuProcessorTopology::placeTextInOtherLanguages()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, performance);
    QFETCH(QString, server);

    const ZuProcessorTopology hybrid = systemTopologyOf(QStringLiteral("hybrid laptop"));
    const ZuProcessorTopology twoSockets = systemTopologyOf(QStringLiteral("two-socket server"));
    QVERIFY(zuCpuInfoLoadTranslation(locale));
    QCOMPARE(hybrid.placeText(5), performance);
    QCOMPARE(twoSockets.placeText(19), server);
}

void tst_ZuProcessorTopology::meterDescriptionWithPlace()
{
    ZuCpuInfoWidget meter;
    meter.setPlaceText(QStringLiteral("core 1, node 0"));
    QCOMPARE(meter.accessibleDescription(), QStringLiteral("Enabled, core 1, node 0"));
    meter.setEnabled(false);
    QCOMPARE(meter.accessibleDescription(), QStringLiteral("Disabled, core 1, node 0"));
    meter.addCpuInfo(0.25f);
    QCOMPARE(meter.accessibleDescription(), QStringLiteral("Load 25%, disabled, core 1, node 0"));
    meter.setPlaceText(QString());
    QCOMPARE(meter.accessibleDescription(), QStringLiteral("Load 25%, disabled"));
}

void tst_ZuProcessorTopology::panelWithoutStructureKeepsDescriptions_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("nothing known") << "none";
    QTest::newRow("cores of one thread, one package, one node") << "flat";
}

// Where the topology tells nothing beyond "each processor is a core of its
// own", the descriptions are exactly those of a panel without it.
void tst_ZuProcessorTopology::panelWithoutStructureKeepsDescriptions()
{
    QFETCH(QString, model);
    if (model == QLatin1String("flat")) {
        std::vector<ZuTopology::Facts> vecFacts;
        for (int i = 0; i < CZuCpuInfoEx::GetCpuNumber(); ++i) {
            ZuTopology::Facts facts(i);
            facts.packageKey = 0;
            facts.coreKey = i;
            facts.node = 0;
            vecFacts.push_back(facts);
        }
        FakePlatform::setTopology(ZuTopology::number(vecFacts));
    } else {
        FakePlatform::setTopologyModel(model.toStdString());
    }

    ZuCpuInfoWnd panel;
    const QStringList lstDescriptions = descriptionsOf(panel);
    QCOMPARE(lstDescriptions.size(), 24);
    for (const QString &strDescription : lstDescriptions)
        QCOMPARE(strDescription, QStringLiteral("Enabled"));
}

// Meter i names the place of processor GetProcessorId(i), not of id i.
void tst_ZuProcessorTopology::panelNamesPlacesByProcessorId()
{
    std::vector<int> vecIds;
    for (int i = 0; i < 24; ++i)
        vecIds.push_back(2 * i + 1);
    FakePlatform::setProcessorIds(vecIds);
    std::vector<ZuTopology::Facts> vecFacts;
    for (int nId = 0; nId < 48; ++nId) {
        ZuTopology::Facts facts(nId);
        facts.coreKey = nId / 2;
        facts.node = nId < 24 ? 0 : 1;
        vecFacts.push_back(facts);
    }
    FakePlatform::setTopology(ZuTopology::number(vecFacts));

    ZuCpuInfoWnd panel;
    const QStringList lstDescriptions = descriptionsOf(panel);
    QCOMPARE(lstDescriptions.value(0), QStringLiteral("Enabled, core 0, thread 1, node 0"));
    QCOMPARE(lstDescriptions.value(23), QStringLiteral("Enabled, core 23, thread 1, node 1"));
}

void tst_ZuProcessorTopology::panelPlacesFollowLookAndLoad()
{
    FakePlatform::setTopologyModel("hybrid");
    ZuCpuInfoWnd panel;
    QList<ZuCpuInfoWidget *> lstMeters = PanelTest::metersOf(panel);
    QCOMPARE(lstMeters.size(), 24);
    QCOMPARE(lstMeters.at(5)->accessibleDescription(),
             QStringLiteral("Enabled, core 2, thread 1, performance core, node 0"));
    QCOMPARE(lstMeters.at(23)->accessibleDescription(), QStringLiteral("Enabled, core 15, efficiency core, node 0"));

    panel.setCpuAffinity(~(1 << 5));
    QCOMPARE(lstMeters.at(5)->accessibleDescription(),
             QStringLiteral("Disabled, core 2, thread 1, performance core, node 0"));

    FakePlatform::addTimes(5, 0, 50, 50);
    panel.showCpuUsage();
    QCOMPARE(lstMeters.at(5)->accessibleDescription(),
             QStringLiteral("Load 100%, disabled, core 2, thread 1, performance core, node 0"));
}

void tst_ZuProcessorTopology::panelPlacesFollowLanguage()
{
    FakePlatform::setTopologyModel("server");
    ZuCpuInfoWnd panel;
    ZuCpuInfoWidget *pMeter = PanelTest::metersOf(panel).value(3);
    QVERIFY(pMeter);
    QCOMPARE(pMeter->accessibleDescription(), QStringLiteral("Enabled, core 3, thread 0, package 1, node 1"));

    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Germany)));
    QTRY_COMPARE(pMeter->accessibleDescription(), QStringLiteral("Aktiviert, Kern 3, Thread 0, Sockel 1, Knoten 1"));
    QVERIFY(zuCpuInfoLoadTranslation(QLocale::c()));
    QTRY_COMPARE(pMeter->accessibleDescription(), QStringLiteral("Enabled, core 3, thread 0, package 1, node 1"));
}

void tst_ZuProcessorTopology::panelNamesCapacityGroups_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("meter");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("group");

    // ZU_FAKE_CPUS=24: the LITTLE cores are 0-11.
    QTest::newRow("big.LITTLE, LITTLE") << "biglittle" << 3 << "Enabled, core 3, LITTLE core" << "LITTLE core";
    QTest::newRow("big.LITTLE, big") << "biglittle" << 12 << "Enabled, core 12, big core" << "big core";
    QTest::newRow("three tiers, big") << "threetier" << 22 << "Enabled, core 22, big core" << "big core";
    QTest::newRow("three tiers, prime") << "threetier" << 23 << "Enabled, core 23, prime core" << "prime core";
    // The hybrid texts are as they were, and no group is named.
    QTest::newRow("hybrid") << "hybrid" << 23 << "Enabled, core 15, efficiency core, node 0" << "";
}

// The panel hands each meter its processor's group: the accessible
// description names it with the place, the tooltip outside the button
// square names it after the meter's name.
void tst_ZuProcessorTopology::panelNamesCapacityGroups()
{
    QFETCH(QString, model);
    QFETCH(int, meter);
    QFETCH(QString, description);
    QFETCH(QString, group);

    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    FakePlatform::setTopologyModel(model.toStdString());
    ZuCpuInfoWnd panel;
    panel.resize(1200, 22);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    ZuCpuInfoWidget *pMeter = PanelTest::metersOf(panel).value(meter);
    QVERIFY(pMeter);
    QCOMPARE(pMeter->accessibleDescription(), description);

    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QPoint pos(2, 2);
    QHelpEvent help(QEvent::ToolTip, pos, pMeter->mapToGlobal(pos));
    QCoreApplication::sendEvent(pMeter, &help);
    if (group.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("CPU %1, %2").arg(meter).arg(group));
    }
    QToolTip::hideText();
}

QTEST_MAIN(tst_ZuProcessorTopology)
#include "tst_zuprocessortopology.moc"
