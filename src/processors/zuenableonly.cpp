#include "zuenableonly.h"

#include "zuenablestates.h"

#include <algorithm>
#include <set>

namespace {

bool flagAt(const std::vector<bool> &vec, int i)
{
    return i >= 0 && std::size_t(i) < vec.size() && vec[std::size_t(i)];
}

int valueAt(const std::vector<int> &vec, int i)
{
    return i >= 0 && std::size_t(i) < vec.size() ? vec[std::size_t(i)] : -1;
}

int nodeAt(const ZuEnableOnlyFacts &facts, int i)
{
    return valueAt(facts.vecNode, i);
}

} // namespace

std::vector<ZuEnableOnlyEntry> zuEnableOnlyEntries(const ZuEnableStates &states, int nIndex,
                                                   const ZuEnableOnlyFacts &facts)
{
    const int n = states.processorCount();
    std::vector<ZuEnableOnlyEntry> vecEntries;
    if (nIndex < 0 || nIndex >= n)
        return vecEntries;

    int nSameCore = 0;
    std::set<int> setNodes;
    std::set<int> setCapacityGroups;
    bool bKinds = false;
    for (int i = 0; i < n; ++i) {
        nSameCore += flagAt(facts.vecSameCore, i) ? 1 : 0;
        if (nodeAt(facts, i) >= 0)
            setNodes.insert(nodeAt(facts, i));
        if (valueAt(facts.vecCapacityGroup, i) >= 0)
            setCapacityGroups.insert(valueAt(facts.vecCapacityGroup, i));
        bKinds = bKinds || flagAt(facts.vecPerformance, i);
    }
    const int nNode = nodeAt(facts, nIndex);

    std::vector<bool> vecNow(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        vecNow[std::size_t(i)] = states.isEnabled(i);

    struct Candidate { ZuEnableOnly what; bool bMeaningful; int nGroup; };
    std::vector<Candidate> candidates = {
        { ZuEnableOnly::ThisProcessor, true, -1 },
        { ZuEnableOnly::ThisCore, nSameCore > 1, -1 },
        { ZuEnableOnly::ThisNode, setNodes.size() > 1, -1 },
        { ZuEnableOnly::PerformanceCores, bKinds, -1 },
    };
    // Groups in rank order; a single group is no choice.
    if (setCapacityGroups.size() > 1) {
        for (int nGroup : setCapacityGroups)
            candidates.push_back({ ZuEnableOnly::CapacityGroup, true, nGroup });
    }
    candidates.push_back({ ZuEnableOnly::AllAvailable, true, -1 });
    for (const Candidate &candidate : candidates) {
        if (!candidate.bMeaningful)
            continue;
        ZuEnableOnlyEntry entry = { candidate.what, candidate.nGroup, false, std::vector<bool>(std::size_t(n)) };
        for (int i = 0; i < n; ++i) {
            bool bNamed = false;
            switch (candidate.what) {
            case ZuEnableOnly::ThisProcessor: bNamed = i == nIndex; break;
            case ZuEnableOnly::ThisCore: bNamed = flagAt(facts.vecSameCore, i); break;
            case ZuEnableOnly::ThisNode: bNamed = nNode >= 0 && nodeAt(facts, i) == nNode; break;
            case ZuEnableOnly::PerformanceCores: bNamed = flagAt(facts.vecPerformance, i); break;
            case ZuEnableOnly::CapacityGroup:
                bNamed = valueAt(facts.vecCapacityGroup, i) == candidate.nGroup;
                break;
            case ZuEnableOnly::AllAvailable: bNamed = true; break;
            }
            entry.vecStates[std::size_t(i)] = bNamed && states.isAvailable(i);
        }
        if (std::find(entry.vecStates.begin(), entry.vecStates.end(), true) == entry.vecStates.end())
            continue;
        entry.bEnabled = entry.vecStates != vecNow;
        vecEntries.push_back(entry);
    }
    return vecEntries;
}
