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
    return new ZuProcessorSelection(new Private{pStates, vecIds}, pParent);
}

void ZuProcessorSelection::Private::enabledChanged(ZuProcessorSelection *pSelection)
{
    emit pSelection->enabledProcessorsChanged(pSelection->enabledProcessors());
}

void ZuProcessorSelection::Private::availableChanged(ZuProcessorSelection *pSelection)
{
    emit pSelection->availableProcessorsChanged(pSelection->availableProcessors());
}

void ZuProcessorSelection::Private::release(ZuProcessorSelection *pSelection)
{
    pSelection->d->pStates = nullptr;
}
