#include "zumeterstateview.h"

#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"

#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLatin1String>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

ZuMeterStateView::ZuMeterStateView(ZuCpuInfoWnd *pPanel, const QList<ZuCpuInfoWidget *> &lstMeters,
                                   ZuProcessorSelection *pSelection)
    : m_pPanel(pPanel)
    , m_lstMeters(lstMeters)
    , m_pSelection(pSelection)
{
    choice().showChange = [this](ZuProcessorSelection::Private::Change change) {
        if (change == ZuProcessorSelection::Private::StatesSet)
            showStates(LooksAndButtons);
        else
            showAvailability();
    };
    showAvailability();
}

ZuPref *ZuMeterStateView::hostPref()
{
    ZuApplication *pApplication = qobject_cast<ZuApplication *>(QCoreApplication::instance());
    return pApplication ? pApplication->pref() : nullptr;
}

void ZuMeterStateView::showStates(Parts parts) const
{
    const ZuEnableStates &states = choice().states;
    for (int i = 0; i < m_lstMeters.size(); ++i) {
        ZuCpuInfoWidget *pMeter = m_lstMeters.at(i);
        if (parts == LooksAndButtons)
            pMeter->setEnabled(states.isEnabled(i));
        pMeter->setEnableShowBt(states.offersButton(i));
    }
}

void ZuMeterStateView::showAvailability() const
{
    const ZuEnableStates &states = choice().states;
    const ZuProcessorAvailability &availability = choice().availability;
    const int nMeters = m_lstMeters.size();
    // Meters the availability does not know of stay available.
    const int nKnown = qMin(nMeters, availability.count());
    for (int i = 0; i < nMeters; ++i) {
        ZuCpuInfoWidget *pMeter = m_lstMeters.at(i);
        const ZuProcessorAvailability::State state =
            i < nKnown ? availability.state(i) : ZuProcessorAvailability::Available;
        // A processor that comes back shows the state it had before it
        // went (or that the host gave it meanwhile).
        if (pMeter->availability() != state) {
            pMeter->setEnabled(states.isEnabled(i));
            pMeter->setAvailability(state);
        }
        pMeter->setEnableShowBt(states.offersButton(i));
    }
}

void ZuMeterStateView::finishUserChange(Parts parts) const
{
    showStates(parts);

    // A host that deletes the panel in a slot takes the selection, and so
    // this view, with it; nothing more is sent then, and only the count is
    // written.
    const QPointer<ZuProcessorSelection> pGuard(m_pSelection);
    ZuProcessorSelection::Private &selection = choice();
    const int nCount = selection.states.enabledCount();
    Q_EMIT m_pPanel->cpuAffinityChanged(int(selection.states.mask()));
    if (!pGuard)
        return;
    selection.reportUserChange();

    ZuPref *pPref = hostPref();
    if (!pPref)
        return;
    pPref->setValue(QLatin1String("SettingCpuCoreCount"), QVariant(nCount), false);
    // A host's slot on a failed write may have deleted the panel.
    if (pGuard && !selection.strExactChoiceKey.isEmpty())
        pPref->setValue(selection.strExactChoiceKey, selection.exactChoiceToStore(), false);
}
