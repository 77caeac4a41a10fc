#ifndef ZUCPUINFOWND_H
#define ZUCPUINFOWND_H

#include "zucpuinfoglobal.h"
#include "zucpuinfoex.h"
#include "zuprocessortopology.h"
#include "zucpuinfowidget.h"
#include "zuprocessorset.h"

#include <QtCore/QList>
#include <QtCore/QQueue>
#include <QtCore/QVector>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

class QEvent;
class QResizeEvent;
class QTimer;
class ZuEnableStates;
class ZuProcessorSelection;

//! The processor panel: a row of meters, one per logical processor, fed
//! from its own sampler once a second, each with a button that enables or
//! disables its processor.
//!
//! Processor i owns bit i of the affinity mask (bits wrap round after 32
//! processors; the set API below names processors by their ids, without a
//! limit). After every toggle by the user the panel emits
//! cpuAffinityChanged() and writes the number of enabled processors to the
//! host's preference store under "SettingCpuCoreCount"; the host's own calls
//! (setCpuEnableNumber(), setCpuAffinity(), setEnabledProcessors()) change
//! the states silently, but for the processor selection's
//! ZuProcessorSelection::enabledSetChanged(), which reports every change of
//! the enabled set, whoever made it. After every change, whoever made it, each meter
//! offers its button but that of the last enabled processor, so the user
//! cannot disable it.
//!
//! Processors the application cannot use (offline, or outside what this
//! process may run on; ZuProcessorAvailability, read at construction and
//! with every sample) show a hatched meter without a button that says why;
//! they are never enabled in the mask, the sets or the count written, and
//! one that comes back is in the state it had before it went. A host that
//! pins threads to the enabled processors pins its worker threads, never
//! the main thread or the process (the guide on processors says why).
//!
//! The meters take their width from the panel's, at most 50 pixels each,
//! so the panel asks its host for no minimum width. Each meter's
//! accessible description names its processor's place in the machine
//! where the topology (ZuProcessorTopology) tells more than that each
//! processor is a core of its own. Their colours follow one colour scheme,
//! set on the panel (ZuCpuInfoWidget lists the schemes).
class ZUCPUINFO_EXPORT ZuCpuInfoWnd : public QWidget
{
    Q_OBJECT
    //! The meters' colour scheme (setColorScheme()).
    Q_PROPERTY(ZuCpuInfoWidget::ColorScheme colorScheme READ colorScheme WRITE setColorScheme)
    //! Whether a meter's context menu offers to enable only a part of the processors (setGroupSelectionEnabled()).
    Q_PROPERTY(bool groupSelection READ isGroupSelectionEnabled WRITE setGroupSelectionEnabled)
    //! The narrowest a meter may be before the meters wrap into rows (setMinimumMeterWidth()).
    Q_PROPERTY(int minimumMeterWidth READ minimumMeterWidth WRITE setMinimumMeterWidth)
    //! Whether wrapped rows order the meters by package, node and core (setTopologyOrder()).
    Q_PROPERTY(bool topologyOrder READ isTopologyOrder WRITE setTopologyOrder)

public:
    //! Builds the panel without a parent; the host gives it one by putting
    //! it into its own layout. The first refresh comes one second later.
    ZuCpuInfoWnd();
    //! The same, then placed into parent: the form that code generated from
    //! Qt Designer forms calls.
    explicit ZuCpuInfoWnd(QWidget *parent);
    //! Stops the refreshes; the meters and the selection go with the panel.
    ~ZuCpuInfoWnd() override;

    //! The height that the meters need, and no width (see above).
    QSize minimumSizeHint() const override;

    //! Gives every meter this colour scheme; they repaint at once.
    void setColorScheme(ZuCpuInfoWidget::ColorScheme colorScheme);
    //! The meters' scheme (that of the first, should a host have set one
    //! meter's apart).
    ZuCpuInfoWidget::ColorScheme colorScheme() const;

Q_SIGNALS:
    //! The mean load of every refresh, as "CPU:%5.2f%" (a full stop as
    //! decimal separator whatever the locale), after every meter has its value.
    void totleCpuUsage(const QString &strTotleCpuUsage);
    //! The affinity mask after a toggle by the user (or a host call of
    //! onCpuEnableStatusChanged()), emitted before the preference is written.
    void cpuAffinityChanged(int mask);

public Q_SLOTS:
    //! Takes a new sample and hands it to the meters (the timer calls it
    //! every second; a host call is an extra refresh).
    void showCpuUsage();
    //! Sets processor nIndex's state (1 enabled, 0 disabled), updates the
    //! buttons, emits cpuAffinityChanged() and writes the preference. The
    //! meters' looks are left alone: a clicked meter has switched its own. An
    //! index outside the processors is ignored.
    void onCpuEnableStatusChanged(int nEnableState, int nIndex);
    //! Enables processors 0 to cpuNumber - 1 and disables the rest; -1
    //! enables all, 0 acts like 1. Other values are refused and logged, as
    //! is any call on a machine with a single processor. No signal of the
    //! panel's, no preference write; ZuProcessorSelection::enabledSetChanged()
    //! if the enabled set changed.
    void setCpuEnableNumber(int cpuNumber);
    //! The affinity mask of the current states.
    int cpuMask();
    //! Enables exactly the processors whose bit is set in mask. No signal of
    //! the panel's, no preference write; ZuProcessorSelection::enabledSetChanged()
    //! if the enabled set changed.
    void setCpuAffinity(int mask);

public:
    //! The choice the panel shows and changes: the enable states, the
    //! availability and the set signals; never null, a child of the panel,
    //! alive as long as it is. A change made through it (its
    //! setEnabledProcessors(), refreshAvailability()) shows on the meters
    //! at once.
    ZuProcessorSelection *processorSelection() const;
    //! The ids of the enabled processors, never an unavailable one; the same
    //! as processorSelection()->enabledProcessors().
    ZuProcessorSet enabledProcessors() const;
    //! The ids of the processors the application can use.
    ZuProcessorSet availableProcessors() const;
    //! Enables exactly the processors whose ids are in enabled, silently like
    //! setCpuAffinity(): neither cpuAffinityChanged() nor
    //! ZuProcessorSelection::enabledProcessorsChanged(), no preference write,
    //! only ZuProcessorSelection::enabledSetChanged() if the enabled set
    //! changed. Ids of unavailable
    //! processors are kept for their return but leave them disabled now;
    //! ids of no processor are ignored. A set that enables nothing disables
    //! every processor, as setCpuAffinity(0) does.
    void setEnabledProcessors(const ZuProcessorSet &enabled);

    //! Whether a meter's context menu offers to enable only the processors
    //! of its processor's core, node or kind; off after construction. While
    //! on, a context menu request on a meter (a right click outside its
    //! button square, or the menu key or Shift+F10 while it has the focus)
    //! opens a menu of:
    //!     "Enable only this processor"
    //!     "Enable this core's processors"    when its core has more processors;
    //!     "Enable this node"                 when there is more than one node;
    //!     "Enable performance cores only"    when the kinds are known;
    //!     "Enable all available processors".
    //! A choice enables exactly the available processors it names and
    //! disables the others, as one change by the user: cpuAffinityChanged(),
    //! enabledProcessorsChanged() and ZuProcessorSelection::enabledSetChanged()
    //! once each, then the preference write.
    //! An entry that names no available processor is left out; one that
    //! would change nothing is shown disabled. A press inside the button
    //! square toggles and opens no menu. While off, context menu requests
    //! on the meters go on to the panel's parent.
    void setGroupSelectionEnabled(bool bEnabled);
    //! Whether the meters' context menu offers to enable only some processors.
    bool isGroupSelectionEnabled() const;

    //! The narrowest a meter may be before the meters wrap into as many
    //! rows as they need, all equally wide; the panel then asks for the
    //! height of its rows at its width (heightForWidth()). 0, the default,
    //! and anything below keep the single row; a width above 50, the widest
    //! a meter gets, acts as 50. The meters stay in the single row while
    //! they all fit at nWidth; otherwise each row of a panel W pixels wide
    //! holds c = W / (nWidth + 2) meters, each (W - 2 - 2 (c - 1)) / c
    //! pixels wide, at most 50.
    void setMinimumMeterWidth(int nWidth);
    //! The minimum meter width, 0 to 50; 0 while the meters keep the single row.
    int minimumMeterWidth() const;
    //! Whether the wrapped layout orders the meters by package, node and
    //! core, so that the processors of a core sit side by side, beginning a
    //! new row at each new package or node while there is more than one
    //! row; Tab then goes from meter to meter in that order. Off after
    //! construction, and of no effect on the single row.
    void setTopologyOrder(bool bOn);
    //! Whether the wrapped layout orders the meters by topology.
    bool isTopologyOrder() const;

    //! Keeps the user's exact choice of processors in the host's
    //! preference store, beside the count under "SettingCpuCoreCount",
    //! which cannot say which processors were chosen. Off after
    //! construction; an empty strKey turns it off again. While on, every
    //! change by the user (a toggle or a group menu choice) stores, after
    //! the count, the list text of the chosen processors ("0-1,3-14")
    //! under strKey: the enabled ones among those available, and for every
    //! other processor the state the user last gave it, so that a run
    //! under a narrower affinity does not turn off at the next start the
    //! processors the user never disabled.
    //!
    //! A key that is set restores at once, silently like
    //! setEnabledProcessors() (only ZuProcessorSelection::enabledSetChanged()
    //! reports the change), the list stored under it, less the
    //! processors not available now (those listed come back
    //! enabled when they return). Where the
    //! value cannot be read, lists no processor or none that is
    //! available, the states are left as they are (those the count gave
    //! them, where the host restored it) and the component's log, like
    //! exactChoiceProblem(), says why. Nothing is restored or stored while
    //! the host has no store.
    void setExactChoiceKey(const QString &strKey);
    //! The key of the exact choice in the host's store; empty while off.
    QString exactChoiceKey() const;
    //! Why the last setExactChoiceKey() left the states as they were: a
    //! sentence naming the stored value and its fault. Empty when the
    //! value was restored (also in part), or nothing was stored.
    QString exactChoiceProblem() const;

protected:
    //! Opens the group menu on a meter's context menu request while group selection is on.
    bool eventFilter(QObject *pWatched, QEvent *e) override;
    //! Names the meters' places anew when the language changes.
    void changeEvent(QEvent *e) override;
    //! Gives the single row's meters their width at the new panel width.
    void resizeEvent(QResizeEvent *e) override;

private:
    QTimer *m_pTimer;
    QList<ZuCpuInfoWidget *> m_lstCpuWidget;
    //! Empty: the enable states are the selection's (processorSelection()).
    //! Kept for the binary layout of the class.
    std::unique_ptr<ZuEnableStates> m_pEnableStates;
    QQueue<float> m_queCpuUsage;
    CZuCpuInfoEx m_cpuInfo;
    //! The rest of the panel's state and its helpers (zucpuinfownd_p.h);
    //! what a later release adds goes there, so the size of the class stays
    //! as it is.
    class Private;
    Private *const d;
};

#endif // ZUCPUINFOWND_H
