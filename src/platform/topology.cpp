#include "topology.h"

#include "cpulist.h"
#include "windowsrecords.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace ZuTopology {

namespace {

// Processors in one Windows processor group, and so the step between the
// ids of two groups.
const int ProcessorsPerGroup = 64;

// Node numbers beyond this are not looked for; Linux allows at most 1024.
const int MaxNodeNumber = 65535;

// A file of the topology is a line or a list; more than this is not a file
// of the kind that is asked for.
const std::size_t MaxFileSize = 1 << 20;

// ---- Linux ----

// A whole decimal number, optionally negative, with the kernel's line feed
// at the end; false for anything else.
bool parseInteger(const std::string &strText, long long &nValue)
{
    std::size_t nLength = strText.size();
    if (nLength > 0 && strText[nLength - 1] == '\n')
        --nLength;
    std::size_t nAt = 0;
    const bool bNegative = nAt < nLength && strText[nAt] == '-';
    if (bNegative)
        ++nAt;
    if (nAt == nLength)
        return false;
    long long nMagnitude = 0;
    for (; nAt < nLength; ++nAt) {
        const char c = strText[nAt];
        if (c < '0' || c > '9')
            return false;
        nMagnitude = nMagnitude * 10 + (c - '0');
        if (nMagnitude > INT_MAX)
            return false;
    }
    nValue = bNegative ? -nMagnitude : nMagnitude;
    return true;
}

bool readInteger(const FileReader &reader, const std::string &strPath, long long &nValue)
{
    std::string strText;
    return reader(strPath, strText) && parseInteger(strText, nValue);
}

bool readList(const FileReader &reader, const std::string &strPath, int nMaxId,
              std::vector<ZuCpuList::Range> &ranges)
{
    std::string strText;
    ZuCpuList::Error error;
    return reader(strPath, strText)
        && ZuCpuList::parse(strText.data(), strText.size(), nMaxId, ranges, error);
}

bool listContains(const std::vector<ZuCpuList::Range> &ranges, int nId)
{
    for (const ZuCpuList::Range &range : ranges) {
        if (range.first <= nId && nId <= range.second)
            return true;
    }
    return false;
}

int listLowest(const std::vector<ZuCpuList::Range> &ranges)
{
    int nLowest = INT_MAX;
    for (const ZuCpuList::Range &range : ranges)
        nLowest = std::min(nLowest, range.first);
    return nLowest;
}

// The facts of the processors asked for, found by id.
class FactsById
{
public:
    explicit FactsById(const std::vector<int> &vecIds)
    {
        for (int nId : vecIds)
            m_vecFacts.push_back(Facts(nId));
        std::sort(m_vecFacts.begin(), m_vecFacts.end(),
                  [](const Facts &a, const Facts &b) { return a.id < b.id; });
        m_vecFacts.erase(std::unique(m_vecFacts.begin(), m_vecFacts.end(),
                                     [](const Facts &a, const Facts &b) { return a.id == b.id; }),
                         m_vecFacts.end());
    }

    std::vector<Facts> &facts() { return m_vecFacts; }

    // Calls function(facts, bConflict) for every processor asked for that
    // lies in one of the ranges; bConflict is the processor's entry in
    // vecConflicts (one per processor, in id order), where the caller marks
    // that two files disagree on the field it fills.
    template <typename Function>
    void forEachIn(const std::vector<ZuCpuList::Range> &ranges, std::vector<bool> &vecConflicts,
                   Function function)
    {
        for (const ZuCpuList::Range &range : ranges) {
            auto it = std::lower_bound(m_vecFacts.begin(), m_vecFacts.end(), range.first,
                                       [](const Facts &facts, int nId) { return facts.id < nId; });
            for (; it != m_vecFacts.end() && it->id <= range.second; ++it) {
                const std::size_t nAt = std::size_t(it - m_vecFacts.begin());
                std::vector<bool>::reference bConflict = vecConflicts[nAt];
                function(*it, bConflict);
            }
        }
    }

    std::size_t size() const { return m_vecFacts.size(); }

private:
    std::vector<Facts> m_vecFacts;
};

// Marks the processors of a list file with kind. A processor that two
// files name gets no kind.
void readKinds(const FileReader &reader, const std::string &strPath, Kind kind, FactsById &facts,
               std::vector<bool> &vecConflicts)
{
    std::vector<ZuCpuList::Range> ranges;
    if (!readList(reader, strPath, INT_MAX, ranges))
        return;
    facts.forEachIn(ranges, vecConflicts, [kind](Facts &f, std::vector<bool>::reference bConflict) {
        if (f.kind != UnknownKind && f.kind != kind)
            bConflict = true;
        f.kind = kind;
    });
}

void readNodes(const FileReader &reader, FactsById &facts)
{
    std::vector<ZuCpuList::Range> nodes;
    if (!readList(reader, "devices/system/node/online", MaxNodeNumber, nodes))
        return;
    std::vector<bool> vecConflicts(facts.size(), false);
    for (const ZuCpuList::Range &range : nodes) {
        for (int nNode = range.first; nNode <= range.second; ++nNode) {
            std::vector<ZuCpuList::Range> ranges;
            if (!readList(reader, "devices/system/node/node" + std::to_string(nNode) + "/cpulist",
                          INT_MAX, ranges))
                continue;
            facts.forEachIn(ranges, vecConflicts, [nNode](Facts &f, std::vector<bool>::reference bConflict) {
                if (f.node >= 0 && f.node != nNode)
                    bConflict = true;
                f.node = nNode;
            });
        }
    }
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (vecConflicts[i])
            facts.facts()[i].node = -1;
    }
}

// A positive whole number from strPath into nValue; nValue is left as it
// is otherwise.
void readPositive(const FileReader &reader, const std::string &strPath, int &nValue)
{
    long long nRead = 0;
    if (readInteger(reader, strPath, nRead) && nRead > 0)
        nValue = int(nRead);
}

void readSpeed(const FileReader &reader, Facts &f)
{
    const std::string strDir = "devices/system/cpu/cpu" + std::to_string(f.id) + "/";
    readPositive(reader, strDir + "cpu_capacity", f.capacity);
    readPositive(reader, strDir + "cpufreq/cpuinfo_max_freq", f.maxFrequencyKHz);
    readPositive(reader, strDir + "cpufreq/cpuinfo_min_freq", f.minFrequencyKHz);
}

void readCpu(const FileReader &reader, Facts &f)
{
    readSpeed(reader, f);
    const std::string strDir = "devices/system/cpu/cpu" + std::to_string(f.id) + "/topology/";
    long long nPackage = -1;
    if (readInteger(reader, strDir + "physical_package_id", nPackage) && nPackage >= 0)
        f.packageKey = nPackage;

    // The processors of a core all list the same processors, themselves
    // included: the lowest of them names the core. A list without the
    // processor itself says nothing about it.
    std::vector<ZuCpuList::Range> siblings;
    if (readList(reader, strDir + "core_cpus_list", INT_MAX, siblings)
        || readList(reader, strDir + "thread_siblings_list", INT_MAX, siblings)) {
        if (listContains(siblings, f.id))
            f.coreKey = listLowest(siblings);
        return;
    }
    // core_id counts within the package; the key keeps the package apart
    // and lies above every id, so that it cannot meet a key made from a list.
    long long nCore = -1;
    if (f.packageKey >= 0 && f.packageKey < (1LL << 30)
        && readInteger(reader, strDir + "core_id", nCore) && nCore >= 0)
        f.coreKey = ((f.packageKey + 1) << 32) | nCore;
}

bool readWholeFile(const std::string &strPath, std::string &strContents)
{
    std::FILE *pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile)
        return false;
    strContents.clear();
    char szChunk[4096];
    bool bOk = true;
    for (;;) {
        const std::size_t nRead = std::fread(szChunk, 1, sizeof(szChunk), pFile);
        strContents.append(szChunk, nRead);
        if (strContents.size() > MaxFileSize) {
            bOk = false;
            break;
        }
        if (nRead < sizeof(szChunk)) {
            bOk = !std::ferror(pFile);
            break;
        }
    }
    std::fclose(pFile);
    return bOk;
}

// ---- Windows ----

using namespace ZuWindowsRecords;

void appendMaskIds(uint64_t nMask, int nGroup, std::vector<int> &vecIds)
{
    for (int n = 0; n < ProcessorsPerGroup; ++n) {
        if (nMask & (uint64_t(1) << n))
            vecIds.push_back(nGroup * ProcessorsPerGroup + n);
    }
}

// The processors of a record's GROUP_AFFINITY array of nCount entries; the
// entries that the record's size does not hold are left out.
std::vector<int> groupAffinityIds(const unsigned char *pRecord, std::size_t nSize, std::size_t nCount,
                                  int nAffinityBytes)
{
    std::vector<int> vecIds;
    const std::size_t nMaskBytes = std::size_t(nAffinityBytes);
    const std::size_t nEntrySize = groupAffinitySize(nMaskBytes);
    for (std::size_t i = 0; i < nCount; ++i) {
        const std::size_t nAt = ArrayOffset + i * nEntrySize;
        if (nAt + nEntrySize > nSize)
            break;
        const int nGroup = int(readUnsigned(pRecord + nAt + nMaskBytes, 2));
        appendMaskIds(readUnsigned(pRecord + nAt, nMaskBytes), nGroup, vecIds);
    }
    return vecIds;
}

// One value a record gives a processor: kept while every record that
// names the processor gives the same.
struct Claim
{
    Claim() : nValue(-1), bSet(false), bConflict(false) {}

    void claim(long long nNew)
    {
        if (bSet && nValue != nNew)
            bConflict = true;
        nValue = nNew;
        bSet = true;
    }
    long long value() const { return bSet && !bConflict ? nValue : -1; }

    long long nValue;
    bool bSet;
    bool bConflict;
};

struct WindowsProcessor
{
    Claim core;
    Claim package;
    Claim node;
    Claim efficiencyClass;
};

} // namespace

Topology number(std::vector<Facts> vecFacts)
{
    std::stable_sort(vecFacts.begin(), vecFacts.end(),
                     [](const Facts &a, const Facts &b) { return a.id < b.id; });
    vecFacts.erase(std::unique(vecFacts.begin(), vecFacts.end(),
                               [](const Facts &a, const Facts &b) { return a.id == b.id; }),
                   vecFacts.end());

    // In id order, a key is first met at its lowest processor.
    std::map<long long, int> mapPackages;
    std::map<long long, int> mapCores;
    std::map<long long, int> mapCoreSizes;
    for (const Facts &f : vecFacts) {
        if (f.packageKey >= 0)
            mapPackages.insert(std::make_pair(f.packageKey, int(mapPackages.size())));
        if (f.coreKey >= 0) {
            mapCores.insert(std::make_pair(f.coreKey, int(mapCores.size())));
            ++mapCoreSizes[f.coreKey];
        }
    }

    // The capacities told, highest first: one group each, where there are
    // several and no kinds.
    std::set<int, std::greater<int>> setCapacities;
    bool bKinds = false;
    for (const Facts &f : vecFacts) {
        if (f.capacity > 0)
            setCapacities.insert(f.capacity);
        bKinds = bKinds || f.kind != UnknownKind;
    }
    std::map<int, int> mapCapacityGroups;
    if (setCapacities.size() > 1 && !bKinds) {
        for (int nCapacity : setCapacities)
            mapCapacityGroups.insert(std::make_pair(nCapacity, int(mapCapacityGroups.size())));
    }

    Topology topology;
    std::map<long long, int> mapThreadsSoFar;
    for (const Facts &f : vecFacts) {
        // A clock alone says nothing of where the processor sits.
        if (f.packageKey < 0 && f.coreKey < 0 && f.node < 0 && f.kind == UnknownKind && f.capacity <= 0)
            continue;
        Place place;
        place.id = f.id;
        place.package = f.packageKey >= 0 ? mapPackages[f.packageKey] : -1;
        place.core = f.coreKey >= 0 ? mapCores[f.coreKey] : -1;
        place.thread = f.coreKey >= 0 ? mapThreadsSoFar[f.coreKey]++ : -1;
        place.threadsInCore = f.coreKey >= 0 ? mapCoreSizes[f.coreKey] : 0;
        place.node = f.node >= 0 ? f.node : -1;
        place.kind = f.kind;
        place.capacity = f.capacity > 0 ? f.capacity : 0;
        place.maxFrequencyKHz = f.maxFrequencyKHz > 0 ? f.maxFrequencyKHz : 0;
        place.minFrequencyKHz = f.minFrequencyKHz > 0 ? f.minFrequencyKHz : 0;
        const auto itGroup = mapCapacityGroups.find(place.capacity);
        place.capacityGroup = itGroup != mapCapacityGroups.end() ? itGroup->second : -1;
        topology.push_back(place);
    }
    return topology;
}

Topology readLinux(const std::vector<int> &vecIds, const FileReader &reader)
{
    FactsById facts(vecIds);
    for (Facts &f : facts.facts())
        readCpu(reader, f);

    std::vector<bool> vecKindConflicts(facts.size(), false);
    readKinds(reader, "devices/cpu_core/cpus", PerformanceKind, facts, vecKindConflicts);
    readKinds(reader, "devices/cpu_atom/cpus", EfficiencyKind, facts, vecKindConflicts);
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (vecKindConflicts[i])
            facts.facts()[i].kind = UnknownKind;
    }

    readNodes(reader, facts);
    return number(facts.facts());
}

Topology readLinuxTree(const std::string &strRoot, const std::vector<int> &vecIds)
{
    const FileReader reader = [&strRoot](const std::string &strPath, std::string &strContents) {
        return readWholeFile(strRoot + "/" + strPath, strContents);
    };
    return readLinux(vecIds, reader);
}

Topology parseWindows(const unsigned char *pBuffer, std::size_t nLength, int nAffinityBytes)
{
    if (!pBuffer || (nAffinityBytes != 4 && nAffinityBytes != 8))
        return Topology();

    std::map<int, WindowsProcessor> mapProcessors;
    std::set<int> activeIds;
    bool bGroupsKnown = false;
    RecordReader reader(pBuffer, nLength);
    Record record;
    while (reader.next(record)) {
        const unsigned char *pRecord = record.pBytes;
        const std::size_t nSize = record.nSize;
        const uint32_t nRelationship = record.nRelationship;
        if (nSize < std::size_t(ArrayOffset))
            continue;

        const std::size_t nGroupCount = std::size_t(readUnsigned(pRecord + GroupCountOffset, 2));
        switch (nRelationship) {
        case RelationProcessorCore:
        case RelationProcessorPackage: {
            // A core lies in one group; a package may span several.
            const std::vector<int> vecIds = groupAffinityIds(pRecord, nSize, nGroupCount, nAffinityBytes);
            if (vecIds.empty())
                break;
            const int nLowest = vecIds.front();
            for (int nId : vecIds) {
                WindowsProcessor &processor = mapProcessors[nId];
                if (nRelationship == RelationProcessorCore) {
                    processor.core.claim(nLowest);
                    processor.efficiencyClass.claim(pRecord[EfficiencyClassOffset]);
                } else {
                    processor.package.claim(nLowest);
                }
            }
            break;
        }
        case RelationNumaNode:
        case RelationNumaNodeEx: {
            const long long nNode = static_cast<long long>(readUnsigned(pRecord + NodeNumberOffset, 4));
            const std::vector<int> vecIds = groupAffinityIds(pRecord, nSize, std::max<std::size_t>(nGroupCount, 1),
                                                             nAffinityBytes);
            for (int nId : vecIds)
                mapProcessors[nId].node.claim(nNode);
            break;
        }
        case RelationGroup: {
            const std::size_t nActiveGroups = std::size_t(readUnsigned(pRecord + ActiveGroupCountOffset, 2));
            const std::size_t nInfoSize = groupInfoSize(std::size_t(nAffinityBytes));
            std::vector<int> vecIds;
            for (std::size_t g = 0; g < nActiveGroups; ++g) {
                const std::size_t nInfo = ArrayOffset + g * nInfoSize;
                if (nInfo + nInfoSize > nSize)
                    break;
                appendMaskIds(readUnsigned(pRecord + nInfo + ActiveProcessorMaskOffset, std::size_t(nAffinityBytes)),
                              int(g), vecIds);
            }
            bGroupsKnown = true;
            activeIds.insert(vecIds.begin(), vecIds.end());
            break;
        }
        default:
            break;
        }
    }

    long long nLowestClass = -1;
    long long nHighestClass = -1;
    for (const auto &entry : mapProcessors) {
        const long long nClass = entry.second.efficiencyClass.value();
        if (nClass < 0)
            continue;
        nLowestClass = nLowestClass < 0 ? nClass : std::min(nLowestClass, nClass);
        nHighestClass = std::max(nHighestClass, nClass);
    }

    std::vector<Facts> vecFacts;
    for (const auto &entry : mapProcessors) {
        // Where the groups are told, what lies outside their active
        // processors is no processor of this machine.
        if (bGroupsKnown && !activeIds.count(entry.first))
            continue;
        const WindowsProcessor &processor = entry.second;
        Facts f(entry.first);
        f.coreKey = processor.core.value();
        f.packageKey = processor.package.value();
        f.node = int(processor.node.value());
        const long long nClass = processor.efficiencyClass.value();
        if (nClass >= 0 && nLowestClass != nHighestClass)
            f.kind = nClass == nHighestClass ? PerformanceKind : EfficiencyKind;
        vecFacts.push_back(f);
    }
    return number(vecFacts);
}

Topology keepGroupAsFirst(const Topology &topology, int nGroup)
{
    Topology kept;
    for (const Place &place : topology) {
        if (place.id / ProcessorsPerGroup != nGroup)
            continue;
        Place renamed = place;
        renamed.id -= nGroup * ProcessorsPerGroup;
        kept.push_back(renamed);
    }
    return kept;
}

} // namespace ZuTopology
