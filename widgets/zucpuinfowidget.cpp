#include "zucpuinfowidget.h"
#include "zumeterfocusframe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLineF>
#include <QtCore/QtNumeric>
#include <QtCore/QRect>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFocusEvent>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QPen>
#include <QtGui/QRegion>
#include <QtGui/QTransform>
#include <QtWidgets/QToolTip>

namespace {

const int kButtonSize = 20;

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

// The hot square of the enable/disable button: the 20 x 20 pixels in the
// top-right corner, worked out from the current width.
QRect buttonSquare(int nWidth)
{
    return QRect(nWidth - kButtonSize, 0, kButtonSize, kButtonSize);
}

// The checkerboard of a Qt::Dense4Pattern brush as a texture: the
// pattern's pixels in colour, the others left as they are.
QImage checkerboard(const QColor &color)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(1, 0, color.rgba());
    image.setPixel(0, 1, color.rgba());
    return image;
}

// A line of a one-pixel pen between integer points. Unscaled, the
// rasteriser puts such a line on the pixels right of and below the points;
// scaled, the pen is stroked about its centre, so the line is moved to the
// pixel centres to cover the same pixels, magnified.
void drawThinLine(QPainter &painter, bool bScaled, int x1, int y1, int x2, int y2)
{
    if (!bScaled)
        painter.drawLine(x1, y1, x2, y2);
    else
        painter.drawLine(QLineF(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5));
}

QPen glyphPen(Qt::GlobalColor color, qreal width)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The row that a sample's bar starts at, held inside [-1, h] (rows beyond
// the meter are clipped anyway, and the bound keeps the conversion to int
// defined for any sample, infinities included); false for a sample that
// is not a number, which draws no bar.
bool barTop(float fLoad, int h, int *pnTop)
{
    const double dHeight = h;
    double dTop = dHeight - dHeight * double(fLoad);
    if (qIsNaN(dTop))
        return false;
    if (dTop < -1.0)
        dTop = -1.0;
    else if (dTop > dHeight)
        dTop = dHeight;
    *pnTop = static_cast<int>(dTop);
    return true;
}

bool isOpaque32BitFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
}

// Whether the background and the bars of the region rcPaint (widget
// coordinates) can be composed in memory and copied to the device in one
// image draw, with exactly the pixels that the fills and the line of each
// column would give: an unscaled raster pass onto a 32-bit image, opaque
// and without antialiasing, whose clip keeps to rcPaint. Each bar's line
// ends one row below the meter, which only such a clip hides.
bool canComposeGraph(QPainter &painter, const QRect &rcPaint)
{
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || painter.hasClipping()
        || painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || (painter.renderHints() & QPainter::Antialiasing))
        return false;
    QPaintEngine *pEngine = painter.paintEngine();
    if (!pEngine || pEngine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice *pDevice = pEngine->paintDevice();
    if (!pDevice || pDevice->devType() != QInternal::Image
        || !isOpaque32BitFormat(static_cast<QImage *>(pDevice)->format()))
        return false;
    const QRegion clip = pEngine->systemClip();
    if (clip.isEmpty())
        return false;
    const QRect rcDevice = transform.mapRect(rcPaint);
    for (const QRect &rc : clip) {
        if (!rcDevice.contains(rc))
            return false;
    }
    return true;
}

// A scratch image for composing graphs, reused by every pass; meters are
// painted on the user-interface thread only.
QImage &graphScratch(int w, int h)
{
    static QImage s_image;
    if (s_image.width() < w || s_image.height() < h)
        s_image = QImage(qMax(w, s_image.width()), qMax(h, s_image.height()), QImage::Format_RGB32);
    return s_image;
}

// Writes the region rc of the graph into image: the checkerboard of black
// and the pattern colour that a Qt::Dense4Pattern fill over black gives,
// and each column's bar from its top row down to the last row.
void composeGraph(QImage &image, const QRect &rc, const QQueue<float> &queCpuInfo, int w, int h,
                  QRgb rgbPattern, QRgb rgbBar)
{
    const QRgb rgbBlack = 0xff000000u;
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        QRgb *pLine = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = rc.left(); x <= rc.right(); ++x)
            pLine[x] = ((x + y) & 1) ? rgbPattern : rgbBlack;
    }
    const int n = queCpuInfo.size();
    const int nBytesPerLine = image.bytesPerLine();
    uchar *pBits = image.bits();
    for (int x = rc.left(); x <= rc.right(); ++x) {
        const int i = w - 1 - x;
        int nTop = 0;
        if (i >= n || !barTop(queCpuInfo.at(n - 1 - i), h, &nTop))
            continue;
        const int yEnd = qMin(rc.bottom(), h - 1);
        for (int y = qMax(nTop, rc.top()); y <= yEnd; ++y)
            reinterpret_cast<QRgb *>(pBits + y * nBytesPerLine)[x] = rgbBar;
    }
}

// The newest sample as a whole percentage, bounded as its bar is (0 to
// 100); -1 while there is no sample, or when it is not a number and so
// draws no bar.
int newestLoadPercent(const QQueue<float> &queCpuInfo)
{
    if (queCpuInfo.isEmpty())
        return -1;
    const float v = queCpuInfo.last();
    if (qIsNaN(v))
        return -1;
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 100;
    return qRound(v * 100.0f);
}

void renewAccessibleName(QWidget *pMeter, int nQueueIndex)
{
    //: Accessible name of a load meter; %1 is its processor's index, counted from 0.
    const QString strName = ZuCpuInfoWidget::tr("CPU %1").arg(nQueueIndex);
    if (pMeter->accessibleName() != strName)
        pMeter->setAccessibleName(strName);
}

// Runs once a second per meter: one string is made, and it is handed on
// only when it differs, so that screen readers hear of real changes only.
void renewAccessibleDescription(QWidget *pMeter, const QQueue<float> &queCpuInfo, bool bEnabled)
{
    const int nPercent = newestLoadPercent(queCpuInfo);
    QString strDescription;
    if (nPercent < 0 && bEnabled) {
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
    if (pMeter->accessibleDescription() != strDescription)
        pMeter->setAccessibleDescription(strDescription);
}

} // namespace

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
{
    setAttribute(Qt::WA_MouseTracking, true);
    setFixedHeight(20);
    // Reached by Tab, not by a click: a click in the square must not take
    // the focus from the host's own widgets.
    setFocusPolicy(Qt::TabFocus);
    renewAccessibleName(this, m_nQueueIndex);
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled);
}

ZuCpuInfoWidget::~ZuCpuInfoWidget()
{
}

void ZuCpuInfoWidget::setQueueIndex(int nIndex)
{
    m_nQueueIndex = nIndex;
    renewAccessibleName(this, m_nQueueIndex);
}

void ZuCpuInfoWidget::setEnabled(bool bEnabled)
{
    // Only the look changes: the meter stays enabled for input, so that its
    // button can switch a disabled processor back on.
    m_bEnabled = bEnabled;
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled);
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
            update(QRegion(buttonSquare(width())));
    }
}

void ZuCpuInfoWidget::addCpuInfo(float cupInfo)
{
    const int nCount = m_queCpuInfo.size();
    const int nWidth = width();
    m_queCpuInfo.enqueue(cupInfo);
    if (nCount > nWidth)
        m_queCpuInfo.dequeue();
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled);
    update();
}

bool ZuCpuInfoWidget::event(QEvent *e)
{
    if (e->type() != QEvent::ToolTip || !m_bEnableShowBt)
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
    if (!m_bEnableShowBt || e->key() != Qt::Key_Space || modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (e->isAutoRepeat())
        return;

    m_bEnabled = !m_bEnabled;
    update();
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled);
    emit enableState(m_bEnabled ? 1 : 0, m_nQueueIndex);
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
        renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled);
    }
    QWidget::changeEvent(e);
}

void ZuCpuInfoWidget::mousePressEvent(QMouseEvent *e)
{
    if (!m_bEnableShowBt || !buttonSquare(width()).contains(localPosOf(e), false))
        return;

    m_bEnabled = !m_bEnabled;
    update();
    renewAccessibleDescription(this, m_queCpuInfo, m_bEnabled);
    emit enableState(m_bEnabled ? 1 : 0, m_nQueueIndex);
}

void ZuCpuInfoWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_bEnableShowBt || !buttonSquare(width()).contains(localPosOf(e), false))
        return;

    m_ptTip = localPosOf(e);
    m_ptTipGlobal = globalPosOf(e);
    m_bTipPending = true;
}

void ZuCpuInfoWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_bEnableShowBt) {
        m_bHover = false;
        return;
    }

    const QRect rcButton = buttonSquare(width());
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
    const bool bRepaint = m_bEnableShowBt || m_bHover;
    m_bHover = false;
    if (bRepaint)
        update(QRegion(buttonSquare(width())));
}

void ZuCpuInfoWidget::paintEvent(QPaintEvent *e)
{
    const int w = width();
    const int h = height();
    const int n = m_queCpuInfo.size();

    if (n > 0) {
        QPainter painter(this);

        // On a scaled device (a device pixel ratio above 1, a scaled
        // render) the graph is to look like the unscaled one magnified; not
        // every Qt version magnifies pattern brushes, so the checkerboard
        // is a texture there.
        const bool bScaled = painter.deviceTransform().type() > QTransform::TxTranslate;

        const QRect rcAll = rect();
        const QColor patternColor = m_bEnabled ? QColor(22, 118, 0, 255) : QColor(Qt::darkGray);
        const QColor barColor = m_bEnabled ? QColor(7, 216, 0, 255) : QColor(94, 140, 94, 255);
        const QRect rcPaint = e->rect() & rcAll;
        if (!bScaled && canComposeGraph(painter, rcPaint)) {
            // The same pixels as the fills and lines below, without a
            // rasteriser call per column: only what is to be repainted is
            // composed, and copied in one draw.
            QImage &image = graphScratch(w, h);
            composeGraph(image, rcPaint, m_queCpuInfo, w, h, patternColor.rgba(), barColor.rgba());
            painter.drawImage(rcPaint.topLeft(), image, rcPaint);
        } else {
            painter.fillRect(rcAll, Qt::black);
            if (!bScaled)
                painter.fillRect(rcAll, QBrush(patternColor, Qt::Dense4Pattern));
            else
                painter.fillRect(rcAll, QBrush(checkerboard(patternColor)));

            painter.setPen(barColor);

            for (int i = 0; i < w && i < n; ++i) {
                int nTop = 0;
                if (!barTop(m_queCpuInfo.at(n - 1 - i), h, &nTop))
                    continue;
                const int x = w - 1 - i;
                drawThinLine(painter, bScaled, x, h, x, nTop);
            }
        }

        if (m_bHover) {
            if (m_bEnabled) {
                painter.setPen(glyphPen(Qt::red, 2.0));
                painter.drawLine(w - 18, h - 2, w - 18, h - 18);
                painter.drawLine(w - 18, h - 2, w - 2, h - 2);
                painter.drawLine(w - 2, h - 2, w - 2, h - 18);
                painter.drawLine(w - 2, h - 18, w - 18, h - 18);
                painter.drawLine(w - 14, h - 6, w - 6, h - 14);
                painter.drawLine(w - 6, h - 6, w - 14, h - 14);
            } else {
                painter.setPen(glyphPen(Qt::green, 1.0));
                drawThinLine(painter, bScaled, w - 18, h - 2, w - 18, h - 18);
                drawThinLine(painter, bScaled, w - 18, h - 2, w - 2, h - 2);
                drawThinLine(painter, bScaled, w - 2, h - 2, w - 2, h - 18);
                drawThinLine(painter, bScaled, w - 2, h - 18, w - 18, h - 18);
                painter.setPen(glyphPen(Qt::green, 2.0));
                painter.drawLine(w - 17, h - 8, w - 11, h - 4);
                painter.drawLine(w - 11, h - 4, w - 3, h - 16);
            }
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
