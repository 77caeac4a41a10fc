#ifndef ZUSTOREDCHOICE_H
#define ZUSTOREDCHOICE_H

// Internal to the processors layer.

#include "zuprocessorset.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

/// The exact choice of processors kept in the host's preference store as a
/// list text beside the count of enabled processors: what to store, what to
/// restore from a stored value and what to log about it. The selection
/// (ZuProcessorSelection) keeps the choice with it while the host has
/// switched it on (ZuCpuInfoWnd::setExactChoiceKey()).
///
/// The choice is the user's for every processor the machine has, also for
/// those not available while the panel runs: a processor the panel cannot
/// offer keeps the state the user last gave it, so that a run under a
/// narrower affinity (`taskset -c 0-3`) does not turn off, at the next
/// start, processors the user never disabled.
class ZuStoredChoice
{
public:
    /// What restore() made of a stored value.
    enum Outcome {
        NothingStored,  ///< no value: the count holds, nothing to log
        Restored,       ///< every processor of the value is available
        RestoredInPart, ///< some are not: they stay chosen, the rest is enabled
        Unreadable,     ///< not a list text: the count holds
        EmptyList,      ///< a list of no processor: the count holds
        NoneAvailable   ///< no processor of the list is available: the count holds
    };

    struct Restore
    {
        Outcome outcome;
        /// The enabled set to apply (empty when the count holds).
        ZuProcessorSet enabled;
        /// The user's choice as stored (empty when the value gave none).
        ZuProcessorSet choice;
        /// Why the value was not used in full; empty when it was, or when
        /// nothing was stored. The stored text stands in it as messages
        /// quote outside input (ZuMessage::quoted): cut short, and with no
        /// character that could act on a terminal or break the log's line.
        QString strLog;
    };

    /// The value to store for the user's choice: its list text ("0-1,3-14").
    static QVariant storedValue(const ZuProcessorSet &choice);

    /// Reads \a stored (a list text, or the list of strings a
    /// hand-written value without quotes reads back as) against the
    /// processors \a available now.
    static Restore restore(const QVariant &stored, const ZuProcessorSet &available);

    /// The user's choice after the panel's enabled set became enabled while
    /// available were the processors it can offer: the available processors
    /// follow the enabled set, the others keep their state in \a choice.
    static ZuProcessorSet merged(const ZuProcessorSet &choice, const ZuProcessorSet &enabled,
                                 const ZuProcessorSet &available);
};

#endif // ZUSTOREDCHOICE_H
