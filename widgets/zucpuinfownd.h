#ifndef ZUCPUINFOWND_H
#define ZUCPUINFOWND_H

#include "zucpuinfoglobal.h"
#include "zucpuinfoex.h"
#include "zuprocessoravailability.h"
#include "zuprocessorset.h"

#include <QtCore/QList>
#include <QtCore/QQueue>
#include <QtWidgets/QWidget>

#include <memory>

class QResizeEvent;
class QTimer;
class ZuCpuInfoWidget;
class ZuEnableStates;
class ZuProcessorSelection;

// The processor panel: a row of meters, one per logical processor, fed
// from its own sampler once a second, each with a button that enables or
// disables its processor.
//
// Processor i owns bit i of the affinity mask (bits wrap round after 32
// processors). After every toggle by the user the panel emits
// cpuAffinityChanged() and writes the number of enabled processors to the
// host's preference store under "SettingCpuCoreCount"; the host's own calls
// (setCpuEnableNumber(), setCpuAffinity()) change the states silently.
// After every change, whoever made it, each meter offers its button but
// that of the last enabled processor, so the user cannot disable it.
//
// The meters take their width from the panel's (at most 50 pixels each),
// so the panel asks its host for no minimum width: a host's layout may
// make it as narrow as it likes, and the meters narrow with it.
class ZUCPUINFO_EXPORT ZuCpuInfoWnd : public QWidget
{
    Q_OBJECT

public:
    // Builds the panel without a parent; the host gives it one by putting
    // it into its own layout. The first refresh comes one second later.
    ZuCpuInfoWnd();
    // The same, then placed into parent: the form that code generated from
    // Qt Designer forms calls.
    explicit ZuCpuInfoWnd(QWidget *parent);
    virtual ~ZuCpuInfoWnd();

    // The height that the meters need, and no width (see above).
    virtual QSize minimumSizeHint() const;

signals:
    // The mean load of every refresh, as "CPU:%5.2f%" (a full stop as
    // decimal separator whatever the locale), after every meter has its value.
    void totleCpuUsage(const QString &strTotleCpuUsage);
    // The affinity mask after a toggle by the user (or a host call of
    // onCpuEnableStatusChanged()), emitted before the preference is written.
    void cpuAffinityChanged(int mask);

public slots:
    // Takes a new sample and hands it to the meters (the timer calls it
    // every second; a host call is an extra refresh).
    void showCpuUsage();
    // Sets processor nIndex's state (1 enabled, 0 disabled), updates the
    // buttons, emits cpuAffinityChanged() and writes the preference. The
    // meters' looks are left alone: a clicked meter has switched its own. An
    // index outside the processors is ignored.
    void onCpuEnableStatusChanged(int nEnableState, int nIndex);
    // Enables processors 0 to cpuNumber - 1 and disables the rest; -1
    // enables all, 0 acts like 1. Other values are refused and logged, as
    // is any call on a machine with a single processor.
    void setCpuEnableNumber(int cpuNumber);
    // The affinity mask of the current states.
    int cpuMask();
    // Enables exactly the processors whose bit is set in mask.
    void setCpuAffinity(int mask);

public:
    // The enabled set and the available set, and their signals.
    ZuProcessorSelection *processorSelection() const;
    ZuProcessorSet enabledProcessors() const;
    ZuProcessorSet availableProcessors() const;
    // Silent, like setCpuAffinity(); ids that are not available stay disabled.
    void setEnabledProcessors(const ZuProcessorSet &enabled);

protected:
    virtual void resizeEvent(QResizeEvent *e);

private:
    QTimer *m_pTimer;
    QList<ZuCpuInfoWidget *> m_lstCpuWidget;
    std::unique_ptr<ZuEnableStates> m_pEnableStates;
    QQueue<float> m_queCpuUsage;
    CZuCpuInfoEx m_cpuInfo;
    ZuProcessorAvailability m_availability;
    ZuProcessorSelection *m_pSelection;
};

#endif // ZUCPUINFOWND_H
