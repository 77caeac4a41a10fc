// The Linux backend's topology on the machine the test runs on, checked
// for consistency and against kernel files that the reader itself does not
// use (package_cpus_list, node/has_cpu, smt/active).

#include "zuplatform.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtTest/QtTest>

#include <cerrno>

namespace {

const QString CpuRoot = QStringLiteral("/sys/devices/system/cpu");

QByteArray readSysFile(const QString &strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The ids of a kernel list such as "0-3,8"; empty for the empty text.
QSet<int> idsOfList(const QByteArray &baList)
{
    QSet<int> ids;
    for (const QByteArray &baPart : baList.split(',')) {
        if (baPart.isEmpty())
            continue;
        const QList<QByteArray> ends = baPart.split('-');
        const int nFirst = ends.first().toInt();
        const int nLast = ends.last().toInt();
        for (int nId = nFirst; nId <= nLast; ++nId)
            ids.insert(nId);
    }
    return ids;
}

} // namespace

class tst_LinuxTopology : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyOnlineProcessorHasAPlace();
    void placesAreConsistent();
    void agreesWithTheKernelsSummaries();
    void readsTheSameTwiceAndKeepsErrno();

private:
    ZuTopology::Topology m_topology;
    QSet<int> m_online;
};

void tst_LinuxTopology::initTestCase()
{
    if (!QFileInfo::exists(CpuRoot + QStringLiteral("/cpu0/topology/core_id")))
        QSKIP("this system shows no processor topology in sysfs");
    m_topology = ZuPlatform::processorTopology();
    m_online = idsOfList(readSysFile(CpuRoot + QStringLiteral("/online")));
    QVERIFY(!m_online.isEmpty());
}

void tst_LinuxTopology::everyOnlineProcessorHasAPlace()
{
    QSet<int> known;
    for (const ZuTopology::Place &place : m_topology) {
        known.insert(place.id);
        QVERIFY2(place.core >= 0 && place.package >= 0, qPrintable(QString::number(place.id)));
    }
    QSet<int> asked;
    for (int i = 0; i < ZuPlatform::processorCount(); ++i)
        asked.insert(ZuPlatform::processorId(i));
    QCOMPARE(known, m_online & asked);
}

// The processors of a core share package and node; cores are numbered
// 0, 1, ... in the order of their lowest processor; a core's threads are
// numbered 0 to its size - 1 in id order.
void tst_LinuxTopology::placesAreConsistent()
{
    QMap<int, QList<ZuTopology::Place>> mapCores;
    int nLastNewCore = -1;
    for (const ZuTopology::Place &place : m_topology) {
        if (!mapCores.contains(place.core)) {
            QCOMPARE(place.core, nLastNewCore + 1);
            nLastNewCore = place.core;
        }
        mapCores[place.core].append(place);
    }
    for (const QList<ZuTopology::Place> &lstCore : mapCores) {
        for (int i = 0; i < lstCore.size(); ++i) {
            QCOMPARE(lstCore.at(i).thread, i);
            QCOMPARE(lstCore.at(i).threadsInCore, lstCore.size());
            QCOMPARE(lstCore.at(i).package, lstCore.first().package);
            QCOMPARE(lstCore.at(i).node, lstCore.first().node);
        }
    }
}

void tst_LinuxTopology::agreesWithTheKernelsSummaries()
{
    // The package of processor 0, as the kernel lists it.
    const QByteArray baPackage = readSysFile(CpuRoot + QStringLiteral("/cpu0/topology/package_cpus_list"));
    if (!baPackage.isEmpty()) {
        QSet<int> samePackage;
        for (const ZuTopology::Place &place : m_topology) {
            if (place.package == m_topology.front().package)
                samePackage.insert(place.id);
        }
        QCOMPARE(samePackage, idsOfList(baPackage) & m_online);
    }

    // The nodes with processors.
    const QByteArray baNodes = readSysFile(QStringLiteral("/sys/devices/system/node/has_cpu"));
    QSet<int> nodes;
    for (const ZuTopology::Place &place : m_topology)
        nodes.insert(place.node);
    if (baNodes.isEmpty())
        QCOMPARE(nodes, QSet<int>() << -1);
    else
        QCOMPARE(nodes, idsOfList(baNodes));

    // Whether some core runs more than one thread.
    const QByteArray baSmt = readSysFile(CpuRoot + QStringLiteral("/smt/active"));
    if (!baSmt.isEmpty()) {
        bool bSomeCoreShared = false;
        for (const ZuTopology::Place &place : m_topology)
            bSomeCoreShared = bSomeCoreShared || place.threadsInCore > 1;
        QCOMPARE(bSomeCoreShared, baSmt == "1");
    }
    qInfo("%d processors on %d cores, nodes %s, SMT %s", int(m_topology.size()),
          m_topology.empty() ? 0 : m_topology.back().core + 1, baNodes.constData(),
          baSmt.isEmpty() ? "not told" : baSmt.constData());
}

void tst_LinuxTopology::readsTheSameTwiceAndKeepsErrno()
{
    errno = 1234;
    const ZuTopology::Topology again = ZuPlatform::processorTopology();
    QCOMPARE(errno, 1234);
    QCOMPARE(again.size(), m_topology.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        QCOMPARE(again[i].id, m_topology[i].id);
        QCOMPARE(again[i].core, m_topology[i].core);
        QCOMPARE(again[i].thread, m_topology[i].thread);
        QCOMPARE(again[i].package, m_topology[i].package);
        QCOMPARE(again[i].node, m_topology[i].node);
        QCOMPARE(int(again[i].kind), int(m_topology[i].kind));
    }
}

QTEST_GUILESS_MAIN(tst_LinuxTopology)
#include "tst_linuxtopology.moc"
