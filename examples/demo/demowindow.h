#ifndef DEMOWINDOW_H
#define DEMOWINDOW_H

#include "zuprocessorset.h"
#include "zuprocessortopology.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QMainWindow>

class QCloseEvent;
class QLabel;
class QSpinBox;
class LoadWorkers;
class ZuCpuInfoWidget;
class ZuCpuInfoWnd;
class ZuPref;

// The demo host's main window: the processor panel, a load control whose
// busy threads run only on the enabled processors, and labels with the mean
// load, the affinity mask, the enabled processors and those the demo cannot
// use, and a line on the machine's topology: a summary ("16 processors,
// 8 cores, 1 node"), or the place of the processor whose meter is under the
// pointer. Every change of the enabled set is also printed on standard output
// for scripts, and the panel stores it, exactly, under the demo's own key.
class DemoWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum { MaxLoadThreads = 256 };

    explicit DemoWindow(LoadWorkers *pLoad, QWidget *parent = nullptr);
    ~DemoWindow() override;

    ZuCpuInfoWnd *panel() const;
    int processorCount() const;

    // Brings back the processors the user chose last time: the number
    // stored under the panel's "SettingCpuCoreCount", when that is an int
    // from 1 to the processor count, then the exact set that the panel
    // keeps under the demo's key "DemoEnabledProcessors" (list text such
    // as "0-3,5"), less the processors not available now; where that set
    // is unusable or holds no available processor, the count holds. An
    // unusable value is passed over after a message on standard error.
    void restoreChoice(const ZuPref &prefs);
    // Disables the listed processors (meter indexes) on top of the current
    // choice; false, with nothing changed, when that would leave none.
    bool disableProcessors(const QList<int> &lstProcessors);
    // Tells the user, on standard error and in the window, when the store
    // refuses its file or a write fails: the choice then holds for this
    // session only.
    void watchStore(ZuPref *pPrefs);

    void setLoad(int nThreads);
    void setScreenshotPath(const QString &strPath);
    bool screenshotFailed() const;
    void setPrintGeometry(bool bPrint);
    void setPrintUsage(bool bPrint);
    // Lets the meters wrap into rows no narrower than nMinWidth pixels (0:
    // the single row), ordered by topology or not, and makes the window as
    // wide as a screenful at most.
    void setWrapped(int nMinWidth, bool bTopologyOrder);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *pWatched, QEvent *e) override;

private Q_SLOTS:
    void onTotleCpuUsage(const QString &strUsage);
    void onCpuAffinityChanged(int mask);
    void onEnabledProcessorsChanged(const ZuProcessorSet &enabled);
    void onAvailableProcessorsChanged(const ZuProcessorSet &available);
    void onLoadChanged(int nThreads);
    void onStoreWriteFailed(const QString &strKey, const QString &strReason);

private:
    void restoreEnabledCount(const QVariant &storedCount);
    // Pins the load threads to the panel's enabled set and shows it.
    void applyEnabled(const ZuProcessorSet &enabled);
    ZuProcessorSet unavailableProcessors() const;
    void printGeometry();
    QString topologySummary() const;

    LoadWorkers *m_pLoad;
    ZuCpuInfoWnd *m_pPanel;
    // The quota line last printed; empty while the panel shows none.
    QString m_strQuotaPrinted;
    QSpinBox *m_pLoadSpin;
    QLabel *m_pMaskLabel;
    QLabel *m_pUsageLabel;
    QLabel *m_pTopologyLabel;
    // The store's trouble, shown while there is any.
    QLabel *m_pStoreLabel;
    // The last reason printed on standard error, so that every toggle does
    // not repeat it.
    QString m_strStoreReason;
    ZuProcessorTopology m_topology;
    QList<ZuCpuInfoWidget *> m_lstMeters;
    QString m_strScreenshotPath;
    int m_nCpuNumber;
    // The ids of every meter's processor.
    ZuProcessorSet m_setProcessors;
    // What the load threads were last pinned to.
    ZuProcessorSet m_setEnabled;
    // The mask of the last cpuAffinityChanged(), printed with the set that
    // follows it.
    int m_nLastMask;
    bool m_bScreenshotFailed;
    bool m_bPrintGeometry;
    bool m_bPrintUsage;
    bool m_bReady;
};

#endif // DEMOWINDOW_H
