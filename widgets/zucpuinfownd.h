#ifndef ZUCPUINFOWND_H
#define ZUCPUINFOWND_H

#include "zucpuinfoglobal.h"
#include "zucpuinfoex.h"

#include <QtCore/QList>
#include <QtCore/QQueue>
#include <QtWidgets/QWidget>

class QResizeEvent;
class QTimer;
class ZuCpuInfoWidget;

class ZUCPUINFO_EXPORT ZuCpuInfoWnd : public QWidget
{
    Q_OBJECT

public:
    ZuCpuInfoWnd();
    virtual ~ZuCpuInfoWnd();

signals:
    void totleCpuUsage(const QString &strTotleCpuUsage);
    void cpuAffinityChanged(int mask);

public slots:
    void showCpuUsage();
    void onCpuEnableStatusChanged(int nEnableState, int nIndex);
    void setCpuEnableNumber(int cpuNumber);
    int cpuMask();
    void setCpuAffinity(int mask);

protected:
    virtual void resizeEvent(QResizeEvent *e);

private:
    QTimer *m_pTimer;
    QList<ZuCpuInfoWidget *> m_lstCpuWidget;
    QList<int> m_lstEnableState;
    QQueue<float> m_queCpuUsage;
    CZuCpuInfoEx m_cpuInfo;
};

#endif // ZUCPUINFOWND_H
