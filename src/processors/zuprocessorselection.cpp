#include "zuprocessorselection.h"
#include "zuprocessorselection_p.h"

#include "zucpuinfoex.h"
#include "zulog.h"
#include "zustoredchoice.h"

#include <QtCore/QPointer>

#include <vector>

ZuProcessorSelection::Private::Private()
    : states(CZuCpuInfoEx::GetCpuNumber())
{
    for (int i = 0; i < states.processorCount(); ++i)
        vecIds.append(CZuCpuInfoEx::GetProcessorId(i));
}

ZuProcessorSelection::ZuProcessorSelection(QObject *parent)
    : ZuProcessorSelection(new Private, parent)
{
    // Those the application cannot use are known from the start; nothing
    // can follow the selection yet, so the first report is of a later change.
    d->readAvailability();
    d->reportedEnabled = enabledProcessors();
}

ZuProcessorSelection::ZuProcessorSelection(Private *pPrivate, QObject *parent)
    : QObject(parent)
    , d(pPrivate)
{
    d->q = this;
}

ZuProcessorSelection::~ZuProcessorSelection()
{
    delete d;
}

ZuProcessorSet ZuProcessorSelection::enabledProcessors() const
{
    const ZuEnableStates &states = d->states;
    return ZuProcessorSet::idsWhere(d->vecIds, [&states](int i) { return states.isEnabled(i); });
}

ZuProcessorSet ZuProcessorSelection::availableProcessors() const
{
    const ZuEnableStates &states = d->states;
    return ZuProcessorSet::idsWhere(d->vecIds, [&states](int i) { return states.isAvailable(i); });
}

void ZuProcessorSelection::setEnabledProcessors(const ZuProcessorSet &enabled)
{
    d->setEnabledIds(enabled);
    d->finishHostChange();
}

bool ZuProcessorSelection::refreshAvailability()
{
    if (!d->readAvailability())
        return false;
    if (d->showChange)
        d->showChange(Private::AvailabilityRead);
    d->reportAvailability();
    return true;
}

void ZuProcessorSelection::Private::setEnabledIds(const ZuProcessorSet &enabled)
{
    std::vector<bool> vecEnabled(std::size_t(vecIds.size()));
    for (int i = 0; i < vecIds.size(); ++i)
        vecEnabled[std::size_t(i)] = enabled.contains(vecIds.at(i));
    states.setEnabledWhere(vecEnabled);
}

bool ZuProcessorSelection::Private::readAvailability()
{
    if (!availability.refresh())
        return false;
    // Processors the availability does not know of (it counts them anew)
    // stay available.
    const int nKnown = qMin(count(), availability.count());
    std::vector<bool> vecAvailable(std::size_t(count()), true);
    for (int i = 0; i < nKnown; ++i)
        vecAvailable[std::size_t(i)] = availability.isAvailable(i);
    states.setAvailability(vecAvailable);
    return true;
}

void ZuProcessorSelection::Private::reportAvailability()
{
    const QPointer<ZuProcessorSelection> pGuard(q);
    Q_EMIT q->availableProcessorsChanged(q->availableProcessors());
    // The enabled set shrinks with the available one, and grows when a
    // processor comes back.
    if (pGuard)
        settleEnabledSet();
}

void ZuProcessorSelection::Private::finishHostChange()
{
    if (showChange)
        showChange(StatesSet);
    settleEnabledSet();
}

bool ZuProcessorSelection::Private::reportUserChange()
{
    const QPointer<ZuProcessorSelection> pGuard(q);
    Q_EMIT q->enabledProcessorsChanged(q->enabledProcessors());
    if (!pGuard)
        return false;
    // A state the host gave (2, say) may change without changing the set;
    // enabledSetChanged() tells only a change of the set.
    settleEnabledSet();
    return !pGuard.isNull();
}

void ZuProcessorSelection::Private::settleEnabledSet()
{
    const ZuProcessorSet enabled = q->enabledProcessors();
    if (enabled == reportedEnabled)
        return;
    // Noted before the signal: a slot that changes the set again settles
    // it itself, and what it leaves is what has been reported.
    reportedEnabled = enabled;
    Q_EMIT q->enabledSetChanged(enabled);
}

void ZuProcessorSelection::Private::withdrawProcessors()
{
    showChange = nullptr;
    vecIds.clear();
    states = ZuEnableStates(0);
    reportedEnabled = ZuProcessorSet();
}

void ZuProcessorSelection::Private::restoreExactChoice(const QString &strKey, const QVariant &stored)
{
    strExactChoiceKey = strKey;
    strExactChoiceProblem.clear();
    exactChoice = ZuProcessorSet();
    if (strKey.isEmpty())
        return;
    // The user's choice from the states: every processor whose state is not
    // 0, also those not available now.
    for (int i = 0; i < vecIds.size(); ++i) {
        if (states.state(i) != 0)
            exactChoice.insert(vecIds.at(i));
    }
    const ZuStoredChoice::Restore restore = ZuStoredChoice::restore(stored, q->availableProcessors());
    if (!restore.strLog.isEmpty())
        LOG_FAILURE(QStringLiteral("%1: %2").arg(strKey, restore.strLog));
    switch (restore.outcome) {
    case ZuStoredChoice::Restored:
    case ZuStoredChoice::RestoredInPart:
        // The processors not available now keep their place in the states
        // and come back enabled. The choice is noted first: setting the
        // states signals the change, and a host's slot may delete the panel.
        exactChoice = restore.choice;
        q->setEnabledProcessors(restore.choice);
        return;
    case ZuStoredChoice::Unreadable:
    case ZuStoredChoice::EmptyList:
    case ZuStoredChoice::NoneAvailable:
        strExactChoiceProblem = restore.strLog;
        return;
    case ZuStoredChoice::NothingStored:
        return;
    }
}

QVariant ZuProcessorSelection::Private::exactChoiceToStore()
{
    exactChoice = ZuStoredChoice::merged(exactChoice, q->enabledProcessors(), q->availableProcessors());
    return ZuStoredChoice::storedValue(exactChoice);
}
