#ifndef ZUCAPACITYNAMES_H
#define ZUCAPACITYNAMES_H

// What the capacity groups of a big.LITTLE machine are called, by their
// rank (0 the group of the highest capacity) and their number. The names
// follow the usual way of speaking of such machines:
//     2 groups:  big, LITTLE
//     3 groups:  prime, big, LITTLE
//     4 groups:  prime, big, mid, LITTLE
//     5 or more: tier 1, tier 2, ... (no machine known to the naming has
//                as many; a name of its own for each would be made up)
// The texts themselves (the place part, the menu entry) are made where
// they are shown, each a whole text for the translators.

enum class ZuCapacityName {
    None,     // no such group
    Prime,
    Big,
    Mid,
    Little,
    Numbered  // "tier n", n the rank + 1
};

inline ZuCapacityName zuCapacityName(int nGroup, int nGroups)
{
    if (nGroup < 0 || nGroup >= nGroups || nGroups < 2)
        return ZuCapacityName::None;
    if (nGroups > 4)
        return ZuCapacityName::Numbered;
    if (nGroup == nGroups - 1)
        return ZuCapacityName::Little;
    if (nGroups == 2)
        return ZuCapacityName::Big;
    static const ZuCapacityName s_aNames[] = { ZuCapacityName::Prime, ZuCapacityName::Big, ZuCapacityName::Mid };
    return s_aNames[nGroup];
}

#endif // ZUCAPACITYNAMES_H
