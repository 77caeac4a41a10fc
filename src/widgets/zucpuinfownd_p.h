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

class CZuCpuBreakdown;
class CZuOwnShare;
class QLabel;
class ZuCpuQuota;
class ZuCpuQuotaWatch;
class ZuMeterFlowLayout;

/// The panel's state beyond the members its header names: the selection
/// it shows (which holds the choice itself), the meters' view of it, its
/// layout and its menu.
class Q_DECL_HIDDEN ZuCpuInfoWnd::Private
{
public:
    /// Makes the meters, the selection they show, the layout and the menu.
    explicit Private(ZuCpuInfoWnd *pPanel);
    ~Private();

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

    // The options beyond the load (zucpuinfownd_insight.cpp).

    /// Hands the meters the values of the options switched on; reads
    /// nothing for the others.
    void showInsight();
    /// Reads the clocks and hands them to the meters.
    void showClocks();
    /// Shows the quota on its line.
    void showQuota(const ZuCpuQuota &quota);
    /// Places the quota line below the meters, and keeps the meters above it.
    void placeQuotaLine();

    /// Made while their option is on, and only then.
    std::unique_ptr<CZuCpuBreakdown> pBreakdown;
    std::unique_ptr<CZuOwnShare> pOwnShare;
    bool bClock = false;
    /// Children of the panel while the quota is shown; null otherwise.
    ZuCpuQuotaWatch *pQuotaWatch = nullptr;
    QLabel *pQuotaLine = nullptr;
};

#endif // ZUCPUINFOWND_P_H
