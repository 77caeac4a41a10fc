// The panel's options beyond the load, each off unless the host switches
// it on: the time split, the process's own share, the clock and the quota
// line. What they read is made while they are on and only then, so that a
// panel without them measures exactly as before.

#include "zucpuinfownd.h"
#include "zucpuinfownd_p.h"

#include "zucpuinfowidget.h"
#include "zucpuinsight.h"
#include "zucpuquota.h"

#include <QtCore/QString>
#include <QtWidgets/QLabel>

void ZuCpuInfoWnd::setBreakdownShown(bool bShown)
{
    if (bShown == isBreakdownShown())
        return;
    // The first reading is taken now; the first split comes with the next
    // refresh.
    d->pBreakdown.reset(bShown ? new CZuCpuBreakdown : nullptr);
    for (ZuCpuInfoWidget *pMeter : m_lstCpuWidget)
        pMeter->setBreakdownShown(bShown);
}

bool ZuCpuInfoWnd::isBreakdownShown() const
{
    return d->pBreakdown != nullptr;
}

void ZuCpuInfoWnd::setOwnShareShown(bool bShown)
{
    if (bShown == isOwnShareShown())
        return;
    d->pOwnShare.reset(bShown ? new CZuOwnShare : nullptr);
    for (ZuCpuInfoWidget *pMeter : m_lstCpuWidget) {
        pMeter->setOwnShareShown(bShown);
        // Where the counters cannot be had, the tooltips say so at once.
        if (bShown && !d->pOwnShare->isAvailable())
            pMeter->setOwnShareNotAvailable(d->pOwnShare->reason());
    }
}

bool ZuCpuInfoWnd::isOwnShareShown() const
{
    return d->pOwnShare != nullptr;
}

void ZuCpuInfoWnd::setClockShown(bool bShown)
{
    if (bShown == d->bClock)
        return;
    d->bClock = bShown;
    for (ZuCpuInfoWidget *pMeter : m_lstCpuWidget)
        pMeter->setClockShown(bShown);
    if (bShown)
        d->showClocks();
}

bool ZuCpuInfoWnd::isClockShown() const
{
    return d->bClock;
}

void ZuCpuInfoWnd::setQuotaShown(bool bShown)
{
    if (bShown == isQuotaShown())
        return;
    if (bShown) {
        d->pQuotaWatch = new ZuCpuQuotaWatch(this);
        d->pQuotaLine = new QLabel(this);
        d->pQuotaLine->setObjectName(QString::fromLatin1("zuQuotaLine"));
        d->showQuota(d->pQuotaWatch->quota());
        connect(d->pQuotaWatch, &ZuCpuQuotaWatch::quotaChanged, d->pQuotaLine,
                [this](const ZuCpuQuota &quota) { d->showQuota(quota); });
        d->pQuotaLine->show();
    } else {
        delete d->pQuotaLine;
        d->pQuotaLine = nullptr;
        delete d->pQuotaWatch;
        d->pQuotaWatch = nullptr;
    }
    d->placeQuotaLine();
    updateGeometry();
}

bool ZuCpuInfoWnd::isQuotaShown() const
{
    return d->pQuotaWatch != nullptr;
}

QString ZuCpuInfoWnd::quotaText() const
{
    return d->pQuotaLine ? d->pQuotaLine->text() : QString();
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
