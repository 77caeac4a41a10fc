#ifndef ZUPROCESSORSELECTION_P_H
#define ZUPROCESSORSELECTION_P_H

// The library's own side of ZuProcessorSelection: the enable states and
// the availability of the sampler's processors, the map from a processor's
// index to its id, the exact choice kept in the host's store, and how a
// view (the panel) shows them and tells the selection when to signal. Not
// installed.

#include "zuprocessorselection.h"
#include "zuenablestates.h"
#include "zuprocessoravailability.h"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <cstdint>
#include <functional>

class Q_DECL_HIDDEN ZuProcessorSelection::Private
{
public:
    /// What a write of the selection's own (not one of the view's) changed.
    enum Change {
        StatesSet,       ///< the host set the states: the view shows their looks and buttons
        AvailabilityRead ///< the availability changed: the view shows it
    };

    /// The selection's private object; the view works through it.
    static Private *get(ZuProcessorSelection *pSelection) { return pSelection->d; }
    static const Private *get(const ZuProcessorSelection *pSelection) { return pSelection->d; }

    Private();

    /// Processor \a nIndex's id (CZuCpuInfoEx::GetProcessorId()).
    int idOf(int nIndex) const { return vecIds.at(nIndex); }
    int count() const { return vecIds.size(); }

    /// Enables exactly the processors whose ids are in \a enabled; no signal.
    void setEnabledIds(const ZuProcessorSet &enabled);
    /// Enables exactly the processors whose bit is set in \a nMask; no signal.
    void setAffinity(uint32_t nMask) { states.setAffinity(nMask); }

    /// Reads the availability and brings the states in line with it;
    /// returns whether any processor's availability changed. No signal:
    /// the caller shows the change, then reportAvailability().
    bool readAvailability();
    /// The signals of an availability change: availableProcessorsChanged(),
    /// then enabledSetChanged() if the enabled set changed. A receiver may
    /// delete the selection.
    void reportAvailability();
    /// After a change of the states by the host: the view shows it, then
    /// enabledSetChanged() if the enabled set changed.
    void finishHostChange();
    /// After a change by the user, once the view shows it:
    /// enabledProcessorsChanged(), then enabledSetChanged() if the set
    /// changed. Returns false when a receiver deleted the selection.
    bool reportUserChange();
    /// Emits enabledSetChanged() when the enabled set differs from the one
    /// it last reported (at first, the one at construction). The one place
    /// that signal comes from, so that a change is reported once, however
    /// many paths lead to it, and a slot that changes the set again in turn
    /// is reported in its own right and not a second time here.
    void settleEnabledSet();

    /// The view's processors go away before the selection does (a panel's
    /// members go before its children): from now on the selection has no
    /// processor, its sets are empty, and it signals nothing more.
    void withdrawProcessors();

    /// Turns the exact choice on under \a strKey (off for an empty key) and
    /// restores it from \a stored, the value under that key in the host's
    /// store (invalid when there is none); where it cannot, the states stay
    /// and strExactChoiceProblem says why.
    void restoreExactChoice(const QString &strKey, const QVariant &stored);
    /// After a change by the user: the exact choice, kept for the
    /// processors not available now, as the value to store under
    /// strExactChoiceKey.
    QVariant exactChoiceToStore();

    ZuProcessorSelection *q = nullptr;
    /// Entry i: the id of processor i.
    QVector<int> vecIds;
    ZuEnableStates states;
    ZuProcessorAvailability availability;
    /// The enabled set as enabledSetChanged() last reported it.
    ZuProcessorSet reportedEnabled;
    /// The view's part in the selection's own writes: it shows the change
    /// before any signal goes out. Empty without a view.
    std::function<void(Change)> showChange;

    /// The key of the exact choice in the host's store; empty while off.
    QString strExactChoiceKey;
    /// The user's choice for every processor, available or not, while the
    /// exact choice is kept.
    ZuProcessorSet exactChoice;
    /// Why the last restore left the states as they were; empty otherwise.
    QString strExactChoiceProblem;
};

#endif // ZUPROCESSORSELECTION_P_H
