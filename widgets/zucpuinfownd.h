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
//! processors). After every toggle by the user the panel emits
//! cpuAffinityChanged() and writes the number of enabled processors to the
//! host's preference store under "SettingCpuCoreCount"; the host's own calls
//! (setCpuEnableNumber(), setCpuAffinity()) change the states silently.
//! After every change, whoever made it, each meter offers its button but
//! that of the last enabled processor, so the user cannot disable it.
//!
//! Where the operating system tells how the processors sit in the machine
//! (ZuProcessorTopology, read once when the panel is built), each meter's
//! accessible description also names its processor's place ("Load 42%,
//! enabled, core 3, thread 1, performance core, node 0"). On a machine
//! whose processors are each a core of their own, in one package and one
//! node, with no kinds, the descriptions stay without it.
//!
//! The meters take their width from the panel's (at most 50 pixels each),
//! so the panel asks its host for no minimum width: a host's layout may
//! make it as narrow as it likes, and the meters narrow with it.
//!
//! Many processors (off by default; setMinimumMeterWidth()). With a
//! minimum meter width, the meters wrap into as many rows as they need so
//! that none is narrower than it, and the panel asks for the height of its
//! rows at its width (heightForWidth()). How the widths are worked out:
//! while every meter fits into one row at the minimum, that row is the
//! single row above, pixel for pixel; otherwise a row of a panel W pixels
//! wide holds c = W / (minimum + 2) meters (at least one), each
//! (W - 2 - 2 (c - 1)) / c pixels wide and at most 50, with 2 pixels
//! between meters and between rows and a margin of 1 pixel round them all;
//! all meters are equally wide. setTopologyOrder() puts the meters in the
//! order of their package, node and core, so that the processors of a core
//! sit side by side, and, while there is more than one row, begins a new
//! row at each new package or node; Tab then goes from meter to meter in
//! that order.
//!
//! The meters' colours follow one colour scheme, set on the panel
//! (ZuCpuInfoWidget lists the schemes); by default their own classic ones.
//!
//! Processors the application cannot use. With every sample (and once at
//! construction) the panel reads which processors are online and which this
//! process may run on (ZuProcessorAvailability). One that is not, is
//! unavailable: its meter shows a hatched look without bars, offers no
//! button and says why in its tooltip and accessible description; it is not
//! enabled in the mask, in the sets or in the count written to the
//! preference, and the last enabled processor is looked for among the
//! available ones. When availability changes the meters follow at once and
//! processorSelection() emits availableProcessorsChanged(); a processor that
//! comes back is in the state it had before it went. A host call that
//! enables an unavailable processor leaves it disabled until it comes back.
//!
//! Note for hosts: what this process may run on is read from the process
//! itself (Linux: the affinity of its main thread, as sched_getaffinity()
//! and `taskset -p` give it; Windows: the process's affinity). A host that
//! pins its main thread, or the whole process, to the processors the user
//! enabled makes the others "not available to this application", and the
//! user can never enable them again. Pin the worker threads only.
//!
//! Sets of processors. cpuMask() and cpuAffinityChanged() name processor i
//! by bit i mod 32, so past 32 processors bits are shared. The set API
//! (enabledProcessors(), setEnabledProcessors(), availableProcessors(), and
//! the signals of processorSelection()) names processors by their ids,
//! CZuCpuInfoEx::GetProcessorId(i) for meter i, without a limit. The
//! panel's own signals and slots keep their places in its meta-object, so
//! the set signals live on the companion object that processorSelection()
//! returns.
//!
//! Choosing processors by group (off by default; setGroupSelectionEnabled()).
//! While on, a context menu request on a meter (a right click outside its
//! button square, or the menu key or Shift+F10 while it has the focus) opens
//! a menu of the groups its processor belongs to:
//!     "Enable only this processor"
//!     "Enable this core's processors"    when its core has more processors;
//!     "Enable this node"                 when there is more than one node;
//!     "Enable performance cores only"    when the kinds are known;
//!     "Enable all available processors".
//! A choice enables exactly the available processors of that group and
//! disables the others; it is one change by the user, as a toggle is:
//! cpuAffinityChanged() and enabledProcessorsChanged() once each, then the
//! preference write. An entry whose group holds no available processor is
//! left out (at least one processor stays enabled); one that would change
//! nothing is shown disabled. A press of any mouse button inside the button
//! square toggles as it always does and opens no menu. While off, context
//! menu requests on the meters go on to the panel's parent as before.
class ZUCPUINFO_EXPORT ZuCpuInfoWnd : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(ZuCpuInfoWidget::ColorScheme colorScheme READ colorScheme WRITE setColorScheme)
    Q_PROPERTY(bool groupSelection READ isGroupSelectionEnabled WRITE setGroupSelectionEnabled)
    Q_PROPERTY(int minimumMeterWidth READ minimumMeterWidth WRITE setMinimumMeterWidth)
    Q_PROPERTY(bool topologyOrder READ isTopologyOrder WRITE setTopologyOrder)

public:
    //! Builds the panel without a parent; the host gives it one by putting
    //! it into its own layout. The first refresh comes one second later.
    ZuCpuInfoWnd();
    //! The same, then placed into parent: the form that code generated from
    //! Qt Designer forms calls.
    explicit ZuCpuInfoWnd(QWidget *parent);
    //! Stops the refreshes; the meters and the selection go with the panel.
    virtual ~ZuCpuInfoWnd();

    //! The height that the meters need, and no width (see above).
    virtual QSize minimumSizeHint() const;

    //! Gives every meter this colour scheme; they repaint at once.
    void setColorScheme(ZuCpuInfoWidget::ColorScheme colorScheme);
    //! The meters' scheme (that of the first, should a host have set one
    //! meter's apart).
    ZuCpuInfoWidget::ColorScheme colorScheme() const;

signals:
    //! The mean load of every refresh, as "CPU:%5.2f%" (a full stop as
    //! decimal separator whatever the locale), after every meter has its value.
    void totleCpuUsage(const QString &strTotleCpuUsage);
    //! The affinity mask after a toggle by the user (or a host call of
    //! onCpuEnableStatusChanged()), emitted before the preference is written.
    void cpuAffinityChanged(int mask);

public slots:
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
    //! is any call on a machine with a single processor.
    void setCpuEnableNumber(int cpuNumber);
    //! The affinity mask of the current states.
    int cpuMask();
    //! Enables exactly the processors whose bit is set in mask.
    void setCpuAffinity(int mask);

public:
    //! The companion object with the set signals; never null, a child of the
    //! panel, alive as long as it is.
    ZuProcessorSelection *processorSelection() const;
    //! The ids of the enabled processors, never an unavailable one; the same
    //! as processorSelection()->enabledProcessors().
    ZuProcessorSet enabledProcessors() const;
    //! The ids of the processors the application can use.
    ZuProcessorSet availableProcessors() const;
    //! Enables exactly the processors whose ids are in enabled, silently like
    //! setCpuAffinity(): no signal, no preference write. Ids of unavailable
    //! processors are kept for their return but leave them disabled now;
    //! ids of no processor are ignored. A set that enables nothing disables
    //! every processor, as setCpuAffinity(0) does.
    void setEnabledProcessors(const ZuProcessorSet &enabled);

    //! Whether a meter's context menu offers the groups (see above); off
    //! after construction.
    void setGroupSelectionEnabled(bool bEnabled);
    //! Whether the meters' context menu offers the groups.
    bool isGroupSelectionEnabled() const;

    //! The narrowest a meter may be before the meters wrap into more rows
    //! (see above); 0, the default, and anything below keep the single row.
    //! A width above 50, the widest a meter gets, acts as 50.
    void setMinimumMeterWidth(int nWidth);
    //! The minimum meter width, 0 to 50; 0 while the meters keep the single row.
    int minimumMeterWidth() const;
    //! Whether the wrapped layout orders the meters by topology (see
    //! above); off after construction, and of no effect on the single row.
    void setTopologyOrder(bool bOn);
    //! Whether the wrapped layout orders the meters by topology.
    bool isTopologyOrder() const;

protected:
    //! Opens the group menu on a meter's context menu request while group selection is on.
    virtual bool eventFilter(QObject *pWatched, QEvent *e);
    //! Names the meters' places anew when the language changes.
    virtual void changeEvent(QEvent *e);
    //! Gives the single row's meters their width at the new panel width.
    virtual void resizeEvent(QResizeEvent *e);

private:
    QTimer *m_pTimer;
    QList<ZuCpuInfoWidget *> m_lstCpuWidget;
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
