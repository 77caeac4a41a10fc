#ifndef ZUCPUINFOWIDGET_H
#define ZUCPUINFOWIDGET_H

#include "zucpuinfoglobal.h"
#include "zuprocessoravailability.h"

#include <QtCore/QPoint>
#include <QtCore/QQueue>
#include <QtWidgets/QWidget>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

// The load meter of one processor: a 20 pixel high bar graph of the most
// recent load fractions, one column per sample with the newest at the
// right, and a 20 x 20 enable/disable button in its top-right corner that
// shows while the pointer is over it.
//
// The meter takes the keyboard focus by Tab; while it has the focus, the
// space bar toggles it exactly as a press in the button square does, and
// only while the button is offered. A frame marks the focused meter once
// the keyboard is used: Tab brought the focus, or a key was pressed on it.
// For screen readers the meter is named after its processor ("CPU 3") and
// described by its newest load and its look ("Load 42%, enabled"); both
// texts are translated and follow the index, the samples, the look and
// the application's language.
//
// A meter whose processor the application cannot use (setAvailability())
// shows a third look instead: a diagonal hatch and no bars, told apart
// from the other two by its pattern, not only its colour. It offers no
// button then, whatever setEnableShowBt() said: no glyph, no click, no
// space bar, no accessible toggle. A tooltip request anywhere on it, and
// its accessible description, say why: "CPU 5 is offline" or "CPU 5 is
// not available to this application", with the number of its name.
class ZUCPUINFO_EXPORT ZuCpuInfoWidget : public QWidget
{
    Q_OBJECT

public:
    // Builds an empty meter, 20 pixels high, enabled, offering its button,
    // with processor index 0, mouse tracking and Tab focus.
    explicit ZuCpuInfoWidget(QWidget *parent = 0);
    virtual ~ZuCpuInfoWidget();

    // The setters store their value only; the change shows at the next
    // paint. Of the accessible texts, setQueueIndex renews the name and
    // setEnabled the description at once; setEnableShowBt(false) takes a
    // glyph that shows away at once (below).

    // The processor index sent with enableState and named by the
    // accessible name.
    void setQueueIndex(int nIndex);
    // Chooses the enabled or disabled look. Hides QWidget::setEnabled: the
    // meter itself stays enabled, so that its button keeps working.
    void setEnabled(bool bEnabled);
    virtual QSize sizeHint() const;
    // Whether the enable/disable button is offered at all. Withdrawn while
    // the pointer is over it, the button's glyph goes at once: its square
    // is repainted.
    void setEnableShowBt(bool bEnableShowBt);
    // Whether the processor can be used, or why not (see above); Available
    // after construction. Unlike the setters above it repaints the meter
    // when the look changes, so that the new look shows at once.
    void setAvailability(ZuProcessorAvailability::State availability);
    ZuProcessorAvailability::State availability() const { return m_eAvailability; }

signals:
    // Emitted on a press in the button, or on the space bar while the meter
    // has the focus: 1 if the meter is now enabled, else 0.
    void enableState(int nEnableState, int nIndex);

public slots:
    // Appends a load fraction; the history keeps one sample more than the
    // meter is wide.
    void addCpuInfo(float cupInfo = 0);

protected:
    virtual bool event(QEvent *e);
    virtual void keyPressEvent(QKeyEvent *e);
    virtual void focusInEvent(QFocusEvent *e);
    virtual void focusOutEvent(QFocusEvent *e);
    virtual void changeEvent(QEvent *e);
    virtual void mousePressEvent(QMouseEvent *e);
    virtual void mouseReleaseEvent(QMouseEvent *e);
    virtual void mouseMoveEvent(QMouseEvent *e);
    virtual void leaveEvent(QEvent *e);
    virtual void paintEvent(QPaintEvent *e);

private:
    // The toggle of a press in the button square, of the space bar and of
    // the accessible action alike.
    void toggleByUser();
    // The button is offered and the processor can be used.
    bool buttonOffered() const;
    friend class ZuCpuInfoWidgetAccessible;

    QQueue<float> m_queCpuInfo;
    QPoint m_ptTip;
    QPoint m_ptTipGlobal;
    bool m_bEnableShowBt;
    bool m_bHover;
    bool m_bEnabled;
    bool m_bTipPending;
    int m_nQueueIndex;
    ZuProcessorAvailability::State m_eAvailability;
};

#endif // ZUCPUINFOWIDGET_H
