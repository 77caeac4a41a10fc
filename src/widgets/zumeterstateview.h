#ifndef ZUMETERSTATEVIEW_H
#define ZUMETERSTATEVIEW_H

// Internal to the widgets layer.

#include "zuprocessorselection_p.h"

#include <QtCore/QList>

class ZuCpuInfoWidget;
class ZuCpuInfoWnd;
class ZuPref;

/// The panel's meters as the view of its selection: they show the
/// selection's enable states and availability, and a change the user makes
/// on them ends here, with the panel's signal, the selection's signals and
/// the writes to the host's preference store.
class ZuMeterStateView
{
public:
    /// Which parts of the meters showStates() renews.
    enum Parts { ButtonsOnly, LooksAndButtons };

    /// The view of \a pPanel's meters \a lstMeters (the panel's own list)
    /// over \a pSelection, a child of the panel; all of them live as long
    /// as the panel. The meters show the availability at once, and every
    /// change made through the selection as it is made.
    ZuMeterStateView(ZuCpuInfoWnd *pPanel, const QList<ZuCpuInfoWidget *> &lstMeters,
                     ZuProcessorSelection *pSelection);

    /// The host's store, looked up anew each time: the host may replace it.
    static ZuPref *hostPref();

    /// Shows the states on the meters: which of them offer their button
    /// and, for LooksAndButtons, which show the enabled look. A toggle
    /// leaves the looks alone: the clicked meter has switched its own.
    void showStates(Parts parts) const;
    /// Shows the availability on the meters: a meter whose processor came
    /// or went takes its new look, every meter its button.
    void showAvailability() const;
    /// What follows every change by the user, a toggle or a menu choice:
    /// the meters show the states (\a parts of them), the signals go out,
    /// the preference is written.
    void finishUserChange(Parts parts) const;

private:
    ZuProcessorSelection::Private &choice() const { return *ZuProcessorSelection::Private::get(m_pSelection); }

    ZuCpuInfoWnd *const m_pPanel;
    const QList<ZuCpuInfoWidget *> &m_lstMeters;
    ZuProcessorSelection *const m_pSelection;
};

#endif // ZUMETERSTATEVIEW_H
