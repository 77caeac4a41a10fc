#ifndef ZUCPUINFOWIDGET_H
#define ZUCPUINFOWIDGET_H

#include "zucpuinfoglobal.h"

#include <QtCore/QPoint>
#include <QtCore/QQueue>
#include <QtWidgets/QWidget>

class QEvent;
class QMouseEvent;
class QPaintEvent;

class ZUCPUINFO_EXPORT ZuCpuInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZuCpuInfoWidget(QWidget *parent = 0);
    virtual ~ZuCpuInfoWidget();

    void setQueueIndex(int nIndex);
    void setEnabled(bool bEnabled);
    virtual QSize sizeHint() const;
    void setEnableShowBt(bool bEnableShowBt);

signals:
    void enableState(int nEnableState, int nIndex);

public slots:
    void addCpuInfo(float cupInfo = 0);

protected:
    virtual bool event(QEvent *e);
    virtual void mousePressEvent(QMouseEvent *e);
    virtual void mouseReleaseEvent(QMouseEvent *e);
    virtual void mouseMoveEvent(QMouseEvent *e);
    virtual void leaveEvent(QEvent *e);
    virtual void paintEvent(QPaintEvent *e);

private:
    QQueue<float> m_queCpuInfo;
    QPoint m_ptTip;
    QPoint m_ptTipGlobal;
    bool m_bEnableShowBt;
    bool m_bHover;
    bool m_bEnabled;
    bool m_bTipPending;
    int m_nQueueIndex;
};

#endif // ZUCPUINFOWIDGET_H
