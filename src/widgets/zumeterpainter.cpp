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
bool barTop(double dLoad, int h, int *pnTop)
{
    const double dHeight = h;
    double dTop = dHeight - dHeight * dLoad;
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
        && look.barColor.alpha() == 255 && (!look.frameColor.isValid() || look.frameColor.alpha() == 255);
}

// The patterns that composing in memory knows: the checkerboard, and none.
bool isComposablePattern(Qt::BrushStyle style)
{
    return style == Qt::Dense4Pattern || style == Qt::NoBrush;
}

// Where the bars stand: the whole meter, or inside the look's frame.
QRect graphRect(const QSize &size, const ZuMeterColors::Look &look)
{
    const QRect rcAll(QPoint(0, 0), size);
    return look.frameColor.isValid() ? rcAll.adjusted(1, 1, -1, -1) : rcAll;
}

// The look's pattern over rc, aligned to the meter's origin as a pattern
// brush is, whatever rc.
void fillPattern(QPainter &painter, bool bScaled, const QRect &rc, const ZuMeterColors::Look &look)
{
    if (look.patternStyle == Qt::NoBrush)
        return;
    if (bScaled && look.patternStyle == Qt::Dense4Pattern)
        painter.fillRect(rc, QBrush(checkerboard(look.patternColor)));
    else
        painter.fillRect(rc, QBrush(look.patternColor, look.patternStyle));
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

// Writes the region rc of the meter into image: the checkerboard of the
// background and the pattern colour that a Qt::Dense4Pattern fill over a
// solid one gives (or the background alone), each column's bar from its
// top row down to the graph's last row, the pattern again over the bars
// when it screens them, and the frame.
void composeGraph(QImage &image, const QRect &rc, const QQueue<float> &queCpuInfo, const QSize &size,
                  const ZuMeterColors::Look &look)
{
    const QRgb rgbBackground = look.backgroundColor.rgba();
    const QRgb rgbPattern = look.patternStyle == Qt::Dense4Pattern ? look.patternColor.rgba() : rgbBackground;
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

    const QRect rcGraph = graphRect(size, look);
    const bool bScreened = look.patternOverBars && look.patternStyle == Qt::Dense4Pattern;
    const int n = queCpuInfo.size();
    const int nBytesPerLine = image.bytesPerLine();
    uchar *pBits = image.bits();
    const int yEnd = qMin(rc.bottom(), rcGraph.bottom());
    for (int x = qMax(rc.left(), rcGraph.left()); x <= qMin(rc.right(), rcGraph.right()); ++x) {
        const int i = rcGraph.right() - x;
        int nTop = 0;
        if (i >= n || !barTop(queCpuInfo.at(n - 1 - i), rcGraph.height(), &nTop))
            continue;
        for (int y = qMax(rcGraph.top() + nTop, rc.top()); y <= yEnd; ++y) {
            if (!bScreened || !((x + y) & 1))
                reinterpret_cast<QRgb *>(pBits + y * nBytesPerLine)[x] = rgbBar;
        }
    }

    if (look.frameColor.isValid()) {
        const QRgb rgbFrame = look.frameColor.rgba();
        const int xLast = size.width() - 1;
        const int yLast = size.height() - 1;
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            QRgb *pLine = reinterpret_cast<QRgb *>(image.scanLine(y));
            if (y == 0 || y == yLast) {
                for (int x = rc.left(); x <= rc.right(); ++x)
                    pLine[x] = rgbFrame;
                continue;
            }
            if (rc.left() == 0)
                pLine[0] = rgbFrame;
            if (rc.right() == xLast)
                pLine[xLast] = rgbFrame;
        }
    }
}

// Halfway from one colour to the other, channel by channel.
QColor halfway(const QColor &colorFrom, const QColor &colorTo)
{
    const QRgb rgbFrom = colorFrom.rgb();
    const QRgb rgbTo = colorTo.rgb();
    const auto channel = [](int nFrom, int nTo) { return nFrom + qRound(double(nTo - nFrom) / 2); };
    return QColor(channel(qRed(rgbFrom), qRed(rgbTo)), channel(qGreen(rgbFrom), qGreen(rgbTo)),
                  channel(qBlue(rgbFrom), qBlue(rgbTo)));
}

// Rows nFrom to nTo - 1 of a column, in one colour.
struct ColumnPart
{
    int nFrom;
    int nTo;
    QColor color;
};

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
    paintGraph(queCpuInfo, m_colors.look(bEnabled), rcPaint);
}

void ZuMeterPainter::paintGraph(const QQueue<float> &queCpuInfo, const ZuMeterColors::Look &look,
                                const QRect &rcPaint)
{
    const int n = queCpuInfo.size();
    const QRect rcAll(QPoint(0, 0), m_size);
    const QRect rcDirty = rcPaint & rcAll;

    if (!m_bScaled && isOpaqueLook(look) && isComposablePattern(look.patternStyle)
        && canComposeGraph(m_painter, rcDirty)) {
        // The same pixels as the fills and lines below, without a
        // rasteriser call per column: only what is to be repainted is
        // composed, and copied in one draw.
        QImage &image = graphScratch(m_size.width(), m_size.height());
        composeGraph(image, rcDirty, queCpuInfo, m_size, look);
        m_painter.drawImage(rcDirty.topLeft(), image, rcDirty);
        return;
    }

    m_painter.fillRect(rcAll, look.backgroundColor);
    fillPattern(m_painter, m_bScaled, rcAll, look);

    const QRect rcGraph = graphRect(m_size, look);
    const int w = rcGraph.width();
    const int h = rcGraph.height();
    m_painter.setPen(look.barColor);
    for (int i = 0; i < w && i < n; ++i) {
        int nTop = 0;
        if (!barTop(queCpuInfo.at(n - 1 - i), h, &nTop))
            continue;
        const int x = rcGraph.left() + w - 1 - i;
        drawThinLine(m_painter, m_bScaled, x, rcGraph.top() + h, x, rcGraph.top() + nTop);
    }

    if (look.patternOverBars)
        fillPattern(m_painter, m_bScaled, rcGraph, look);
    if (look.frameColor.isValid()) {
        // Four fills rather than a drawn rectangle: the same pixels at any
        // scale.
        const int nWidth = m_size.width();
        const int nHeight = m_size.height();
        m_painter.fillRect(QRect(0, 0, nWidth, 1), look.frameColor);
        m_painter.fillRect(QRect(0, nHeight - 1, nWidth, 1), look.frameColor);
        m_painter.fillRect(QRect(0, 0, 1, nHeight), look.frameColor);
        m_painter.fillRect(QRect(nWidth - 1, 0, 1, nHeight), look.frameColor);
    }
}

void ZuMeterPainter::paintButtonGlyph(bool bEnabled)
{
    const int w = m_size.width();
    const int h = m_size.height();
    const ZuMeterColors::Look &look = m_colors.look(bEnabled);
    const QColor &color = look.glyphColor;

    // A square of its own keeps the glyph apart from bars of its colour.
    if (look.glyphFillColor.isValid())
        m_painter.fillRect(QRect(w - 18, h - 18, 17, 17), look.glyphFillColor);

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
    const ZuMeterColors::Look &look = m_colors.unavailableLook;
    const QRect rcAll(QPoint(0, 0), m_size);
    m_painter.fillRect(rcAll, look.backgroundColor);
    if (m_bScaled && look.patternStyle == Qt::BDiagPattern)
        m_painter.fillRect(rcAll, QBrush(hatch(look.patternColor)));
    else if (look.patternStyle != Qt::NoBrush)
        m_painter.fillRect(rcAll, QBrush(look.patternColor, look.patternStyle));
}

const QVector<ZuCpuTimeSplit::Kind> &ZuMeterPainter::stackOrder()
{
    // The application's kinds of work at the bottom, then the system's,
    // then the time the processor was taken away or waited.
    static const QVector<ZuCpuTimeSplit::Kind> s_vecOrder = {
        ZuCpuTimeSplit::User,      ZuCpuTimeSplit::Nice,  ZuCpuTimeSplit::Guest,  ZuCpuTimeSplit::System,
        ZuCpuTimeSplit::Irq,       ZuCpuTimeSplit::SoftIrq, ZuCpuTimeSplit::Dpc,  ZuCpuTimeSplit::Interrupt,
        ZuCpuTimeSplit::Steal,     ZuCpuTimeSplit::IoWait,
    };
    return s_vecOrder;
}

void ZuMeterPainter::paintInsight(const QQueue<float> &queCpuInfo, const QQueue<ZuCpuTimeSplit> *pSplits,
                                  const QQueue<float> *pOwnShares, const ZuMeterColors::Look &look,
                                  const ZuInsightColors &insightColors)
{
    const QRect rcGraph = graphRect(m_size, look);
    const int w = rcGraph.width();
    const int h = rcGraph.height();
    const int nLoads = queCpuInfo.size();
    const int nSplits = pSplits ? pSplits->size() : 0;
    const int nShares = pOwnShares ? pOwnShares->size() : 0;
    QVector<ColumnPart> vecParts;
    for (int i = 0; i < w; ++i) {
        const bool bSplit = i < nSplits && pSplits->at(nSplits - 1 - i).isValid();
        const bool bShare = i < nShares;
        if (!bSplit && !bShare)
            continue;
        const int x = rcGraph.left() + w - 1 - i;
        const QRect rcColumn(x, rcGraph.top(), 1, h);
        vecParts.clear();
        if (bSplit) {
            // The column's load bar makes way for the split.
            m_painter.fillRect(rcColumn, look.backgroundColor);
            fillPattern(m_painter, m_bScaled, rcColumn, look);
            const ZuCpuTimeSplit &split = pSplits->at(nSplits - 1 - i);
            double dSum = 0.0;
            int nBottom = h;
            for (ZuCpuTimeSplit::Kind kind : stackOrder()) {
                const double dFraction = split.fraction(kind);
                if (dFraction <= 0.0)
                    continue;
                dSum += dFraction;
                int nTop = 0;
                if (!barTop(dSum, h, &nTop))
                    break;
                nTop = qMax(nTop, 0);
                if (nTop < nBottom)
                    vecParts.append({ nTop, nBottom, insightColors.kindColor(kind) });
                nBottom = nTop;
            }
        } else {
            int nTop = 0;
            if (i < nLoads && barTop(queCpuInfo.at(nLoads - 1 - i), h, &nTop) && qMax(nTop, 0) < h)
                vecParts.append({ qMax(nTop, 0), h, look.barColor });
        }

        int nOwnTop = h;
        if (bShare && barTop(pOwnShares->at(nShares - 1 - i), h, &nOwnTop))
            nOwnTop = qMax(nOwnTop, 0);
        else
            nOwnTop = h;
        for (const ColumnPart &part : vecParts) {
            // Above the own share: the kind's colour as it is.
            const int nSplitRow = qBound(part.nFrom, nOwnTop, part.nTo);
            if (nSplitRow > part.nFrom)
                m_painter.fillRect(QRect(x, rcGraph.top() + part.nFrom, 1, nSplitRow - part.nFrom), part.color);
            if (nSplitRow >= part.nTo)
                continue;
            const QRect rcOwn(x, rcGraph.top() + nSplitRow, 1, part.nTo - nSplitRow);
            if (insightColors.ownPattern == Qt::Dense4Pattern) {
                m_painter.fillRect(rcOwn, part.color);
                if (m_bScaled)
                    m_painter.fillRect(rcOwn, QBrush(checkerboard(insightColors.ownTint)));
                else
                    m_painter.fillRect(rcOwn, QBrush(insightColors.ownTint, Qt::Dense4Pattern));
            } else {
                m_painter.fillRect(rcOwn, halfway(part.color, insightColors.ownTint));
            }
        }
        if (look.patternOverBars)
            fillPattern(m_painter, m_bScaled, rcColumn, look);
    }
}
