#include "zucpuinfowidget.h"
#include "zucpuinsight.h"
#include "zumeterbutton.h"
#include "zucpuinfoaccessible.h"
#include "zumeterfocusframe.h"
#include "zumeterpainter.h"
#include "zudesktop.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QRect>
#include <QtCore/QStringList>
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
                                int nQueueIndex, const QString &strSplit)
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
    if (!strSplit.isEmpty() && availability == ZuProcessorAvailability::Available) {
        //: Accessible description of a load meter that shows its time split: %1 as above, %2 the split ("user 40%, system 10%, idle 50%").
        strDescription = ZuCpuInfoWidget::tr("%1; %2").arg(strDescription, strSplit);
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

ZuInsightColors schemeInsightColors(ZuCpuInfoWidget::ColorScheme colorScheme, const QPalette &palette)
{
    switch (colorScheme) {
    case ZuCpuInfoWidget::PaletteColors:
        return ZuInsightColors::fromPalette(palette);
    case ZuCpuInfoWidget::HighContrastColors:
        return ZuInsightColors::highContrast(palette);
    case ZuCpuInfoWidget::SystemColors:
        return systemHighContrast() ? ZuInsightColors::highContrast(palette) : ZuInsightColors::fromPalette(palette);
    case ZuCpuInfoWidget::ClassicColors:
        break;
    }
    return ZuInsightColors::standard();
}

QString kindText(ZuCpuTimeSplit::Kind kind)
{
    switch (kind) {
    //: A kind of processor time in a meter's time split.
    case ZuCpuTimeSplit::User: return ZuCpuInfoWidget::tr("user");
    //: A kind of processor time: user mode at a lowered priority.
    case ZuCpuTimeSplit::Nice: return ZuCpuInfoWidget::tr("nice");
    //: A kind of processor time: kernel mode.
    case ZuCpuTimeSplit::System: return ZuCpuInfoWidget::tr("system");
    //: A kind of processor time: hardware interrupts.
    case ZuCpuTimeSplit::Irq: return ZuCpuInfoWidget::tr("irq");
    //: A kind of processor time: software interrupts.
    case ZuCpuTimeSplit::SoftIrq: return ZuCpuInfoWidget::tr("softirq");
    //: A kind of processor time: idle while input or output was pending.
    case ZuCpuTimeSplit::IoWait: return ZuCpuInfoWidget::tr("iowait");
    //: A kind of processor time: taken by the hypervisor for another virtual machine.
    case ZuCpuTimeSplit::Steal: return ZuCpuInfoWidget::tr("steal");
    //: A kind of processor time: running a guest's virtual processor.
    case ZuCpuTimeSplit::Guest: return ZuCpuInfoWidget::tr("guest");
    //: A kind of processor time on Windows: deferred procedure calls.
    case ZuCpuTimeSplit::Dpc: return ZuCpuInfoWidget::tr("DPC");
    //: A kind of processor time on Windows: interrupt service routines.
    case ZuCpuTimeSplit::Interrupt: return ZuCpuInfoWidget::tr("interrupt");
    //: A kind of processor time: idle.
    case ZuCpuTimeSplit::Idle: return ZuCpuInfoWidget::tr("idle");
    case ZuCpuTimeSplit::KindCount: break;
    }
    return QString();
}

// "user 40%, system 10%, idle 50%": the kinds of the stack's order that
// took any time, then idle; each rounded to a whole percent.
QString splitText(const ZuCpuTimeSplit &split)
{
    QStringList lstParts;
    QVector<ZuCpuTimeSplit::Kind> vecKinds = ZuMeterPainter::stackOrder();
    vecKinds.append(ZuCpuTimeSplit::Idle);
    for (ZuCpuTimeSplit::Kind kind : vecKinds) {
        const double dFraction = split.fraction(kind);
        if (dFraction <= 0.0 && kind != ZuCpuTimeSplit::Idle)
            continue;
        //: One kind of a time split: %1 the kind ("user"), %2 its share of the interval in percent.
        lstParts.append(ZuCpuInfoWidget::tr("%1 %2%").arg(kindText(kind)).arg(qRound(dFraction * 100.0)));
    }
    return lstParts.join(QString::fromLatin1(", "));
}

QString clockSourceText(ZuCpuClock::Source source)
{
    switch (source) {
    case ZuCpuClock::CpuFreq: return QString::fromLatin1("cpufreq");
    case ZuCpuClock::CpuInfo: return QString::fromLatin1("/proc/cpuinfo");
    case ZuCpuClock::PowerInformation: return QString::fromLatin1("CallNtPowerInformation");
    case ZuCpuClock::NotAvailable: break;
    }
    return QString();
}

// The meter's name, and its processor's capacity group where it has one:
// "CPU 3", or "CPU 3, big core".
QString nameWithGroup(int nIndex, const QString &strGroup)
{
    //: First line of a meter's tooltip while it shows more than its load; %1 as in "CPU %1".
    const QString strName = ZuCpuInfoWidget::tr("CPU %1").arg(nIndex);
    if (strGroup.isEmpty())
        return strName;
    //: A meter's tooltip on a big.LITTLE machine: %1 its name ("CPU 3"), %2 its capacity group ("big core").
    return ZuCpuInfoWidget::tr("%1, %2").arg(strName, strGroup);
}

} // namespace

class ZuCpuInfoWidgetPrivate
{
public:
    QString strPlace;
    // The processor's capacity group ("big core"), for the tooltip.
    QString strCapacityGroup;
    ZuCpuInfoWidget::ColorScheme colorScheme = ZuCpuInfoWidget::ClassicColors;
    ZuProcessorAvailability::State eAvailability = ZuProcessorAvailability::Available;

    // The options beyond the load, and the values handed for them.
    bool bBreakdown = false;
    bool bOwnShare = false;
    bool bClock = false;
    QQueue<ZuCpuTimeSplit> queSplits;
    QQueue<float> queOwnShares;
    QString strOwnShareReason;
    ZuCpuClock clock;
    bool bClockSet = false;

    bool insightShown() const { return bBreakdown || bOwnShare || bClock; }
    // The end of the accessible description while the split is shown.
    QString splitDescription() const
    {
        if (!bBreakdown || queSplits.isEmpty() || !queSplits.last().isValid())
            return QString();
        return splitText(queSplits.last());
    }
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
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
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
        renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
}

void ZuCpuInfoWidget::setEnabled(bool bEnabled)
{
    // Only the look changes: the meter stays enabled for input, so that its
    // button can switch a disabled processor back on.
    m_bEnabled = bEnabled;
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
}

void ZuCpuInfoWidget::setPlaceText(const QString &strPlace)
{
    d->strPlace = strPlace;
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
}

void ZuCpuInfoWidget::setCapacityGroupText(const QString &strGroup)
{
    d->strCapacityGroup = strGroup;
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
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
    update();
}

ZuProcessorAvailability::State ZuCpuInfoWidget::availability() const
{
    return d->eAvailability;
}

void ZuCpuInfoWidget::setBreakdownShown(bool bShown)
{
    if (bShown == d->bBreakdown)
        return;
    d->bBreakdown = bShown;
    if (!bShown)
        d->queSplits.clear();
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
    update();
}

bool ZuCpuInfoWidget::isBreakdownShown() const
{
    return d->bBreakdown;
}

void ZuCpuInfoWidget::addTimeSplit(const ZuCpuTimeSplit &split)
{
    // As long as the loads' history, so that the columns match.
    d->queSplits.enqueue(split);
    while (d->queSplits.size() > width() + 1)
        d->queSplits.dequeue();
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
    if (d->bBreakdown)
        update();
}

void ZuCpuInfoWidget::setOwnShareShown(bool bShown)
{
    if (bShown == d->bOwnShare)
        return;
    d->bOwnShare = bShown;
    if (!bShown) {
        d->queOwnShares.clear();
        d->strOwnShareReason.clear();
    }
    update();
}

bool ZuCpuInfoWidget::isOwnShareShown() const
{
    return d->bOwnShare;
}

void ZuCpuInfoWidget::addOwnShare(double dShare)
{
    d->strOwnShareReason.clear();
    d->queOwnShares.enqueue(float(dShare));
    while (d->queOwnShares.size() > width() + 1)
        d->queOwnShares.dequeue();
    if (d->bOwnShare)
        update();
}

void ZuCpuInfoWidget::setOwnShareNotAvailable(const QString &strReason)
{
    d->strOwnShareReason = strReason;
    d->queOwnShares.clear();
    if (d->bOwnShare)
        update();
}

void ZuCpuInfoWidget::setClockShown(bool bShown)
{
    d->bClock = bShown;
    if (!bShown) {
        d->clock = ZuCpuClock();
        d->bClockSet = false;
    }
}

bool ZuCpuInfoWidget::isClockShown() const
{
    return d->bClock;
}

void ZuCpuInfoWidget::setClock(const ZuCpuClock &clock)
{
    d->clock = clock;
    d->bClockSet = true;
}

QString ZuCpuInfoWidget::insightText() const
{
    if (!d->insightShown())
        return QString();
    QStringList lstLines(nameWithGroup(m_nQueueIndex, d->strCapacityGroup));
    if (d->bBreakdown) {
        if (d->queSplits.isEmpty() || !d->queSplits.last().isValid())
            //: Tooltip line of a meter's time split before it has one.
            lstLines.append(tr("time split: not measured yet"));
        else
            lstLines.append(splitText(d->queSplits.last()));
    }
    if (d->bClock) {
        if (!d->bClockSet)
            //: Tooltip line of a meter's clock before it was read.
            lstLines.append(tr("clock: not read yet"));
        else if (d->clock.isAvailable())
            //: Tooltip line: %1 the processor's clock in MHz, %2 where it was read ("cpufreq").
            lstLines.append(tr("clock %1 MHz (%2)").arg(qRound64(d->clock.megaHertz())).arg(clockSourceText(d->clock.source())));
        else
            //: Tooltip line: the system tells no clock; %1 why.
            lstLines.append(tr("clock: not available (%1)").arg(d->clock.reason()));
    }
    if (d->bOwnShare) {
        if (!d->strOwnShareReason.isEmpty())
            //: Tooltip line: this application's own share cannot be measured; %1 why.
            lstLines.append(tr("own share: not available (%1)").arg(d->strOwnShareReason));
        else if (d->queOwnShares.isEmpty())
            //: Tooltip line of this application's own share before it was measured.
            lstLines.append(tr("own share: not measured yet"));
        else
            //: Tooltip line: %1 the percent of the processor's time this application used.
            lstLines.append(tr("own share %1%").arg(qRound(double(d->queOwnShares.last()) * 100.0)));
    }
    return lstLines.join(QLatin1Char('\n'));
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
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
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
    // Outside the button square, the options shown tell their values.
    if (e->type() == QEvent::ToolTip && d->insightShown() && !(buttonOffered() && m_bHover)) {
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), insightText(), this);
        return true;
    }
    // On a big.LITTLE machine, outside the square, the meter names its
    // processor's capacity group.
    if (e->type() == QEvent::ToolTip && !d->strCapacityGroup.isEmpty() && !(buttonOffered() && m_bHover)) {
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), nameWithGroup(m_nQueueIndex, d->strCapacityGroup),
                           this);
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
        renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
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
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled, d->strPlace, d->eAvailability, m_nQueueIndex,
                               d->splitDescription());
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
            if (d->bBreakdown || d->bOwnShare) {
                meterPainter.paintInsight(m_queCpuInfo, d->bBreakdown ? &d->queSplits : nullptr,
                                          d->bOwnShare ? &d->queOwnShares : nullptr, colors.look(m_bEnabled),
                                          schemeInsightColors(d->colorScheme, palette()));
            }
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
