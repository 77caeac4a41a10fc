// The meter's paint pass against a plain painter written here from the
// description of the graph: black and pattern background, one line per
// column, the hover glyph. Many random histories (loads in and out of
// range, not-a-number, infinities), widths, looks, hover states, clip
// regions, target offsets and image formats; every pixel must agree.

#include "zucpuinfowidget.h"

#include <QtCore/QVector>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtGui/QPixmap>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cmath>
#include <limits>
#include <random>

Q_DECLARE_METATYPE(QImage::Format)

namespace {

// Clips inside the meter are what painting on screen gives; clips that
// reach beyond it come only from render() with such a region.
enum ClipKind { NoClip, InsideRect, InsideRects, ReachingOut, ButtonSquare };

struct Case
{
    int nWidth;
    int nHeight;
    bool bEnabled;
    bool bHover;
    QVector<float> vecHistory; // oldest first, as the meter holds it
};

// The reference: the graph as the description draws it, call for call.
void paintReference(QPainter &painter, const Case &c)
{
    const int w = c.nWidth;
    const int h = c.nHeight;
    const int n = c.vecHistory.size();
    if (n == 0)
        return;
    const QRect rcAll(0, 0, w, h);
    painter.fillRect(rcAll, Qt::black);
    painter.fillRect(rcAll, QBrush(c.bEnabled ? QColor(22, 118, 0, 255) : QColor(Qt::darkGray),
                                   Qt::Dense4Pattern));
    painter.setPen(c.bEnabled ? QColor(7, 216, 0, 255) : QColor(94, 140, 94, 255));
    for (int i = 0; i < w && i < n; ++i) {
        const double v = c.vecHistory.at(n - 1 - i);
        const double dTop = double(h) - double(h) * v;
        // Not a number draws no bar; beyond the meter's rows a bar is cut
        // by the clip, so the top only has to be held inside [-1, h].
        if (std::isnan(dTop))
            continue;
        const int nTop = dTop < -1.0 ? -1 : (dTop > h ? h : int(dTop));
        painter.drawLine(w - 1 - i, h, w - 1 - i, nTop);
    }
    if (!c.bHover)
        return;
    if (c.bEnabled) {
        painter.setPen(QPen(QBrush(Qt::red, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(w - 18, h - 2, w - 18, h - 18);
        painter.drawLine(w - 18, h - 2, w - 2, h - 2);
        painter.drawLine(w - 2, h - 2, w - 2, h - 18);
        painter.drawLine(w - 2, h - 18, w - 18, h - 18);
        painter.drawLine(w - 14, h - 6, w - 6, h - 14);
        painter.drawLine(w - 6, h - 6, w - 14, h - 14);
    } else {
        painter.setPen(QPen(QBrush(Qt::green, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(w - 18, h - 2, w - 18, h - 18);
        painter.drawLine(w - 18, h - 2, w - 2, h - 2);
        painter.drawLine(w - 2, h - 2, w - 2, h - 18);
        painter.drawLine(w - 2, h - 18, w - 18, h - 18);
        painter.setPen(QPen(QBrush(Qt::green, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(w - 17, h - 8, w - 11, h - 4);
        painter.drawLine(w - 11, h - 4, w - 3, h - 16);
    }
}

float randomLoad(std::mt19937 &random)
{
    const float afSpecial[] = {
        0.0f, 1.0f, 0.05f, 0.01f, 0.5f, -0.0f, 1.02f, -0.1f, 1e30f, -1e30f,
        std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        // Loads that land exactly on a row boundary at height 20, and just
        // beside it.
        0.95f, 0.85f, 0.15f, std::nextafter(0.5f, 1.0f), std::nextafter(0.5f, 0.0f)};
    const int nSpecial = int(sizeof(afSpecial) / sizeof(afSpecial[0]));
    std::uniform_int_distribution<int> kind(0, 9);
    const int nKind = kind(random);
    if (nKind == 0)
        return afSpecial[std::uniform_int_distribution<int>(0, nSpecial - 1)(random)];
    if (nKind == 1)
        return std::uniform_real_distribution<float>(-3.0f, 4.0f)(random);
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

Case randomCase(std::mt19937 &random)
{
    Case c;
    const int anCommonWidths[] = {20, 35, 50};
    std::uniform_int_distribution<int> widthKind(0, 3);
    c.nWidth = widthKind(random) == 0 ? std::uniform_int_distribution<int>(0, 90)(random)
                                      : anCommonWidths[std::uniform_int_distribution<int>(0, 2)(random)];
    c.nHeight = 20;
    c.bEnabled = std::bernoulli_distribution(0.5)(random);
    c.bHover = std::bernoulli_distribution(0.5)(random);
    // Empty, filling, full, and longer than the width (a narrowed meter).
    const int nLength = std::uniform_int_distribution<int>(0, 4)(random) == 0
                            ? std::uniform_int_distribution<int>(0, c.nWidth + 1)(random)
                            : std::uniform_int_distribution<int>(c.nWidth, c.nWidth + 40)(random);
    for (int i = 0; i < nLength; ++i)
        c.vecHistory.append(randomLoad(random));
    return c;
}

QRegion randomClip(ClipKind kind, const Case &c, std::mt19937 &random)
{
    std::uniform_int_distribution<int> x(-5, c.nWidth + 5);
    std::uniform_int_distribution<int> y(-5, c.nHeight + 5);
    std::uniform_int_distribution<int> extent(0, 30);
    const QRect rcMeter(0, 0, c.nWidth, c.nHeight);
    QRegion region;
    switch (kind) {
    case NoClip:
        break;
    case InsideRect:
        region = QRegion(QRect(x(random), y(random), extent(random) + 1, extent(random) + 1) & rcMeter);
        break;
    case InsideRects:
        for (int i = 0; i < 4; ++i)
            region += QRect(x(random), y(random), extent(random) + 1, extent(random) + 1) & rcMeter;
        break;
    case ReachingOut:
        for (int i = 0; i < 3; ++i)
            region += QRect(x(random), y(random), extent(random) + 1, extent(random) + 1);
        break;
    case ButtonSquare:
        region = QRegion(QRect(c.nWidth - 20, 0, 20, 20));
        break;
    }
    return region;
}

// The meter built the way the panel feeds it: width first, then samples.
void buildMeter(ZuCpuInfoWidget &meter, const Case &c)
{
    // A narrowed meter keeps its longer history: fill it wide, then narrow.
    meter.setFixedSize(qMax(c.nWidth, c.vecHistory.size()), c.nHeight);
    for (int i = 0; i < c.vecHistory.size(); ++i)
        meter.addCpuInfo(c.vecHistory.at(i));
    meter.setFixedWidth(c.nWidth);
    meter.setEnabled(c.bEnabled);
    if (c.bHover) {
        const QPoint pt(c.nWidth - 10, 10);
        QMouseEvent move(QEvent::MouseMove, QPointF(pt), QPointF(meter.mapToGlobal(pt)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&meter, &move);
    }
}

QString describe(const Case &c, const QRegion &clip, const QPoint &offset, int nSeed)
{
    QString strHistory;
    for (int i = 0; i < c.vecHistory.size() && i < 12; ++i)
        strHistory += QString::number(double(c.vecHistory.at(c.vecHistory.size() - 1 - i))) + QLatin1Char(' ');
    QString strClip;
    for (const QRect &rc : clip)
        strClip += QString::fromLatin1("[%1,%2 %3x%4]").arg(rc.x()).arg(rc.y()).arg(rc.width()).arg(rc.height());
    return QString::fromLatin1("case %1: width %2, %3, hover %4, %5 samples (newest first: %6), clip %7, offset (%8, %9)")
        .arg(nSeed).arg(c.nWidth).arg(QLatin1String(c.bEnabled ? "enabled" : "disabled"))
        .arg(c.bHover).arg(c.vecHistory.size()).arg(strHistory)
        .arg(strClip.isEmpty() ? QString::fromLatin1("none") : strClip).arg(offset.x()).arg(offset.y());
}

} // namespace

class tst_PaintEquivalence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesReference_data();
    void matchesReference();
    void onScreenMatchesReference_data();
    void onScreenMatchesReference();
};

void tst_PaintEquivalence::matchesReference_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("clipKind");

    const struct { const char *pszName; QImage::Format format; } aFormats[] = {
        {"argb32pm", QImage::Format_ARGB32_Premultiplied},
        {"rgb32", QImage::Format_RGB32},
        {"argb32", QImage::Format_ARGB32},
        {"rgb16", QImage::Format_RGB16},
        {"rgb888", QImage::Format_RGB888},
    };
    const struct { const char *pszName; ClipKind kind; } aClips[] = {
        {"whole", NoClip}, {"inner rect", InsideRect}, {"inner rects", InsideRects},
        {"reaching out", ReachingOut}, {"button", ButtonSquare},
    };
    for (const auto &format : aFormats) {
        for (const auto &clip : aClips) {
            QTest::newRow(qPrintable(QString::fromLatin1("%1 %2").arg(QLatin1String(format.pszName))
                                         .arg(QLatin1String(clip.pszName))))
                << format.format << int(clip.kind);
        }
    }
}

void tst_PaintEquivalence::matchesReference()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, clipKind);

    const int nCases = 150;
    for (int nSeed = 0; nSeed < nCases; ++nSeed) {
        std::mt19937 random(std::mt19937::result_type(nSeed * 7919 + int(format) * 31 + clipKind));
        const Case c = randomCase(random);
        const QRegion clip = randomClip(ClipKind(clipKind), c, random);
        const QPoint offset(std::uniform_int_distribution<int>(0, 3)(random),
                            std::uniform_int_distribution<int>(0, 3)(random));

        ZuCpuInfoWidget meter;
        buildMeter(meter, c);

        // Both start from the same noise, so that pixels a pass leaves
        // alone must be left alone by the other as well.
        QImage actual(c.nWidth + 6, c.nHeight + 6, format);
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x)
                actual.setPixel(x, y, qRgb(int(random() & 0xff), int(random() & 0xff), int(random() & 0xff)));
        }
        QImage expected = actual.copy();

        meter.render(&actual, offset, clip, QWidget::RenderFlags());
        {
            QPainter painter(&expected);
            // render() limits the pass to the clip, puts the top-left
            // corner of the clip's bounds at the offset, and does not cut
            // the clip to the widget: a line end just below the meter, or
            // a glyph of a meter narrower than it, shows where the clip
            // reaches out there.
            QRegion region = QRegion(0, 0, c.nWidth, c.nHeight);
            QPoint origin = offset;
            if (!clip.isEmpty()) {
                region = clip;
                origin -= clip.boundingRect().topLeft();
            }
            painter.translate(origin);
            painter.setClipRegion(region);
            if (!region.isEmpty())
                paintReference(painter, c);
        }

        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                if (actual.pixel(x, y) != expected.pixel(x, y)) {
                    QFAIL(qPrintable(QString::fromLatin1("%1: pixel (%2, %3) is %4, the reference has %5")
                                         .arg(describe(c, clip, offset, nSeed)).arg(x).arg(y)
                                         .arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
                                         .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'))));
                }
            }
        }
    }
}

void tst_PaintEquivalence::onScreenMatchesReference_data()
{
    QTest::addColumn<int>("seed");
    for (int nSeed = 0; nSeed < 12; ++nSeed)
        QTest::newRow(qPrintable(QString::fromLatin1("seed %1").arg(nSeed))) << nSeed;
}

void tst_PaintEquivalence::onScreenMatchesReference()
{
    // Painted through the window's backing store, at an odd place in the
    // window: first the whole meter, then only the button square after the
    // pointer moved into it and the look was switched without a repaint,
    // so that the square shows the new look and the rest the old one.
    QFETCH(int, seed);
    std::mt19937 random(std::mt19937::result_type(seed) + 1000u);
    Case c = randomCase(random);
    c.nWidth = qMax(c.nWidth, 20);
    c.bHover = false;
    while (c.vecHistory.size() < c.nWidth)
        c.vecHistory.append(randomLoad(random));

    QWidget window;
    window.resize(c.nWidth + 12, c.nHeight + 9);
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    const QPoint origin(3 + seed % 4, 5 + seed % 3);
    pMeter->move(origin);
    buildMeter(*pMeter, c);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    const auto meterOnScreen = [&]() {
        return window.screen()->grabWindow(window.winId()).toImage().copy(QRect(origin, pMeter->size()));
    };
    const auto reference = [](const Case &look) {
        QImage image(look.nWidth, look.nHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintReference(painter, look);
        return image;
    };
    // The repaint comes from the event loop, so the screen is looked at
    // until it agrees; the last difference seen is the failure's message.
    QString strWhy;
    const auto compare = [&](const QImage &actual, const QImage &expected, const char *pszStep) {
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                if ((actual.pixel(x, y) | 0xff000000u) != (expected.pixel(x, y) | 0xff000000u)) {
                    strWhy = QString::fromLatin1("%1: %2: pixel (%3, %4) is %5, the reference has %6")
                                 .arg(QLatin1String(pszStep)).arg(describe(c, QRegion(), origin, seed))
                                 .arg(x).arg(y).arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
                                 .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
                    return false;
                }
            }
        }
        return true;
    };

    QTRY_VERIFY2(compare(meterOnScreen(), reference(c), "whole meter"), qPrintable(strWhy));

    Case after = c;
    after.bEnabled = !c.bEnabled;
    after.bHover = true;
    pMeter->setEnabled(after.bEnabled);
    const QPoint pt(c.nWidth - 10, 10);
    QMouseEvent move(QEvent::MouseMove, QPointF(pt), QPointF(pMeter->mapToGlobal(pt)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pMeter, &move);

    QImage expected = reference(c);
    {
        QPainter painter(&expected);
        painter.setClipRect(QRect(c.nWidth - 20, 0, 20, 20));
        paintReference(painter, after);
    }
    QTRY_VERIFY2(compare(meterOnScreen(), expected, "button square"), qPrintable(strWhy));
}

QTEST_MAIN(tst_PaintEquivalence)
#include "tst_paintequivalence.moc"
