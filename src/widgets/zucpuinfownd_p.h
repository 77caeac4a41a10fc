#ifndef ZUCPUINFOWND_P_H
#define ZUCPUINFOWND_P_H

// Not installed: a new feature's state goes here, so that the panel's size
// stays as it is from release to release.

#include "zucpuinfownd.h"
#include "zuenableonlymenu.h"
#include "zuprocessorselection_p.h"
#include "zuprocessortopology.h"

#include <memory>

class ZuMeterFlowLayout;

/// The panel's state beyond the members its header names: the view's side
/// of the selection it shows (which holds the choice itself), its layout
/// and its menu.
class Q_DECL_HIDDEN ZuCpuInfoWnd::Private
{
public:
    /// Which parts of the meters showStates() renews.
    enum MeterParts { ButtonsOnly, LooksAndButtons };

    /// Makes the meters, the selection they show, the layout and the menu.
    explicit Private(ZuCpuInfoWnd *pPanel);

    /// The selection's own side: its states, availability and exact choice.
    ZuProcessorSelection::Private &choice() const { return *ZuProcessorSelection::Private::get(pSelection); }

    /// Shows the states on the meters: which of them offer their button
    /// and, for LooksAndButtons, which show the enabled look. A toggle
    /// leaves the looks alone: the clicked meter has switched its own.
    void showStates(MeterParts parts);
    /// Shows the availability on the meters: a meter whose processor came
    /// or went takes its new look, every meter its button.
    void showAvailability();
    /// What follows every change by the user, a toggle or a menu choice:
    /// the meters show the states (\a parts of them), the signals go out,
    /// the preference is written.
    void finishUserChange(MeterParts parts);
    /// Lays the meters out anew: the single row or the wrapped rows.
    void arrangeMeters();

    ZuCpuInfoWnd *const q;
    ZuProcessorTopology topology;
    /// A child of the panel.
    ZuProcessorSelection *pSelection = nullptr;
    /// The panel's layout, made at construction and kept.
    ZuMeterFlowLayout *pLayout = nullptr;
    std::unique_ptr<ZuEnableOnlyMenu> pMenu;
    bool bTopologyOrder = false;
    int nMinMeterWidth = 0;
};

#endif // ZUCPUINFOWND_P_H
