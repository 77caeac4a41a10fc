#ifndef ZUPROCESSORSELECTION_H
#define ZUPROCESSORSELECTION_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"

#include <QtCore/QObject>

/**
 * The panel's processors as sets of ids, beside its int mask, which names
 * only 32 processors: which ones are enabled and which ones the
 * application can use, and signals when either changes. Made and owned by
 * the panel (ZuCpuInfoWnd::processorSelection()), whose own signals and
 * slots keep their published places; the sets change only through the
 * panel, and are read from the panel's enable states when asked for.
 *
 * The ids are those of CZuCpuInfoEx::GetProcessorId(): the kernel's number
 * on Linux, group x 64 + number on Windows; the panel's meter i shows
 * processor GetProcessorId(i).
 */
class ZUCPUINFO_EXPORT ZuProcessorSelection : public QObject
{
    Q_OBJECT

public:
    //! Destroyed with the panel that made it.
    virtual ~ZuProcessorSelection();

    /** The ids of the processors that are enabled; never one that is not available. */
    ZuProcessorSet enabledProcessors() const;
    /** The ids of the processors the application can use: online, and in what the process may run on. */
    ZuProcessorSet availableProcessors() const;

signals:
    /**
     * After every toggle by the user (and every host call of the panel's
     * onCpuEnableStatusChanged()), right after the panel's
     * cpuAffinityChanged(int) and before the preference is written, with
     * the enabled set after the change.
     */
    void enabledProcessorsChanged(const ZuProcessorSet &enabled);
    /**
     * When the processors the application can use change (the panel reads
     * them at every refresh), with the new set. The enabled set may have
     * changed with it, and is not signalled on its own: a processor that
     * goes away is no longer enabled, one that comes back is enabled again
     * if it was before it went.
     */
    void availableProcessorsChanged(const ZuProcessorSet &available);

public:
    /**
     * The library's own side of the selection: how the panel makes it,
     * where its sets are read from, how it is told to signal. Defined in a
     * header that is not installed.
     */
    class Private;

private:
    explicit ZuProcessorSelection(Private *pPrivate, QObject *parent);

    Private *const d;
};

#endif // ZUPROCESSORSELECTION_H
