#ifndef ZUPROCESSORSELECTION_H
#define ZUPROCESSORSELECTION_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"

#include <QtCore/QObject>

//! The choice of processors: which of the sampler's processors are enabled
//! and which ones the application can use, as sets of ids beside the
//! panel's int mask, which names only 32 processors. The model of the
//! choice, as QItemSelectionModel is that of a view's selection: it holds
//! the enable state of every processor, reads their availability, and
//! signals every change of either set, whoever made it.
//!
//! The panel makes one and shows it (ZuCpuInfoWnd::processorSelection()):
//! the panel's slots and the meters' buttons write the choice through it,
//! the panel's refresh reads the availability. A host without a panel
//! makes its own (ZuProcessorSelection()), sets it with
//! setEnabledProcessors() and refreshes it with refreshAvailability().
//!
//! The ids are those of CZuCpuInfoEx::GetProcessorId(): the kernel's number
//! on Linux, group x 64 + number on Windows; processor i of the sampler
//! (the panel's meter i) is GetProcessorId(i).
//!
//! Whoever wants the enabled set as it is at every moment (a thread keeper,
//! say) follows enabledSetChanged(), which reports every change; the
//! signals before it report only some changes, each for its own kind of
//! receiver.
//!
//! \sa ZuThreadKeeper::follow(), ZuThreadPoolPinner::follow()
class ZUCPUINFO_EXPORT ZuProcessorSelection : public QObject
{
    Q_OBJECT
    //! The enabled set, as enabledProcessors() reads it; enabledSetChanged()
    //! at every change.
    Q_PROPERTY(ZuProcessorSet enabledProcessors READ enabledProcessors NOTIFY enabledSetChanged)
    //! The available set, as availableProcessors() reads it;
    //! availableProcessorsChanged() at every change.
    Q_PROPERTY(ZuProcessorSet availableProcessors READ availableProcessors NOTIFY availableProcessorsChanged)

public:
    //! A selection of every processor of the sampler
    //! (CZuCpuInfoEx::GetCpuNumber(), counted once, here), each enabled but
    //! those the application cannot use, whose availability is read now:
    //! what the panel starts from. \a parent owns it, as any QObject's.
    explicit ZuProcessorSelection(QObject *parent = nullptr);
    ~ZuProcessorSelection() override;

    //! The ids of the processors that are enabled; never one that is not available.
    ZuProcessorSet enabledProcessors() const;
    //! The ids of the processors the application can use: online, and in what the process may run on.
    ZuProcessorSet availableProcessors() const;

    //! Enables exactly the processors whose ids are in \a enabled, as the
    //! panel's setEnabledProcessors() does (a panel that shows this
    //! selection shows the change at once): ids of unavailable processors
    //! are kept for their return but leave them disabled now; ids of no
    //! processor are ignored. Only enabledSetChanged(), if the set changed.
    void setEnabledProcessors(const ZuProcessorSet &enabled);
    //! Reads which processors the application can use, as the panel does
    //! with every sample, and returns whether any changed:
    //! availableProcessorsChanged() then, and enabledSetChanged() after it
    //! if the enabled set changed with it.
    bool refreshAvailability();

Q_SIGNALS:
    //! After every toggle by the user (and every host call of the panel's
    //! onCpuEnableStatusChanged()), right after the panel's
    //! cpuAffinityChanged(int) and before the preference is written, with
    //! the enabled set after the change. The host's other calls and changes
    //! of the available processors do not emit it: enabledSetChanged()
    //! reports those too.
    void enabledProcessorsChanged(const ZuProcessorSet &enabled);
    //! At every change of the processors the application can use (read by
    //! refreshAvailability(), which the panel calls with every sample),
    //! with the new set. The enabled set may have changed with it (a
    //! processor that goes away is no longer enabled, one that comes back
    //! is enabled again if it was before it went): if it did,
    //! enabledSetChanged() follows, and enabledProcessorsChanged() does not.
    void availableProcessorsChanged(const ZuProcessorSet &available);
    //! At every change of the enabled set, whoever made it, with the set
    //! after the change: a toggle by the user, a choice from a meter's menu
    //! or a host call of the panel's onCpuEnableStatusChanged() (right after
    //! enabledProcessorsChanged(), before the preference is written); the
    //! host's other calls that set the states (the panel's
    //! setCpuEnableNumber(), setCpuAffinity(), setEnabledProcessors(), and
    //! setEnabledProcessors() here); a restore of the exact choice
    //! (ZuCpuInfoWnd::setExactChoiceKey()); and a change of the available
    //! processors (right after availableProcessorsChanged()). Once for each
    //! change, and never for a call or a refresh that leaves the set as it
    //! was.
    void enabledSetChanged(const ZuProcessorSet &enabled);

public:
    //! The library's own side of the selection: the states, the
    //! availability, the exact choice, and how the panel shows them.
    //! Defined in a header that is not installed. A nested class, unlike
    //! the other classes' Zu...Private: the exported private constructor
    //! below carries its name, and the ABI check holds the class to it.
    class Private;

private:
    explicit ZuProcessorSelection(Private *pPrivate, QObject *parent);

    Private *const d;
};

#endif // ZUPROCESSORSELECTION_H
