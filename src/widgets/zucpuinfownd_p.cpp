#include "zucpuinfownd_p.h"

#include "zucpuinfoaccessible.h"
#include "zucpuinfowidget.h"
#include "zumeterflowlayout.h"
#include "zucpuinsight.h"
#include "zucpuquota.h"

#include <QtWidgets/QLabel>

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

void ZuCpuInfoWnd::Private::arrangeMeters()
{
    pLayout->arrangeMeters(q->m_lstCpuWidget, choice().vecIds, topology, nMinMeterWidth, bTopologyOrder);
    if (nMinMeterWidth <= 0)
        pLayout->fitRowWidths(q->width());
    q->updateGeometry();
}

void ZuCpuInfoWnd::Private::showInsight()
{
    const QList<ZuCpuInfoWidget *> &lstMeters = q->m_lstCpuWidget;
    if (pBreakdown) {
        // A failed reading gives every meter an invalid split, so that the
        // splits stay beside their loads.
        const QVector<ZuCpuTimeSplit> vecSplits = pBreakdown->sample();
        for (int i = 0; i < lstMeters.size(); ++i)
            lstMeters.at(i)->addTimeSplit(i < vecSplits.size() ? vecSplits.at(i) : ZuCpuTimeSplit());
    }
    if (pOwnShare) {
        const QVector<double> vecShares = pOwnShare->isAvailable() ? pOwnShare->sample() : QVector<double>();
        for (int i = 0; i < lstMeters.size(); ++i) {
            if (i < vecShares.size())
                lstMeters.at(i)->addOwnShare(vecShares.at(i));
            else
                lstMeters.at(i)->setOwnShareNotAvailable(pOwnShare->reason());
        }
    }
    if (bClock)
        showClocks();
}

void ZuCpuInfoWnd::Private::showClocks()
{
    const QVector<ZuCpuClock> vecClocks = ZuCpuClock::read();
    const QList<ZuCpuInfoWidget *> &lstMeters = q->m_lstCpuWidget;
    for (int i = 0; i < lstMeters.size(); ++i) {
        lstMeters.at(i)->setClock(i < vecClocks.size()
                                      ? vecClocks.at(i)
                                      : ZuCpuClock::make(ZuCpuClock::NotAvailable, 0,
                                                         QString::fromLatin1("the system tells no clock for it")));
    }
}

void ZuCpuInfoWnd::Private::showQuota(const ZuCpuQuota &quota)
{
    //: The panel's quota line; %1 the quota ("1.5 processors' worth (cgroup v2 cpu.max of /sys/fs/cgroup/box)").
    pQuotaLine->setText(ZuCpuInfoWnd::tr("CPU quota: %1").arg(quota.text()));
    // The meters show the whole machine; the line says how much of it the
    // application may keep busy.
    pQuotaLine->setToolTip(pQuotaLine->text());
}

void ZuCpuInfoWnd::Private::placeQuotaLine()
{
    if (!pQuotaLine) {
        q->setContentsMargins(0, 0, 0, 0);
        return;
    }
    const int nHeight = pQuotaLine->sizeHint().height();
    q->setContentsMargins(0, 0, 0, nHeight);
    pQuotaLine->setGeometry(0, q->height() - nHeight, q->width(), nHeight);
}
