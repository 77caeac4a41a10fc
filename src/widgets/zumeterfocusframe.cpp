#include "zumeterfocusframe.h"

#include <QtCore/QEvent>
#include <QtCore/QLatin1String>
#include <QtGui/QPainter>
#include <QtGui/QPalette>

namespace {

bool isKeyboardFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason;
}

} // namespace

ZuMeterFocusFrame::ZuMeterFocusFrame(QWidget *pMeter)
    : QWidget(pMeter)
    , m_bKeyboardFocus(false)
{
    setObjectName(QLatin1String("zuFocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(pMeter->rect());
    pMeter->installEventFilter(this);
}

ZuMeterFocusFrame *ZuMeterFocusFrame::of(QWidget *pMeter)
{
    return static_cast<ZuMeterFocusFrame *>(
        pMeter->findChild<QWidget *>(QLatin1String("zuFocusFrame"), Qt::FindDirectChildrenOnly));
}

void ZuMeterFocusFrame::focusChanged(QWidget *pMeter, bool bIn, Qt::FocusReason reason)
{
    ZuMeterFocusFrame *pFrame = of(pMeter);
    const bool bTransient = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    if (bIn && isKeyboardFocusReason(reason)) {
        if (!pFrame)
            pFrame = new ZuMeterFocusFrame(pMeter);
        pFrame->m_bKeyboardFocus = true;
    } else if (!pFrame) {
        return;
    } else if (!bTransient) {
        pFrame->m_bKeyboardFocus = false;
    }
    pFrame->setVisible(bIn && pFrame->m_bKeyboardFocus);
}

void ZuMeterFocusFrame::keyPressed(QWidget *pMeter)
{
    if (!pMeter->hasFocus())
        return;
    ZuMeterFocusFrame *pFrame = of(pMeter);
    if (!pFrame)
        pFrame = new ZuMeterFocusFrame(pMeter);
    pFrame->m_bKeyboardFocus = true;
    pFrame->show();
}

bool ZuMeterFocusFrame::eventFilter(QObject *pObject, QEvent *e)
{
    if (pObject == parent() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void ZuMeterFocusFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
