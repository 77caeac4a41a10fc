#include "zuquickcpumeter.h"

#include "zumeterbutton.h"
#include "zumetercolors.h"
#include "zumeterpainter.h"

#include <QtCore/QtNumeric>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>

namespace {

ZuMeterColors schemeColors(ZuQuickCpuMeter::ColorScheme eScheme)
{
    switch (eScheme) {
    case ZuQuickCpuMeter::PaletteColors:
        return ZuMeterColors::fromPalette(QGuiApplication::palette());
    case ZuQuickCpuMeter::HighContrastColors:
        return ZuMeterColors::highContrast(QGuiApplication::palette());
    case ZuQuickCpuMeter::ClassicColors:
        break;
    }
    return ZuMeterColors::standard();
}

} // namespace

ZuQuickCpuMeter::ZuQuickCpuMeter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // The widget's look, pixel for pixel: no smoothing of the painter's
    // lines, an image the size of the item.
    setAntialiasing(false);
    // The widget meter's size.
    setImplicitSize(80, 20);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
}

void ZuQuickCpuMeter::paint(QPainter *pPainter)
{
    // As the widget: nothing before the first sample.
    if (m_queHistory.isEmpty())
        return;
    const QSize size = QSize(int(width()), int(height()));
    const ZuMeterColors colors = schemeColors(m_eScheme);
    ZuMeterPainter meterPainter(*pPainter, size, colors);
    if (!m_bAvailable) {
        meterPainter.paintUnavailable();
        return;
    }
    meterPainter.paintGraph(m_queHistory, m_bEnabled, QRect(QPoint(0, 0), size));
    if (m_bHover)
        meterPainter.paintButtonGlyph(m_bEnabled);
}

QVariantList ZuQuickCpuMeter::history() const
{
    QVariantList lstHistory;
    lstHistory.reserve(m_queHistory.size());
    for (float fLoad : m_queHistory)
        lstHistory.append(double(fLoad));
    return lstHistory;
}

int ZuQuickCpuMeter::loadPercent() const
{
    // The widget meter's rule, on the same float samples.
    if (m_queHistory.isEmpty())
        return -1;
    const float fLoad = m_queHistory.last();
    if (qIsNaN(fLoad))
        return -1;
    if (fLoad <= 0.0f)
        return 0;
    if (fLoad >= 1.0f)
        return 100;
    return qRound(fLoad * 100.0f);
}

void ZuQuickCpuMeter::setHistory(const QVariantList &lstHistory)
{
    m_queHistory.clear();
    for (const QVariant &value : lstHistory)
        m_queHistory.enqueue(value.toFloat());
    emit historyChanged();
    update();
}

void ZuQuickCpuMeter::setProcessorEnabled(bool bEnabled)
{
    if (bEnabled == m_bEnabled)
        return;
    m_bEnabled = bEnabled;
    emit processorEnabledChanged();
    update();
}

void ZuQuickCpuMeter::setAvailable(bool bAvailable)
{
    if (bAvailable == m_bAvailable)
        return;
    m_bAvailable = bAvailable;
    emit availableChanged();
    update();
}

void ZuQuickCpuMeter::setCanToggle(bool bCanToggle)
{
    if (bCanToggle == m_bCanToggle)
        return;
    m_bCanToggle = bCanToggle;
    emit canToggleChanged();
    // A button withdrawn under the pointer takes its glyph with it.
    if (!bCanToggle)
        setButtonHovered(false);
}

void ZuQuickCpuMeter::setColorScheme(ColorScheme eScheme)
{
    if (eScheme == m_eScheme)
        return;
    m_eScheme = eScheme;
    emit colorSchemeChanged();
    update();
}

void ZuQuickCpuMeter::setButtonHovered(bool bHover)
{
    bHover = bHover && m_bCanToggle;
    if (bHover == m_bHover)
        return;
    m_bHover = bHover;
    emit buttonHoveredChanged();
    update();
}

bool ZuQuickCpuMeter::onButton(const QPointF &ptPos) const
{
    return zuMeterButtonSquare(int(width())).contains(ptPos.toPoint(), false);
}

void ZuQuickCpuMeter::hoverEnterEvent(QHoverEvent *e)
{
    setButtonHovered(onButton(e->position()));
}

void ZuQuickCpuMeter::hoverMoveEvent(QHoverEvent *e)
{
    setButtonHovered(onButton(e->position()));
}

void ZuQuickCpuMeter::hoverLeaveEvent(QHoverEvent *)
{
    setButtonHovered(false);
}

void ZuQuickCpuMeter::mousePressEvent(QMouseEvent *e)
{
    if (!m_bCanToggle || !m_bAvailable || !onButton(e->position())) {
        e->ignore();
        return;
    }
    e->accept();
    emit toggleRequested();
}

void ZuQuickCpuMeter::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && m_bCanToggle && m_bAvailable) {
        emit toggleRequested();
        return;
    }
    QQuickPaintedItem::keyPressEvent(e);
}
