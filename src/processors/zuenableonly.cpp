#include "zuenableonly.h"

#include "zuenablestates.h"

#include <algorithm>
#include <set>

namespace {

bool flagAt(const std::vector<bool> &vec, int i)
{
    return i >= 0 && std::size_t(i) < vec.size() && vec[std::size_t(i)];
}

int nodeAt(const ZuEnableOnlyFacts &facts, int i)
{
    return i >= 0 && std::size_t(i) < facts.vecNode.size() ? facts.vecNode[std::size_t(i)] : -1;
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
    bool bKinds = false;
    for (int i = 0; i < n; ++i) {
        nSameCore += flagAt(facts.vecSameCore, i) ? 1 : 0;
        if (nodeAt(facts, i) >= 0)
            setNodes.insert(nodeAt(facts, i));
        bKinds = bKinds || flagAt(facts.vecPerformance, i);
    }
    const int nNode = nodeAt(facts, nIndex);

    std::vector<bool> vecNow(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        vecNow[std::size_t(i)] = states.isEnabled(i);

    struct Candidate { ZuEnableOnly what; bool bMeaningful; };
    const Candidate candidates[] = {
        { ZuEnableOnly::ThisProcessor, true },
        { ZuEnableOnly::ThisCore, nSameCore > 1 },
        { ZuEnableOnly::ThisNode, setNodes.size() > 1 },
        { ZuEnableOnly::PerformanceCores, bKinds },
        { ZuEnableOnly::AllAvailable, true },
    };
    for (const Candidate &candidate : candidates) {
        if (!candidate.bMeaningful)
            continue;
        ZuEnableOnlyEntry entry = { candidate.what, false, std::vector<bool>(std::size_t(n)) };
        for (int i = 0; i < n; ++i) {
            bool bNamed = false;
            switch (candidate.what) {
            case ZuEnableOnly::ThisProcessor: bNamed = i == nIndex; break;
            case ZuEnableOnly::ThisCore: bNamed = flagAt(facts.vecSameCore, i); break;
            case ZuEnableOnly::ThisNode: bNamed = nNode >= 0 && nodeAt(facts, i) == nNode; break;
            case ZuEnableOnly::PerformanceCores: bNamed = flagAt(facts.vecPerformance, i); break;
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
