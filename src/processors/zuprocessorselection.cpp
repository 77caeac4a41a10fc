#include "zuprocessorselection.h"
#include "zuprocessorselection_p.h"

#include "zuenablestates.h"

ZuProcessorSelection::ZuProcessorSelection(Private *pPrivate, QObject *parent)
    : QObject(parent)
    , d(pPrivate)
{
}

ZuProcessorSelection::~ZuProcessorSelection()
{
    delete d;
}

ZuProcessorSet ZuProcessorSelection::enabledProcessors() const
{
    const ZuEnableStates *pStates = d->pStates;
    if (!pStates)
        return ZuProcessorSet();
    return ZuProcessorSet::idsWhere(d->vecIds, [pStates](int i) { return pStates->isEnabled(i); });
}

ZuProcessorSet ZuProcessorSelection::availableProcessors() const
{
    const ZuEnableStates *pStates = d->pStates;
    if (!pStates)
        return ZuProcessorSet();
    return ZuProcessorSet::idsWhere(d->vecIds, [pStates](int i) { return pStates->isAvailable(i); });
}

ZuProcessorSelection *ZuProcessorSelection::Private::create(const ZuEnableStates *pStates,
                                                            const QVector<int> &vecIds, QObject *pParent)
{
    ZuProcessorSelection *pSelection =
        new ZuProcessorSelection(new Private{pStates, vecIds, ZuProcessorSet()}, pParent);
    pSelection->d->reportedEnabled = pSelection->enabledProcessors();
    return pSelection;
}

void ZuProcessorSelection::Private::enabledChanged(ZuProcessorSelection *pSelection)
{
    emit pSelection->enabledProcessorsChanged(pSelection->enabledProcessors());
}

void ZuProcessorSelection::Private::availableChanged(ZuProcessorSelection *pSelection)
{
    emit pSelection->availableProcessorsChanged(pSelection->availableProcessors());
}

void ZuProcessorSelection::Private::settleEnabledSet(ZuProcessorSelection *pSelection)
{
    const ZuProcessorSet enabled = pSelection->enabledProcessors();
    if (enabled == pSelection->d->reportedEnabled)
        return;
    // Noted before the signal: a slot that changes the set again settles
    // it itself, and what it leaves is what has been reported.
    pSelection->d->reportedEnabled = enabled;
    emit pSelection->enabledSetChanged(enabled);
}

void ZuProcessorSelection::Private::release(ZuProcessorSelection *pSelection)
{
    pSelection->d->pStates = nullptr;
}
