#ifndef ZUENABLEONLYMENU_H
#define ZUENABLEONLYMENU_H

// Internal to the widgets layer.

#include "zuenableonly.h"
#include "zuprocessorselection_p.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <vector>

class QEvent;
class QObject;
class QPoint;
class QWidget;
class ZuCpuInfoWidget;
class ZuProcessorTopology;

/// The panel's "enable only" menu of a meter (ZuCpuInfoWnd::
/// setGroupSelectionEnabled()): the context menu requests it takes from
/// the meters while it is on, and the menu of the processors of the
/// meter's core, its node, ... that it opens for them. What the menu
/// offers comes from zuEnableOnlyEntries(); the states of the entry chosen
/// go to the panel, which applies them as a change by the user.
class ZuEnableOnlyMenu
{
public:
    /// Applies the states of a chosen entry.
    using Apply = std::function<void(const std::vector<bool> &vecStates)>;

    /// The menu of \a pPanel's meters \a lstMeters (the panel's own list,
    /// read at each request), over the states of \a selection and
    /// \a topology, all of which live as long as the panel; \a apply
    /// applies a choice.
    ZuEnableOnlyMenu(QWidget *pPanel, const QList<ZuCpuInfoWidget *> &lstMeters,
                     const ZuProcessorSelection::Private &selection, const ZuProcessorTopology &topology,
                     const Apply &apply);

    /// Switches the menu on or off: the panel filters its meters' events
    /// while it is on.
    void setOn(bool bOn);
    bool isOn() const { return m_bOn; }

    /// The panel's event filter on \a pWatched, one of its meters: true
    /// when \a e, a context menu request, was taken, its menu opened.
    /// Anything else goes on as it would without the menu.
    bool filter(QObject *pWatched, QEvent *e);

private:
    /// Opens meter \a nIndex's menu at \a globalPos.
    void open(int nIndex, const QPoint &globalPos);
    /// The entry \a what (of capacity group \a nGroup, -1 for the entries
    /// of no group) of meter \a nIndex's menu, chosen by the user: its
    /// states, worked out anew, are applied; nothing happens when the
    /// entry is gone or would change nothing.
    void choose(int nIndex, ZuEnableOnly what, int nGroup);
    /// The text of capacity group \a nGroup's entry.
    QString capacityGroupEntryText(int nGroup) const;
    /// What the topology tells of the processors, for meter \a nIndex's menu.
    ZuEnableOnlyFacts facts(int nIndex) const;

    QWidget *const m_pPanel;
    const QList<ZuCpuInfoWidget *> &m_lstMeters;
    const ZuProcessorSelection::Private &m_selection;
    const ZuProcessorTopology &m_topology;
    const Apply m_apply;
    bool m_bOn = false;
};

#endif // ZUENABLEONLYMENU_H
