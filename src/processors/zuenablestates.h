#ifndef ZUENABLESTATES_H
#define ZUENABLESTATES_H

// The enable state of every processor and the rules that change it: which
// processors the host may use, which meters offer their enable/disable
// button, the affinity mask and the count that the panel stores in the
// host's preferences. Plain C++ without Qt, so that the rules can be
// tested on their own; the panel keeps one of these and shows it on its
// meters.
//
// A state is an int, 1 for enabled and 0 for disabled. The meters only
// ever send 0 or 1, but the host may hand the panel's slot any value, and
// it is kept as it stands. Such a value counts in three different ways,
// each in one place below:
//  - in the mask and the meter's look, every state but 0 is enabled
//    (isEnabled(), mask());
//  - in the count, only a state of exactly 1 is enabled (enabledCount());
//  - for the buttons, the states are added up, and a sum of 1 means that
//    one processor is left, whose meter then offers no button
//    (offersButton()).
// With states of 0 and 1 only, all three agree: a processor is enabled or
// not, and the only enabled processor cannot be switched off.
//
// The buttons follow from the states alone, after the user's toggles and
// the host's calls alike, so no earlier call can leave a meter without a
// button that it should offer.
//
// A processor is also available or not: one that is offline, or that the
// process may not run on, is unavailable. An unavailable processor is
// enabled nowhere (not in the mask, not in the count, isEnabled() false),
// offers no button, and is left out when the rules look for the one
// processor left enabled. Its state is kept all the same, as the state it
// returns to once it is available again: the host's calls still set it, so
// that a host which enables an unavailable processor sees it disabled now
// and enabled when it comes back. Every processor is available until
// setAvailability() says otherwise.

#include <cstdint>
#include <vector>

class ZuEnableStates
{
public:
    // What setEnableNumber() made of its request.
    enum NumberResult {
        NumberSet,
        // Fewer than two processors: there is nothing to choose.
        TooFewProcessors,
        // The number is below -1 or above the processor count.
        NumberOutOfRange
    };

    // nProcessors processors (none when not positive), every one enabled.
    explicit ZuEnableStates(int nProcessors);

    int processorCount() const { return int(m_vecState.size()); }

    // Processor nIndex's state as stored (for an unavailable processor, the
    // state it returns to); 0 for an index outside.
    int state(int nIndex) const;
    // The processor can be used: online, and this process may run on it.
    // False for an index outside.
    bool isAvailable(int nIndex) const;
    // The processor has its bit in the mask and the meter shows it enabled:
    // it is available and its state is not 0.
    bool isEnabled(int nIndex) const;
    // The processor's meter offers its enable/disable button. A lone
    // processor never does, nor does an unavailable one; otherwise every
    // meter does but that of the one available processor left enabled (see
    // the class comment for host-given states).
    bool offersButton(int nIndex) const;
    // The number of enabled processors for the host's preference store: the
    // available processors whose state is exactly 1. A lone processor has
    // nothing to choose and gives 0.
    int enabledCount() const;
    // The affinity mask: processor i's bit (maskBit()) set for every enabled
    // processor.
    uint32_t mask() const;

    // Processor i's bit of the affinity mask: bit i, wrapping round after 32
    // processors, so that processor 32 shares bit 0 with processor 0.
    static uint32_t maskBit(int nIndex);

    // Stores nState, whatever its value, as processor nIndex's state: a
    // toggle by the user or a direct call by the host. Returns false, and
    // changes nothing, for an index outside the processors.
    bool setState(int nIndex, int nState);
    // The host's choice by number: -1 and the processor count enable every
    // processor; 0 and 1 the first available processor alone, k below the
    // processor count the first k available processors (processors 0 to
    // k - 1 when all are available); the others, unavailable ones among
    // them, are disabled. Anything else changes nothing.
    NumberResult setEnableNumber(int nNumber);
    // The host's choice by mask: the processors whose bit is set are
    // enabled, the others disabled. Bits of no processor are ignored.
    void setAffinity(uint32_t nMask);
    // The host's choice processor by processor: processor i is enabled
    // where vecEnabled[i] is true, disabled elsewhere and past its end.
    void setEnabledWhere(const std::vector<bool> &vecEnabled);

    // Which processors are available: processor i where vecAvailable[i] is
    // true; processors past its end stay available. The states are kept.
    // Returns whether any processor's availability changed.
    bool setAvailability(const std::vector<bool> &vecAvailable);

private:
    // Every processor enabled where isChosen(i) holds, disabled elsewhere.
    template <typename Choice>
    void enableWhere(Choice isChosen);
    // Works out which processor's meter offers no button, after a change.
    void updateButtons();

    std::vector<int> m_vecState;
    // One entry per processor, true while it is available.
    std::vector<bool> m_vecAvailable;
    // The available processor whose meter offers no button, or -1 when
    // every available one offers one.
    int m_nWithoutButton;
};

#endif // ZUENABLESTATES_H
