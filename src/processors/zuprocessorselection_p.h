#ifndef ZUPROCESSORSELECTION_P_H
#define ZUPROCESSORSELECTION_P_H

// The library's own side of ZuProcessorSelection: how its owner makes it,
// hands it the states its sets are read from, and has it signal a change.
// Not installed.

#include "zuprocessorselection.h"

#include <QtCore/QVector>

class ZuEnableStates;

class Q_DECL_HIDDEN ZuProcessorSelection::Private
{
public:
    // A selection, a child of pParent, whose sets are read from *pStates:
    // entry i of vecIds is the id of the states' processor index i.
    // *pStates must outlive it or be withdrawn with release() first.
    static ZuProcessorSelection *create(const ZuEnableStates *pStates, const QVector<int> &vecIds,
                                        QObject *pParent);
    // Emit the signals with the sets as they are now.
    static void enabledChanged(ZuProcessorSelection *pSelection);
    static void availableChanged(ZuProcessorSelection *pSelection);
    // After anything that may have changed the states: emits
    // enabledSetChanged() when the enabled set differs from the one it
    // last reported (at first, the one at creation). The one place that
    // signal comes from, so that a change is reported once, however many
    // paths lead to it, and a slot that changes the set again in turn is
    // reported in its own right and not a second time here.
    static void settleEnabledSet(ZuProcessorSelection *pSelection);
    // The states go away before the selection does (an owner's members go
    // before its children): both sets are empty from now on.
    static void release(ZuProcessorSelection *pSelection);

    const ZuEnableStates *pStates;
    QVector<int> vecIds;
    // The enabled set as enabledSetChanged() last reported it.
    ZuProcessorSet reportedEnabled;
};

#endif // ZUPROCESSORSELECTION_P_H
