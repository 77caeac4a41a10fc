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
 *
 * Whoever wants the enabled set as it is at every moment (a thread keeper,
 * say) follows enabledSetChanged(), which reports every change; the
 * signals before it report only some changes, each for its own kind of
 * receiver.
 */
class ZUCPUINFO_EXPORT ZuProcessorSelection : public QObject
{
    Q_OBJECT
    //! The enabled set, as enabledProcessors() reads it; enabledSetChanged()
    //! at every change.
    Q_PROPERTY(ZuProcessorSet enabledProcessors READ enabledProcessors NOTIFY enabledSetChanged)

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
     * the enabled set after the change. The host's other calls and changes
     * of the available processors do not emit it: enabledSetChanged()
     * reports those too.
     */
    void enabledProcessorsChanged(const ZuProcessorSet &enabled);
    /**
     * When the processors the application can use change (the panel reads
     * them at every refresh), with the new set. The enabled set may have
     * changed with it (a processor that goes away is no longer enabled, one
     * that comes back is enabled again if it was before it went): if it
     * did, enabledSetChanged() follows, and enabledProcessorsChanged() does
     * not.
     */
    void availableProcessorsChanged(const ZuProcessorSet &available);
    /**
     * At every change of the enabled set, whoever made it, with the set
     * after the change: a toggle by the user, a choice from a meter's menu
     * or a host call of the panel's onCpuEnableStatusChanged() (right after
     * enabledProcessorsChanged(), before the preference is written); the
     * host's other calls that set the panel's states (setCpuEnableNumber(),
     * setCpuAffinity(), setEnabledProcessors()); a restore of the exact
     * choice (ZuCpuInfoWnd::setExactChoiceKey()); and a change of the
     * available processors (right after availableProcessorsChanged()).
     * Once for each change, and never for a call or a refresh that leaves
     * the set as it was.
     */
    void enabledSetChanged(const ZuProcessorSet &enabled);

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
