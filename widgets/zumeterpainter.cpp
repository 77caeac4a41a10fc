#include "zumeterpainter.h"

#include <QtCore/QLineF>
#include <QtCore/QtNumeric>
#include <QtGui/QBrush>
#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QRegion>
#include <QtGui/QTransform>

namespace {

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

// The hatch of a Qt::BDiagPattern brush as a texture, for a scaled
// device: the pattern drawn once, unscaled, into one tile of its own.
QImage hatch(const QColor &color)
{
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QBrush(color, Qt::BDiagPattern));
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

QPen glyphPen(const QColor &color, qreal width)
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

// Colours that cover what lies below them, so that composing them in
// memory gives what the fills would give over any device content.
bool isOpaqueLook(const ZuMeterColors::Look &look)
{
    return look.backgroundColor.alpha() == 255 && look.patternColor.alpha() == 255
        && look.barColor.alpha() == 255;
}

// Whether the background and the bars of the region rcPaint (meter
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

// Writes the region rc of the graph into image: the checkerboard of the
// background and the pattern colour that a Qt::Dense4Pattern fill over a
// solid one gives, and each column's bar from its top row down to the last
// row.
void composeGraph(QImage &image, const QRect &rc, const QQueue<float> &queCpuInfo, int w, int h,
                  const ZuMeterColors::Look &look)
{
    const QRgb rgbBackground = look.backgroundColor.rgba();
    const QRgb rgbPattern = look.patternColor.rgba();
    const QRgb rgbBar = look.barColor.rgba();
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        QRgb *pLine = reinterpret_cast<QRgb *>(image.scanLine(y));
        // The two colours take turns along a row: written in pairs, with no
        // test per pixel, starting with the colour of the row's first one.
        const bool bPatternFirst = ((rc.left() + y) & 1) != 0;
        const QRgb rgbFirst = bPatternFirst ? rgbPattern : rgbBackground;
        const QRgb rgbSecond = bPatternFirst ? rgbBackground : rgbPattern;
        int x = rc.left();
        for (; x < rc.right(); x += 2) {
            pLine[x] = rgbFirst;
            pLine[x + 1] = rgbSecond;
        }
        if (x == rc.right())
            pLine[x] = rgbFirst;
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

} // namespace

ZuMeterPainter::ZuMeterPainter(QPainter &painter, const QSize &size, const ZuMeterColors &colors)
    : m_painter(painter)
    , m_size(size)
    , m_colors(colors)
    // Not every Qt version magnifies pattern brushes, so on a scaled device
    // the checkerboard is a texture.
    , m_bScaled(painter.deviceTransform().type() > QTransform::TxTranslate)
{
}

void ZuMeterPainter::paintGraph(const QQueue<float> &queCpuInfo, bool bEnabled, const QRect &rcPaint)
{
    const int w = m_size.width();
    const int h = m_size.height();
    const int n = queCpuInfo.size();
    const ZuMeterColors::Look &look = m_colors.look(bEnabled);
    const QRect rcAll(QPoint(0, 0), m_size);
    const QRect rcDirty = rcPaint & rcAll;

    if (!m_bScaled && isOpaqueLook(look) && canComposeGraph(m_painter, rcDirty)) {
        // The same pixels as the fills and lines below, without a
        // rasteriser call per column: only what is to be repainted is
        // composed, and copied in one draw.
        QImage &image = graphScratch(w, h);
        composeGraph(image, rcDirty, queCpuInfo, w, h, look);
        m_painter.drawImage(rcDirty.topLeft(), image, rcDirty);
        return;
    }

    m_painter.fillRect(rcAll, look.backgroundColor);
    if (!m_bScaled)
        m_painter.fillRect(rcAll, QBrush(look.patternColor, Qt::Dense4Pattern));
    else
        m_painter.fillRect(rcAll, QBrush(checkerboard(look.patternColor)));

    m_painter.setPen(look.barColor);
    for (int i = 0; i < w && i < n; ++i) {
        int nTop = 0;
        if (!barTop(queCpuInfo.at(n - 1 - i), h, &nTop))
            continue;
        const int x = w - 1 - i;
        drawThinLine(m_painter, m_bScaled, x, h, x, nTop);
    }
}

void ZuMeterPainter::paintButtonGlyph(bool bEnabled)
{
    const int w = m_size.width();
    const int h = m_size.height();
    const QColor &color = m_colors.look(bEnabled).glyphColor;

    if (bEnabled) {
        m_painter.setPen(glyphPen(color, 2.0));
        m_painter.drawLine(w - 18, h - 2, w - 18, h - 18);
        m_painter.drawLine(w - 18, h - 2, w - 2, h - 2);
        m_painter.drawLine(w - 2, h - 2, w - 2, h - 18);
        m_painter.drawLine(w - 2, h - 18, w - 18, h - 18);
        m_painter.drawLine(w - 14, h - 6, w - 6, h - 14);
        m_painter.drawLine(w - 6, h - 6, w - 14, h - 14);
    } else {
        m_painter.setPen(glyphPen(color, 1.0));
        drawThinLine(m_painter, m_bScaled, w - 18, h - 2, w - 18, h - 18);
        drawThinLine(m_painter, m_bScaled, w - 18, h - 2, w - 2, h - 2);
        drawThinLine(m_painter, m_bScaled, w - 2, h - 2, w - 2, h - 18);
        drawThinLine(m_painter, m_bScaled, w - 2, h - 18, w - 18, h - 18);
        m_painter.setPen(glyphPen(color, 2.0));
        m_painter.drawLine(w - 17, h - 8, w - 11, h - 4);
        m_painter.drawLine(w - 11, h - 4, w - 3, h - 16);
    }
}

void ZuMeterPainter::paintUnavailable()
{
    const ZuMeterColors::UnavailableLook &look = m_colors.unavailableLook;
    const QRect rcAll(QPoint(0, 0), m_size);
    m_painter.fillRect(rcAll, look.backgroundColor);
    if (!m_bScaled)
        m_painter.fillRect(rcAll, QBrush(look.hatchColor, Qt::BDiagPattern));
    else
        m_painter.fillRect(rcAll, QBrush(hatch(look.hatchColor)));
}
