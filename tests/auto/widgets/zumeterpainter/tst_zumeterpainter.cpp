// The meter painter in colours other than the meter's own: where it
// composes the graph in memory (an unclipped pass onto a 32-bit image, as
// render() and the backing store give), every pixel must be what its
// drawing through QPainter's fills and lines gives in those colours. A
// background other than black, a checkerboard that is no checkerboard and
// translucent colours are what a colour scheme may bring, and so are a
// pattern over the bars, no pattern, a frame and a square behind the glyph.

#include "zumetercolors.h"
#include "zumeterpainter.h"

#include <QtCore/QQueue>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <limits>
#include <random>

Q_DECLARE_METATYPE(ZuMeterColors::Look)
Q_DECLARE_METATYPE(QImage::Format)

namespace {

// A widget that paints itself with the painter, as the meter does.
class PaintedMeter : public QWidget
{
public:
    ZuMeterColors colors;
    QQueue<float> queHistory;
    bool bEnabled = true;
    bool bGlyph = false;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter painter(this);
        ZuMeterPainter meterPainter(painter, size(), colors);
        meterPainter.paintGraph(queHistory, bEnabled, e->rect());
        if (bGlyph)
            meterPainter.paintButtonGlyph(bEnabled);
    }
};

// The painter's own drawing through the fills and lines of QPainter,
// which it takes whenever the painter clips: the same as plain drawing,
// which the paint-equivalence test shows.
void paintDrawn(QPainter &painter, const PaintedMeter &meter, const QRegion &region)
{
    painter.setClipRegion(region);
    ZuMeterPainter meterPainter(painter, meter.size(), meter.colors);
    meterPainter.paintGraph(meter.queHistory, meter.bEnabled, region.boundingRect());
    if (meter.bGlyph)
        meterPainter.paintButtonGlyph(meter.bEnabled);
}

} // namespace

class tst_ZuMeterPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composedMatchesDrawn_data();
    void composedMatchesDrawn();
};

void tst_ZuMeterPainter::composedMatchesDrawn_data()
{
    QTest::addColumn<ZuMeterColors::Look>("look");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QImage::Format>("format");

    const ZuMeterColors::Look coloured = { QColor(30, 30, 120), QColor(200, 200, 0),
                                           QColor(255, 255, 255), QColor(0, 0, 0) };
    const ZuMeterColors::Look solid = { QColor(50, 50, 50), QColor(50, 50, 50),
                                        QColor(250, 250, 250), QColor(255, 255, 0) };
    const ZuMeterColors::Look translucent = { QColor(0, 0, 0, 200), QColor(0, 255, 0, 100),
                                              QColor(255, 0, 0, 128), QColor(0, 0, 255, 60) };
    ZuMeterColors::Look screened = { QColor(200, 160, 120), QColor(140, 120, 80), QColor(80, 80, 40),
                                     QColor(20, 40, 0) };
    screened.patternOverBars = true;
    ZuMeterColors::Look framed = { QColor(0, 0, 0), QColor(0, 0, 0), QColor(255, 255, 255),
                                   QColor(255, 255, 255), Qt::NoBrush };
    framed.frameColor = QColor(250, 250, 0);
    framed.glyphFillColor = QColor(0, 0, 90);
    ZuMeterColors::Look framedTranslucent = framed;
    framedTranslucent.frameColor = QColor(250, 250, 0, 100);
    const ZuMeterColors::Look hatched = { QColor(40, 40, 40), QColor(100, 100, 100), QColor(100, 100, 100),
                                          QColor(220, 220, 220), Qt::DiagCrossPattern };
    const struct { const char *pszName; QImage::Format format; } aFormats[] = {
        {"rgb32", QImage::Format_RGB32},
        {"argb32pm", QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto &format : aFormats) {
        const auto row = [&](const char *pszLook) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1("%1, %2")
                                                .arg(QLatin1String(pszLook), QLatin1String(format.pszName))));
        };
        row("standard, enabled") << ZuMeterColors::standard().enabledLook << true << format.format;
        row("standard, disabled") << ZuMeterColors::standard().disabledLook << false << format.format;
        row("coloured background") << coloured << true << format.format;
        row("pattern as the background") << solid << false << format.format;
        row("translucent") << translucent << true << format.format;
        row("pattern over the bars") << screened << false << format.format;
        row("no pattern, a frame, a square behind the glyph") << framed << true << format.format;
        row("translucent frame") << framedTranslucent << false << format.format;
        row("cross-hatch, drawn either way") << hatched << true << format.format;
    }
}

void tst_ZuMeterPainter::composedMatchesDrawn()
{
    QFETCH(ZuMeterColors::Look, look);
    QFETCH(bool, enabled);
    QFETCH(QImage::Format, format);

    for (int nSeed = 0; nSeed < 40; ++nSeed) {
        std::mt19937 random{std::mt19937::result_type(nSeed)};
        PaintedMeter meter;
        // Both looks carry the row's colours, so the look switch is seen
        // only in the glyph's shape.
        meter.colors.enabledLook = look;
        meter.colors.disabledLook = look;
        meter.bEnabled = enabled;
        meter.bGlyph = nSeed % 2 == 1;
        const int nWidth = std::uniform_int_distribution<int>(20, 60)(random);
        meter.resize(nWidth, 20);
        const int nLength = std::uniform_int_distribution<int>(0, nWidth + 1)(random);
        for (int i = 0; i < nLength; ++i)
            meter.queHistory.enqueue(std::uniform_real_distribution<float>(-0.2f, 1.2f)(random));
        if (nSeed % 5 == 0 && nLength > 0)
            meter.queHistory[0] = std::numeric_limits<float>::quiet_NaN();

        // The whole meter, then the button square alone, as a hover repaints it.
        const QRegion aClips[] = { QRegion(), QRegion(QRect(nWidth - 20, 0, 20, 20)) };
        for (const QRegion &clip : aClips) {
            QImage actual(nWidth + 4, 24, format);
            for (int y = 0; y < actual.height(); ++y) {
                for (int x = 0; x < actual.width(); ++x)
                    actual.setPixel(x, y, qRgb(int(random() & 0xff), int(random() & 0xff), int(random() & 0xff)));
            }
            QImage expected = actual.copy();
            const QPoint offset(2, 2);
            meter.render(&actual, offset, clip, QWidget::RenderFlags());
            {
                QPainter painter(&expected);
                const QRegion region = clip.isEmpty() ? QRegion(meter.rect()) : clip;
                painter.translate(offset - region.boundingRect().topLeft());
                paintDrawn(painter, meter, region);
            }
            for (int y = 0; y < actual.height(); ++y) {
                for (int x = 0; x < actual.width(); ++x) {
                    if (actual.pixel(x, y) != expected.pixel(x, y))
                        QFAIL(qPrintable(QString::fromLatin1("seed %1, width %2, %3 samples, clip %4: "
                                                             "pixel (%5, %6) is %7, drawn through QPainter %8")
                                             .arg(nSeed).arg(nWidth).arg(nLength)
                                             .arg(QLatin1String(clip.isEmpty() ? "none" : "button square"))
                                             .arg(x).arg(y)
                                             .arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
                                             .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'))));
                }
            }
        }
    }
}

QTEST_MAIN(tst_ZuMeterPainter)
#include "tst_zumeterpainter.moc"
