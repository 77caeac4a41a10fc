#include "zucpuinfowidget.h"
#include "zumeterbutton.h"
#include "zucpuinfoaccessible.h"
#include "zumeterfocusframe.h"
#include "zumeterpainter.h"
#include "zudesktop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QRect>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QRegion>
#include <QtWidgets/QToolTip>
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
#include <QtGui/QAccessibilityHints>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#endif

namespace {

// The one place that knows how each Qt major names a mouse event's
// positions (Qt 6 deprecates pos() and globalPos()).
QPoint localPosOf(const QMouseEvent *e)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return e->position().toPoint();
#else
    return e->pos();
#endif
}

QPoint globalPosOf(const QMouseEvent *e)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return e->globalPosition().toPoint();
#else
    return e->globalPos();
#endif
}

void renewAccessibleName(QWidget *pMeter, int nQueueIndex)
{
    //: Accessible name of a load meter; %1 is its processor's index, counted from 0.
    const QString strName = ZuCpuInfoWidget::tr("CPU %1").arg(nQueueIndex);
    if (pMeter->accessibleName() != strName)
        pMeter->setAccessibleName(strName);
}

// Why the processor cannot be used, for its tooltip and its accessible
// description; empty while it can. The number is that of the accessible
// name.
QString unavailableText(ZuProcessorAvailability::State availability, int nQueueIndex)
{
    switch (availability) {
    case ZuProcessorAvailability::Offline:
        //: Tooltip and accessible description of a meter whose processor the system has taken offline; %1 as in "CPU %1".
        return ZuCpuInfoWidget::tr("CPU %1 is offline").arg(nQueueIndex);
    case ZuProcessorAvailability::NotAllowed:
        //: Tooltip and accessible description of a meter whose processor this application may not run on (its affinity, a container); %1 as in "CPU %1".
        return ZuCpuInfoWidget::tr("CPU %1 is not available to this application").arg(nQueueIndex);
    case ZuProcessorAvailability::Available:
        break;
    }
    return QString();
}

// Runs once a second per meter: one string is made, and it is handed on
// only when it differs, so that screen readers hear of real changes only.
// An unavailable processor is described by why it is.
void renewAccessibleDescription(QWidget *pMeter, const QQueue<float> &queCpuInfo, bool bEnabled,
                                const QString &strPlace, ZuProcessorAvailability::State availability,
                                int nQueueIndex)
{
    const int nPercent = ZuCpuInfoAccessible::loadPercent(queCpuInfo);
    QString strDescription;
    if (availability != ZuProcessorAvailability::Available) {
        strDescription = unavailableText(availability, nQueueIndex);
    } else if (nPercent < 0 && bEnabled) {
        //: Accessible description of a load meter that has no load figure yet.
        strDescription = ZuCpuInfoWidget::tr("Enabled");
    } else if (nPercent < 0) {
        //: Accessible description of a load meter that has no load figure yet.
        strDescription = ZuCpuInfoWidget::tr("Disabled");
    } else if (bEnabled) {
        //: Accessible description of a load meter; %1 is its processor's newest load in percent.
        strDescription = ZuCpuInfoWidget::tr("Load %1%, enabled").arg(nPercent);
    } else {
        //: Accessible description of a load meter; %1 is its processor's newest load in percent.
        strDescription = ZuCpuInfoWidget::tr("Load %1%, disabled").arg(nPercent);
    }
    if (!strPlace.isEmpty()) {
        //: Accessible description of a load meter: %1 its load and look as above, %2 its processor's place ("core 3, thread 1, node 0").
        strDescription = ZuCpuInfoWidget::tr("%1, %2").arg(strDescription, strPlace);
    }
    if (pMeter->accessibleDescription() != strDescription)
        pMeter->setAccessibleDescription(strDescription);
}

// Whether the user has switched on the system's high-contrast setting. Qt
// reports it from 6.10 on; before that only the platform layer can tell
// (on Windows). Asked at every paint: a change of the setting changes the
// system's colours too, and so comes with a palette change that repaints.
bool systemHighContrast()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
    if (QGuiApplication::styleHints()->accessibility()->contrastPreference() == Qt::ContrastPreference::HighContrast)
        return true;
#endif
    return ZuPlatform::highContrastActive();
}

ZuMeterColors schemeColors(ZuCpuInfoWidget::ColorScheme colorScheme, const QPalette &palette)
{
    switch (colorScheme) {
    case ZuCpuInfoWidget::PaletteColors:
        return ZuMeterColors::fromPalette(palette);
    case ZuCpuInfoWidget::HighContrastColors:
        return ZuMeterColors::highContrast(palette);
    case ZuCpuInfoWidget::SystemColors:
        return systemHighContrast() ? ZuMeterColors::highContrast(palette) : ZuMeterColors::fromPalette(palette);
    case ZuCpuInfoWidget::ClassicColors:
        break;
    }
    return ZuMeterColors::standard();
}

} // namespace

class ZuCpuInfoWidgetPrivate
{
public:
    QString strPlace;
    ZuCpuInfoWidget::ColorScheme colorScheme = ZuCpuInfoWidget::ClassicColors;
    ZuProcessorAvailability::State eAvailability = ZuProcessorAvailability::Available;
};

ZuCpuInfoWidget::ZuCpuInfoWidget(QWidget *parent)
    : QWidget(parent)
    , m_queCpuInfo()
    , m_ptTip(0, 0)
    , m_ptTipGlobal(0, 0)
    , m_bEnableShowBt(true)
    , m_bHover(false)
    , m_bEnabled(true)
    , m_bTipPending(false)
    , m_nQueueIndex(0)
    , d(new ZuCpuInfoWidgetPrivate)
{
    ZuCpuInfoAccessible::installFactory();
    setAttribute(Qt::WA_MouseTracking, true);
    setFixedHeight(20);
    // Reached by Tab, not by a click: a click in the square must not take
    // the focus from the host's own widgets.
    setFocusPolicy(Qt::TabFocus);
    renewAccessibleName(this, m_nQueueIndex);
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
}

ZuCpuInfoWidget::~ZuCpuInfoWidget()
{
    delete d;
}

void ZuCpuInfoWidget::setQueueIndex(int nIndex)
{
    m_nQueueIndex = nIndex;
    renewAccessibleName(this, m_nQueueIndex);
    // The reason a processor cannot be used names it too.
    if (d->eAvailability != ZuProcessorAvailability::Available)
        renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
}

void ZuCpuInfoWidget::setEnabled(bool bEnabled)
{
    // Only the look changes: the meter stays enabled for input, so that its
    // button can switch a disabled processor back on.
    m_bEnabled = bEnabled;
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
}

void ZuCpuInfoWidget::setPlaceText(const QString &strPlace)
{
    d->strPlace = strPlace;
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
}

QSize ZuCpuInfoWidget::sizeHint() const
{
    return QSize(80, 40);
}

void ZuCpuInfoWidget::setEnableShowBt(bool bEnableShowBt)
{
    m_bEnableShowBt = bEnableShowBt;
    // A button withdrawn under the pointer takes its glyph with it at once;
    // left to the next move, the square would go on offering a click that
    // does nothing. Only a glyph on screen costs a repaint, of its square.
    if (!bEnableShowBt && m_bHover) {
        m_bHover = false;
        if (!m_queCpuInfo.isEmpty())
            update(QRegion(zuMeterButtonSquare(width())));
    }
}

void ZuCpuInfoWidget::setColorScheme(ColorScheme colorScheme)
{
    if (colorScheme == d->colorScheme)
        return;
    d->colorScheme = colorScheme;
    update();
}

ZuCpuInfoWidget::ColorScheme ZuCpuInfoWidget::colorScheme() const
{
    return d->colorScheme;
}

void ZuCpuInfoWidget::setAvailability(ZuProcessorAvailability::State availability)
{
    if (availability == d->eAvailability)
        return;
    d->eAvailability = availability;
    // No button while unavailable, and so no glyph under the pointer.
    if (d->eAvailability != ZuProcessorAvailability::Available)
        m_bHover = false;
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
    update();
}

ZuProcessorAvailability::State ZuCpuInfoWidget::availability() const
{
    return d->eAvailability;
}

bool ZuCpuInfoWidget::buttonOffered() const
{
    return m_bEnableShowBt && d->eAvailability == ZuProcessorAvailability::Available;
}

void ZuCpuInfoWidget::addCpuInfo(float cupInfo)
{
    const int nCount = m_queCpuInfo.size();
    const int nWidth = width();
    const int nPercentBefore = ZuCpuInfoAccessible::loadPercent(m_queCpuInfo);
    m_queCpuInfo.enqueue(cupInfo);
    if (nCount > nWidth)
        m_queCpuInfo.dequeue();
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
    ZuCpuInfoAccessible::announceLoad(this, nPercentBefore, ZuCpuInfoAccessible::loadPercent(m_queCpuInfo));
    update();
}

bool ZuCpuInfoWidget::event(QEvent *e)
{
    // A processor that cannot be used says why, wherever the pointer is.
    if (e->type() == QEvent::ToolTip && d->eAvailability != ZuProcessorAvailability::Available) {
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(),
                           unavailableText(d->eAvailability, m_nQueueIndex), 0);
        return true;
    }
    if (e->type() != QEvent::ToolTip || !buttonOffered())
        return QWidget::event(e);

    QHelpEvent *pHelp = static_cast<QHelpEvent *>(e);
    if (!m_bHover) {
        // Left unaccepted, the request travels on to the parent widgets.
        QToolTip::hideText();
        e->ignore();
        return true;
    }

    m_ptTip = pHelp->pos();
    m_ptTipGlobal = pHelp->globalPos();
    const QString strTip = m_bEnabled ? tr("Disable CPU") : tr("Enable CPU");
    QToolTip::showText(pHelp->globalPos(), strTip, 0);
    return true;
}

void ZuCpuInfoWidget::keyPressEvent(QKeyEvent *e)
{
    // The space bar is the keyboard's press in the button square: the same
    // toggle and signal, under the same rule (only while the button is
    // offered). Auto-repeats are taken but toggle nothing, so that a key
    // held down does not flicker the processor on and off. Any other key,
    // and the space bar while no button is offered, goes the usual way.
    ZuMeterFocusFrame::keyPressed(this);
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    if (!buttonOffered() || e->key() != Qt::Key_Space || modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (e->isAutoRepeat())
        return;

    toggleByUser();
}

// Nothing the meter itself paints depends on the focus, so the base
// class's repaint of the whole meter on every focus change is left out;
// the focus frame is a child widget and shows or hides by itself.
void ZuCpuInfoWidget::focusInEvent(QFocusEvent *e)
{
    ZuMeterFocusFrame::focusChanged(this, true, e->reason());
}

void ZuCpuInfoWidget::focusOutEvent(QFocusEvent *e)
{
    ZuMeterFocusFrame::focusChanged(this, false, e->reason());
}

void ZuCpuInfoWidget::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange) {
        renewAccessibleName(this, m_nQueueIndex);
        renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
    }
    // The base class repaints the whole meter on a palette change, which is
    // what the schemes that take their colours from the palette need.
    QWidget::changeEvent(e);
}

void ZuCpuInfoWidget::mousePressEvent(QMouseEvent *e)
{
    if (!buttonOffered() || !zuMeterButtonSquare(width()).contains(localPosOf(e), false))
        return;

    toggleByUser();
}

void ZuCpuInfoWidget::toggleByUser()
{
    m_bEnabled = !m_bEnabled;
    update();
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex);
    emit enableState(m_bEnabled ? 1 : 0, m_nQueueIndex);
}

void ZuCpuInfoWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (!buttonOffered() || !zuMeterButtonSquare(width()).contains(localPosOf(e), false))
        return;

    m_ptTip = localPosOf(e);
    m_ptTipGlobal = globalPosOf(e);
    m_bTipPending = true;
}

void ZuCpuInfoWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (!buttonOffered()) {
        m_bHover = false;
        return;
    }

    const QRect rcButton = zuMeterButtonSquare(width());
    m_bHover = rcButton.contains(localPosOf(e), false);
    update(QRegion(rcButton));
}

void ZuCpuInfoWidget::leaveEvent(QEvent *e)
{
    if (e->type() != QEvent::Leave)
        return;

    // The pointer is gone, so is the hover, whatever the button's state;
    // the square is repainted while the button is offered, or when it still
    // had a glyph to take away.
    const bool bRepaint = buttonOffered() || m_bHover;
    m_bHover = false;
    if (bRepaint)
        update(QRegion(zuMeterButtonSquare(width())));
}

void ZuCpuInfoWidget::paintEvent(QPaintEvent *e)
{
    if (!m_queCpuInfo.isEmpty()) {
        QPainter painter(this);
        const ZuMeterColors colors = schemeColors(d->colorScheme, palette());
        ZuMeterPainter meterPainter(painter, size(), colors);
        if (d->eAvailability != ZuProcessorAvailability::Available) {
            meterPainter.paintUnavailable();
        } else {
            meterPainter.paintGraph(m_queCpuInfo, m_bEnabled, e->rect());
            if (m_bHover)
                meterPainter.paintButtonGlyph(m_bEnabled);
        }
    }

    // After a click the tooltip is asked for again, so that it names the
    // action the button now offers (or disappears if the pointer has left).
    // The flag is cleared before the request goes out, so that a handler
    // which repaints synchronously cannot issue it again and again.
    if (m_bTipPending) {
        m_bTipPending = false;
        QHelpEvent helpEvent(QEvent::ToolTip, m_ptTip, m_ptTipGlobal);
        QCoreApplication::sendEvent(this, &helpEvent);
    }
}
