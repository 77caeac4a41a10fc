#ifndef ZUCPUINFOWND_P_H
#define ZUCPUINFOWND_P_H

// Not installed: a new feature's state goes here, so that the panel's size
// stays as it is from release to release.

#include "zucpuinfownd.h"
#include "zuenableonlymenu.h"
#include "zumeterstateview.h"
#include "zuprocessorselection_p.h"
#include "zuprocessortopology.h"

#include <memory>

class ZuMeterFlowLayout;

/// The panel's state beyond the members its header names: the selection
/// it shows (which holds the choice itself), the meters' view of it, its
/// layout and its menu.
class Q_DECL_HIDDEN ZuCpuInfoWnd::Private
{
public:
    /// Makes the meters, the selection they show, the layout and the menu.
    explicit Private(ZuCpuInfoWnd *pPanel);

    /// The selection's own side: its states, availability and exact choice.
    ZuProcessorSelection::Private &choice() const { return *ZuProcessorSelection::Private::get(pSelection); }

    /// Lays the meters out anew: the single row or the wrapped rows.
    void arrangeMeters();

    ZuCpuInfoWnd *const q;
    ZuProcessorTopology topology;
    /// A child of the panel.
    ZuProcessorSelection *pSelection = nullptr;
    /// The meters' view of the selection, made with it.
    std::unique_ptr<ZuMeterStateView> pView;
    /// The panel's layout, made at construction and kept.
    ZuMeterFlowLayout *pLayout = nullptr;
    std::unique_ptr<ZuEnableOnlyMenu> pMenu;
    bool bTopologyOrder = false;
    int nMinMeterWidth = 0;
};

#endif // ZUCPUINFOWND_P_H
