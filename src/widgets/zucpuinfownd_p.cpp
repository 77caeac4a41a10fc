#include "zucpuinfownd_p.h"

#include "zucpuinfoaccessible.h"
#include "zucpuinfowidget.h"
#include "zumeterflowlayout.h"
#include "zucpuinsight.h"

ZuCpuInfoWnd::Private::Private(ZuCpuInfoWnd *pPanel)
    : q(pPanel)
{
    QList<ZuCpuInfoWidget *> &lstMeters = q->m_lstCpuWidget;
    const int nCpuNumber = CZuCpuInfoEx::GetCpuNumber();
    for (int i = 0; i < nCpuNumber; ++i) {
        ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(q);
        lstMeters.append(pMeter);
        pMeter->setQueueIndex(i);
    }
    pLayout = new ZuMeterFlowLayout(QList<QWidget *>(lstMeters.begin(), lstMeters.end()));
    topology = ZuProcessorTopology::system();
    ZuCpuInfoAccessible::showPlaces(lstMeters, topology);
    // Every processor starts enabled; those the application cannot use are
    // known from the start, before the first sample.
    pSelection = new ZuProcessorSelection(q);
    pView.reset(new ZuMeterStateView(q, lstMeters, pSelection));
    pMenu.reset(new ZuEnableOnlyMenu(q, lstMeters, choice(), topology, [this](const std::vector<bool> &vecStates) {
        choice().states.setEnabledWhere(vecStates);
        pView->finishUserChange(ZuMeterStateView::LooksAndButtons);
    }));
}

// Here, where the readers of the options it may hold are complete types.
ZuCpuInfoWnd::Private::~Private() = default;

void ZuCpuInfoWnd::Private::arrangeMeters()
{
    pLayout->arrangeMeters(q->m_lstCpuWidget, choice().vecIds, topology, nMinMeterWidth, bTopologyOrder);
    if (nMinMeterWidth <= 0)
        pLayout->fitRowWidths(q->width());
    q->updateGeometry();
}
