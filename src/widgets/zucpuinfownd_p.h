#ifndef ZUCPUINFOWND_P_H
#define ZUCPUINFOWND_P_H

// The panel's state beyond the members its header names, and the helpers
// that work on it. Not installed: a new feature's state goes here, so
// that the panel's size stays as it is from release to release.

#include "zucpuinfownd.h"
#include "zuprocessortopology.h"
#include "zuenableonly.h"

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <memory>
#include <vector>

class ZuProcessorAvailability;
class ZuPref;

class Q_DECL_HIDDEN ZuCpuInfoWnd::Private
{
public:
    // Which parts of the meters showStates() renews.
    enum MeterParts { ButtonsOnly, LooksAndButtons };

    explicit Private(ZuCpuInfoWnd *pPanel);
    ~Private();

    // Shows the states on the meters: which of them offer their button
    // and, for LooksAndButtons, which show the enabled look. A toggle
    // leaves the looks alone: the clicked meter has switched its own.
    void showStates(MeterParts parts);
    // Lays the meters out anew: the single row or the wrapped rows.
    void arrangeMeters();
    // Gives the single row's meters their width at a panel width.
    void fitRowWidths(int nPanelWidth);
    // Brings the states and the meters in line with pAvailability.
    void followAvailability();
    // What follows every change of the states by the host's calls: the
    // meters show them, the selection reports the enabled set if it
    // changed; no other signal, no preference write.
    void finishHostChange();
    // What follows every change by the user, a toggle or a menu choice:
    // the meters show the states (parts of them), the signals go out, the
    // preference is written.
    void finishUserChange(MeterParts parts);
    // Opens the "enable only" menu of meter nIndex at globalPos: the
    // processors of its core, its node, ... (setGroupSelectionEnabled()).
    void openEnableOnlyMenu(int nIndex, const QPoint &globalPos);
    // The entry what of meter nIndex's menu, chosen by the user: its
    // states, worked out anew, as a change by the user; nothing happens
    // when the entry is gone or would change nothing.
    void enableOnlyByUser(int nIndex, ZuEnableOnly what);
    // What the topology tells of the processors, for meter nIndex's menu.
    ZuEnableOnlyFacts enableOnlyFacts(int nIndex) const;
    // Restores the exact choice stored under strExactChoiceKey in the
    // host's store (setExactChoiceKey()); where it cannot, the states stay
    // and strExactChoiceProblem says why.
    void restoreExactChoice();
    // The user's choice from the states: every processor whose state is
    // not 0, also those not available now.
    ZuProcessorSet choiceOfStates() const;
    // After a change by the user: the exact choice, kept for the
    // processors not available now, stored under strExactChoiceKey.
    void storeExactChoice(ZuPref *pPref);

    ZuCpuInfoWnd *const q;
    ZuProcessorTopology topology;
    std::unique_ptr<ZuProcessorAvailability> pAvailability;
    // A child of the panel.
    ZuProcessorSelection *pSelection = nullptr;
    // Entry i: the id of meter i's processor.
    QVector<int> vecProcessorIds;
    bool bEnableOnlyMenu = false;
    bool bTopologyOrder = false;
    int nMinMeterWidth = 0;
    // The key of the exact choice in the host's store; empty while off.
    QString strExactChoiceKey;
    // The user's choice for every processor, available or not, while the
    // exact choice is kept.
    ZuProcessorSet exactChoice;
    // Why the last restore left the states as they were; empty otherwise.
    QString strExactChoiceProblem;
};

#endif // ZUCPUINFOWND_P_H
