#ifndef DEMOWINDOW_H
#define DEMOWINDOW_H

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QMainWindow>

#include <vector>

class QCloseEvent;
class QLabel;
class QSpinBox;
class LoadWorkers;
class ZuCpuInfoWnd;

// The demo host's main window: the processor panel, a load control whose
// busy threads run only on the enabled processors, and labels with the mean
// load, the affinity mask and the number of enabled processors. Every
// change of the mask is also printed on standard output for scripts.
class DemoWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum { MaxLoadThreads = 256 };

    explicit DemoWindow(LoadWorkers *pLoad, QWidget *parent = 0);
    virtual ~DemoWindow();

    ZuCpuInfoWnd *panel() const;
    int processorCount() const;

    // Brings back the number of enabled processors the user chose last
    // time, when the stored value is an int from 1 to the processor count.
    // False, after a message on standard error, when a stored value is
    // unusable; true otherwise (also when nothing was stored).
    bool restoreEnabledCount(const QVariant &storedCount);
    // Disables the listed processors on top of the current choice.
    void disableProcessors(const QList<int> &lstProcessors);

    void setLoad(int nThreads);
    void setScreenshotPath(const QString &strPath);
    bool screenshotFailed() const;
    void setPrintGeometry(bool bPrint);
    void setPrintUsage(bool bPrint);

    // The processors (indexes) whose bit is set in the mask, and how many
    // of them there are among nCount processors.
    static std::vector<int> processorsOfMask(int mask, int nCount);
    static int enabledCountOfMask(int mask, int nCount);

protected:
    virtual void closeEvent(QCloseEvent *e);

private slots:
    void onTotleCpuUsage(const QString &strUsage);
    void onCpuAffinityChanged(int mask);
    void onLoadChanged(int nThreads);
    void syncPreferences();

private:
    void applyMask(int mask);
    void printGeometry();

    LoadWorkers *m_pLoad;
    ZuCpuInfoWnd *m_pPanel;
    QSpinBox *m_pLoadSpin;
    QLabel *m_pMaskLabel;
    QLabel *m_pUsageLabel;
    QString m_strScreenshotPath;
    int m_nCpuNumber;
    bool m_bScreenshotFailed;
    bool m_bPrintGeometry;
    bool m_bPrintUsage;
    bool m_bReady;
};

#endif // DEMOWINDOW_H
