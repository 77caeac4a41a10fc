#ifndef ZUENABLEONLY_H
#define ZUENABLEONLY_H

// What a meter's "enable only" menu offers: which entries it shows, which
// of them would change anything, and the states each would give. Plain C++
// without Qt, beside the enable rules it works on; the panel builds the
// menu from the answer and applies the states of the entry chosen.

#include <vector>

class ZuEnableStates;

// The entries, in the menu's order.
enum class ZuEnableOnly {
    ThisProcessor,    // the meter's processor alone
    ThisCore,         // the processors of its core
    ThisNode,         // the processors of its memory node
    PerformanceCores, // the processors of the performance cores
    CapacityGroup,    // the processors of one capacity group (big.LITTLE),
                      // one entry per group, highest capacity first
    AllAvailable      // every processor
};

// What the topology tells of the processors, one entry per processor
// index, as the panel's meters are indexed.
struct ZuEnableOnlyFacts {
    // The processor shares the meter's core (the meter's own included).
    std::vector<bool> vecSameCore;
    // The processor's memory node; -1 where not known.
    std::vector<int> vecNode;
    // The processor is on a performance core (all false where the kinds
    // are not known).
    std::vector<bool> vecPerformance;
    // The processor's capacity group, 0 the highest; -1 where not in one.
    std::vector<int> vecCapacityGroup;
};

struct ZuEnableOnlyEntry {
    ZuEnableOnly what;
    // The group of a CapacityGroup entry; -1 for the others.
    int nGroup;
    // The entry would change the states (shown disabled otherwise).
    bool bEnabled;
    // The states it gives: exactly the available processors it names.
    std::vector<bool> vecStates;
};

// The entries of meter nIndex's menu. An entry shows when it means
// something here (a core of more than one processor, more than one node,
// known kinds, more than one capacity group) and names at least one available processor, so that at
// least one processor stays enabled; it is enabled when its states differ
// from the present ones. Facts shorter than the states count as false
// (unknown for the nodes).
std::vector<ZuEnableOnlyEntry> zuEnableOnlyEntries(const ZuEnableStates &states, int nIndex,
                                                   const ZuEnableOnlyFacts &facts);

#endif // ZUENABLEONLY_H
