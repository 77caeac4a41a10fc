#include "zuprocessortopology.h"

#include "topology.h"
#include "zucapacitynames.h"
#include "zuplatform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <algorithm>

namespace {

void registerProcessorTopologyType()
{
    qRegisterMetaType<ZuProcessorTopology>("ZuProcessorTopology");
}
Q_CONSTRUCTOR_FUNCTION(registerProcessorTopologyType)

bool samePlace(const ZuTopology::Place &a, const ZuTopology::Place &b)
{
    return a.id == b.id && a.package == b.package && a.core == b.core && a.thread == b.thread
        && a.threadsInCore == b.threadsInCore && a.node == b.node && a.kind == b.kind
        && a.capacity == b.capacity && a.maxFrequencyKHz == b.maxFrequencyKHz
        && a.minFrequencyKHz == b.minFrequencyKHz && a.capacityGroup == b.capacityGroup;
}

// The set at vecSets[nAt], grown as needed.
ZuProcessorSet &setAt(QVector<ZuProcessorSet> &vecSets, int nAt)
{
    if (nAt >= vecSets.size())
        vecSets.resize(nAt + 1);
    return vecSets[nAt];
}

} // namespace

class Q_DECL_HIDDEN ZuProcessorTopology::Data
{
public:
    explicit Data(const ZuTopology::Topology &topology)
        : m_places(topology)
        , m_nPackages(0)
        , m_bStructure(false)
    {
        for (const ZuTopology::Place &place : m_places) {
            m_all.insert(place.id);
            if (place.core >= 0)
                setAt(m_vecCores, place.core).insert(place.id);
            if (place.package >= 0)
                setAt(m_vecPackages, place.package).insert(place.id);
            if (place.node >= 0)
                m_mapNodes[place.node].insert(place.id);
            if (place.kind == ZuTopology::PerformanceKind)
                m_performance.insert(place.id);
            else if (place.kind == ZuTopology::EfficiencyKind)
                m_efficiency.insert(place.id);
            if (place.capacityGroup >= 0) {
                setAt(m_vecCapacityGroups, place.capacityGroup).insert(place.id);
                if (place.capacityGroup >= int(m_vecGroupCapacities.size()))
                    m_vecGroupCapacities.resize(place.capacityGroup + 1);
                m_vecGroupCapacities[place.capacityGroup] = place.capacity;
            }
            if (place.threadsInCore > 1 || place.kind != ZuTopology::UnknownKind || place.capacityGroup >= 0)
                m_bStructure = true;
        }
        // Package numbers may skip where the system shows part of the
        // machine only (one Windows processor group).
        m_nPackages = int(std::count_if(m_vecPackages.begin(), m_vecPackages.end(),
                                        [](const ZuProcessorSet &set) { return !set.isEmpty(); }));
        if (m_nPackages > 1 || m_mapNodes.size() > 1)
            m_bStructure = true;
    }

    // The place of id in pData; a place where all is unknown when pData is
    // null or knows nothing of id.
    static const ZuTopology::Place &placeOf(const Data *pData, int id)
    {
        static const ZuTopology::Place unknown = {-1, -1, -1, -1, 0, -1, ZuTopology::UnknownKind, 0, 0, 0, -1};
        if (!pData)
            return unknown;
        const ZuTopology::Topology &places = pData->m_places;
        const auto it = std::lower_bound(places.begin(), places.end(), id,
                                         [](const ZuTopology::Place &place, int nId) { return place.id < nId; });
        return it != places.end() && it->id == id ? *it : unknown;
    }

    const ZuTopology::Topology m_places;
    QVector<ZuProcessorSet> m_vecCores;
    QVector<ZuProcessorSet> m_vecPackages;
    QMap<int, ZuProcessorSet> m_mapNodes;
    ZuProcessorSet m_all;
    ZuProcessorSet m_performance;
    ZuProcessorSet m_efficiency;
    // By capacity group, highest capacity first.
    QVector<ZuProcessorSet> m_vecCapacityGroups;
    QVector<int> m_vecGroupCapacities;
    int m_nPackages;
    bool m_bStructure;
};

ZuProcessorTopology::ZuProcessorTopology()
{
}

ZuProcessorTopology::ZuProcessorTopology(const QSharedPointer<const Data> &pData)
    : d(pData)
{
}

ZuProcessorTopology::~ZuProcessorTopology()
{
}

ZuProcessorTopology::ZuProcessorTopology(const ZuProcessorTopology &other)
    : d(other.d)
{
}

ZuProcessorTopology &ZuProcessorTopology::operator=(const ZuProcessorTopology &other)
{
    d = other.d;
    return *this;
}

ZuProcessorTopology ZuProcessorTopology::system()
{
    const ZuTopology::Topology topology = ZuPlatform::processorTopology();
    if (topology.empty())
        return ZuProcessorTopology();
    return ZuProcessorTopology(QSharedPointer<const Data>(new Data(topology)));
}

bool ZuProcessorTopology::isEmpty() const
{
    return !d;
}

bool ZuProcessorTopology::hasStructure() const
{
    return d && d->m_bStructure;
}

ZuProcessorSet ZuProcessorTopology::processors() const
{
    return d ? d->m_all : ZuProcessorSet();
}

int ZuProcessorTopology::package(int id) const
{
    return Data::placeOf(d.data(), id).package;
}

int ZuProcessorTopology::core(int id) const
{
    return Data::placeOf(d.data(), id).core;
}

int ZuProcessorTopology::thread(int id) const
{
    return Data::placeOf(d.data(), id).thread;
}

int ZuProcessorTopology::node(int id) const
{
    return Data::placeOf(d.data(), id).node;
}

ZuProcessorTopology::Kind ZuProcessorTopology::kind(int id) const
{
    switch (Data::placeOf(d.data(), id).kind) {
    case ZuTopology::PerformanceKind:
        return Performance;
    case ZuTopology::EfficiencyKind:
        return Efficiency;
    case ZuTopology::UnknownKind:
        break;
    }
    return Unknown;
}

ZuProcessorSet ZuProcessorTopology::siblings(int id) const
{
    ZuProcessorSet set = coreProcessors(id);
    set.remove(id);
    return set;
}

ZuProcessorSet ZuProcessorTopology::coreProcessors(int id) const
{
    const int nCore = core(id);
    return nCore >= 0 ? d->m_vecCores.at(nCore) : ZuProcessorSet();
}

ZuProcessorSet ZuProcessorTopology::packageProcessors(int id) const
{
    const int nPackage = package(id);
    return nPackage >= 0 ? d->m_vecPackages.at(nPackage) : ZuProcessorSet();
}

ZuProcessorSet ZuProcessorTopology::nodeProcessors(int id) const
{
    const int nNode = node(id);
    return nNode >= 0 ? d->m_mapNodes.value(nNode) : ZuProcessorSet();
}

ZuProcessorSet ZuProcessorTopology::performanceProcessors() const
{
    return d ? d->m_performance : ZuProcessorSet();
}

ZuProcessorSet ZuProcessorTopology::efficiencyProcessors() const
{
    return d ? d->m_efficiency : ZuProcessorSet();
}

int ZuProcessorTopology::capacity(int id) const
{
    return Data::placeOf(d.data(), id).capacity;
}

int ZuProcessorTopology::maxFrequencyKHz(int id) const
{
    return Data::placeOf(d.data(), id).maxFrequencyKHz;
}

int ZuProcessorTopology::minFrequencyKHz(int id) const
{
    return Data::placeOf(d.data(), id).minFrequencyKHz;
}

int ZuProcessorTopology::capacityGroupCount() const
{
    return d ? int(d->m_vecCapacityGroups.size()) : 0;
}

int ZuProcessorTopology::capacityGroup(int id) const
{
    return Data::placeOf(d.data(), id).capacityGroup;
}

ZuProcessorSet ZuProcessorTopology::capacityGroupProcessors(int group) const
{
    return group >= 0 && group < capacityGroupCount() ? d->m_vecCapacityGroups.at(group) : ZuProcessorSet();
}

int ZuProcessorTopology::capacityOfGroup(int group) const
{
    return group >= 0 && group < capacityGroupCount() ? d->m_vecGroupCapacities.at(group) : 0;
}

QString ZuProcessorTopology::capacityGroupText(int group) const
{
    switch (zuCapacityName(group, capacityGroupCount())) {
    case ZuCapacityName::Prime:
        //: Part of a processor's place: it is on one of the fastest cores of a machine with three or four capacity groups (big.LITTLE).
        return QCoreApplication::translate("ZuProcessorTopology", "prime core");
    case ZuCapacityName::Big:
        //: Part of a processor's place: it is on a big core of a big.LITTLE machine (keep "big" as the usual term where the language has one).
        return QCoreApplication::translate("ZuProcessorTopology", "big core");
    case ZuCapacityName::Mid:
        //: Part of a processor's place: it is on a core of the third-fastest of four capacity groups (big.LITTLE).
        return QCoreApplication::translate("ZuProcessorTopology", "mid core");
    case ZuCapacityName::Little:
        //: Part of a processor's place: it is on a LITTLE core, one of the slowest of a big.LITTLE machine ("LITTLE" is written in capitals by convention).
        return QCoreApplication::translate("ZuProcessorTopology", "LITTLE core");
    case ZuCapacityName::Numbered:
        //: Part of a processor's place: its capacity group on a machine with five or more, %1 from 1 for the fastest.
        return QCoreApplication::translate("ZuProcessorTopology", "tier %1 core").arg(group + 1);
    case ZuCapacityName::None:
        break;
    }
    return QString();
}

QString ZuProcessorTopology::placeText(int id) const
{
    const ZuTopology::Place &place = Data::placeOf(d.data(), id);
    QStringList lstParts;
    if (place.core >= 0) {
        //: Part of a processor's place: the core it is on, counted from 0.
        lstParts << QCoreApplication::translate("ZuProcessorTopology", "core %1").arg(place.core);
    }
    if (place.threadsInCore > 1) {
        //: Part of a processor's place: its position among the processors of its core, counted from 0.
        lstParts << QCoreApplication::translate("ZuProcessorTopology", "thread %1").arg(place.thread);
    }
    if (place.kind == ZuTopology::PerformanceKind) {
        //: Part of a processor's place: it is on a performance core (P-core) of a hybrid processor.
        lstParts << QCoreApplication::translate("ZuProcessorTopology", "performance core");
    } else if (place.kind == ZuTopology::EfficiencyKind) {
        //: Part of a processor's place: it is on an efficiency core (E-core) of a hybrid processor.
        lstParts << QCoreApplication::translate("ZuProcessorTopology", "efficiency core");
    } else if (place.capacityGroup >= 0) {
        lstParts << capacityGroupText(place.capacityGroup);
    }
    if (place.package >= 0 && d->m_nPackages > 1) {
        //: Part of a processor's place: the package (socket) it is in, counted from 0.
        lstParts << QCoreApplication::translate("ZuProcessorTopology", "package %1").arg(place.package);
    }
    if (place.node >= 0) {
        //: Part of a processor's place: its memory (NUMA) node, by the system's number.
        lstParts << QCoreApplication::translate("ZuProcessorTopology", "node %1").arg(place.node);
    }
    //: Between the parts of a processor's place, as in "core 3, thread 1, node 0".
    return lstParts.join(QCoreApplication::translate("ZuProcessorTopology", ", "));
}

bool ZuProcessorTopology::operator==(const ZuProcessorTopology &other) const
{
    if (d == other.d)
        return true;
    if (!d || !other.d || d->m_places.size() != other.d->m_places.size())
        return false;
    return std::equal(d->m_places.begin(), d->m_places.end(), other.d->m_places.begin(), samePlace);
}

decltype(qHash(0)) qHash(const ZuProcessorTopology &topology, decltype(qHash(0)) seed) noexcept
{
    decltype(qHash(0)) nHash = seed;
    if (!topology.d)
        return nHash;
    // Every field that operator==() compares, place by place.
    for (const ZuTopology::Place &place : topology.d->m_places) {
        const int anFields[] = { place.id,   place.package, place.core,     place.thread,
                                 place.threadsInCore, place.node, int(place.kind),
                                 place.capacity, place.maxFrequencyKHz, place.minFrequencyKHz,
                                 place.capacityGroup };
        nHash = qHashBits(anFields, sizeof(anFields), nHash);
    }
    return nHash;
}
