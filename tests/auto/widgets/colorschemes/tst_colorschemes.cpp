// The meters' colour schemes: which palette role paints which part of each
// look, against palettes of distinct colours; the high-contrast graph
// inside its frame; the glyphs' shapes; repaints when the palette or the
// scheme changes; the scheme as a property of the meter and the panel;
// and, in grey scale, that the looks stay apart and the bars show.

#include "fakeplatform.h"
#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"
#include "zumetercolors.h"
#include "zumeterpainter.h"

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QQueue>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QPalette>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>

namespace {

const int kMeterWidth = 40;

// A difference of this many grey levels (of 255) reads clearly.
const int kClearGreyStep = 40;

enum Look { EnabledLook, DisabledLook, UnavailableLook };
enum History { IdleHistory, BusyHistory, FullHistory };

QPalette paletteOf(const QColor &window, const QColor &windowText, const QColor &base, const QColor &text,
                   const QColor &highlight)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

// Every role in a colour of its own. A third and two thirds of the way
// from Window to WindowText come out whole: (140, 120, 80), (80, 80, 40).
QPalette lightPalette()
{
    return paletteOf(QColor(200, 160, 120), QColor(20, 40, 0), QColor(250, 250, 240), QColor(30, 0, 60),
                     QColor(0, 90, 200));
}

// A third: grey 100; two thirds: grey 160.
QPalette darkPalette()
{
    return paletteOf(QColor(40, 40, 40), QColor(220, 220, 220), QColor(20, 20, 30), QColor(230, 230, 210),
                     QColor(70, 140, 250));
}

// The colours of the high-contrast themes of Windows.
QPalette highContrastBlack()
{
    return paletteOf(Qt::black, Qt::white, Qt::black, Qt::white, QColor(26, 235, 255));
}

QPalette highContrastWhite()
{
    return paletteOf(Qt::white, Qt::black, Qt::white, Qt::black, QColor(55, 0, 110));
}

void moveTo(QWidget *pWidget, const QPoint &pos)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(pWidget->mapToGlobal(pos)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pWidget, &event);
}

// The meter as it paints itself, at the given device pixel ratio.
QImage pictureOf(QWidget *pMeter, qreal dRatio = 1.0)
{
    QImage image(pMeter->size() * dRatio, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    image.setDevicePixelRatio(dRatio);
    pMeter->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QColor colorAt(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// The glyph's pixels: those of its colour in the button square, but for
// the rows and the column that a frame takes.
QVector<QPoint> glyphPixels(const QImage &image, const QColor &glyph)
{
    QVector<QPoint> vecPixels;
    const int w = image.width();
    for (int y = 1; y < 19; ++y) {
        for (int x = w - 20; x < w - 1; ++x) {
            if (colorAt(image, x, y) == glyph)
                vecPixels.append(QPoint(x, y));
        }
    }
    return vecPixels;
}

ZuMeterColors schemeColors(ZuCpuInfoWidget::ColorScheme scheme, const QPalette &palette)
{
    if (scheme == ZuCpuInfoWidget::PaletteColors)
        return ZuMeterColors::fromPalette(palette);
    if (scheme == ZuCpuInfoWidget::HighContrastColors)
        return ZuMeterColors::highContrast(palette);
    return ZuMeterColors::standard();
}

QQueue<float> historyOf(History history)
{
    QQueue<float> queHistory;
    for (int i = 0; i <= kMeterWidth; ++i) {
        if (history == BusyHistory)
            queHistory.enqueue(((i * 7) % 10) / 10.0f);
        else
            queHistory.enqueue(history == FullHistory ? 1.0f : 0.0f);
    }
    return queHistory;
}

// A meter's graph in one look, in grey levels. The unavailable look shows
// no bars, whatever the history.
QImage greyGraph(const ZuMeterColors &colors, Look look, History history)
{
    const ZuMeterColors::Look &colorsOfLook = look == EnabledLook ? colors.enabledLook
        : look == DisabledLook ? colors.disabledLook : colors.unavailableLook;
    QImage image(kMeterWidth, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        ZuMeterPainter meterPainter(painter, image.size(), colors);
        meterPainter.paintGraph(look == UnavailableLook ? QQueue<float>() : historyOf(history), colorsOfLook,
                                image.rect());
    }
    QImage grey(image.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            grey.scanLine(y)[x] = uchar(qGray(image.pixel(x, y)));
    }
    return grey;
}

// The share of the pixels whose grey levels differ clearly.
double shareApart(const QImage &greyA, const QImage &greyB)
{
    int nApart = 0;
    for (int y = 0; y < greyA.height(); ++y) {
        for (int x = 0; x < greyA.width(); ++x)
            nApart += qAbs(greyA.scanLine(y)[x] - greyB.scanLine(y)[x]) >= kClearGreyStep ? 1 : 0;
    }
    return double(nApart) / (greyA.width() * greyA.height());
}

// How much pattern an image has: the share of the pixels whose grey level
// differs clearly from that of the pixel to their right.
double shareOfPattern(const QImage &grey)
{
    int nEdges = 0;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x + 1 < grey.width(); ++x)
            nEdges += qAbs(grey.scanLine(y)[x] - grey.scanLine(y)[x + 1]) >= kClearGreyStep ? 1 : 0;
    }
    return double(nEdges) / ((grey.width() - 1) * grey.height());
}

// Paint regions that reach a widget.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *pWatched) : m_pWatched(pWatched) { pWatched->installEventFilter(this); }

    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *pObject, QEvent *e) override
    {
        if (pObject == m_pWatched && e->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(e)->region());
        return false;
    }

private:
    QWidget *m_pWatched;
};

} // namespace

Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(History)

class tst_ColorSchemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void partsAgainstPalette_data();
    void partsAgainstPalette();
    void highContrastGraphInsideFrame();
    void glyphShapes_data();
    void glyphShapes();
    void scaledRendering_data();
    void scaledRendering();
    void repaints_data();
    void repaints();
    void property();
    void greyScale_data();
    void greyScale();

private:
    QPalette m_applicationPalette;
};

void tst_ColorSchemes::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    m_applicationPalette = QApplication::palette();
}

void tst_ColorSchemes::cleanup()
{
    FakePlatform::setHighContrast(false);
    QApplication::setPalette(m_applicationPalette);
}

void tst_ColorSchemes::partsAgainstPalette_data()
{
    QTest::addColumn<ZuCpuInfoWidget::ColorScheme>("scheme");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("systemHighContrast");
    QTest::addColumn<QPalette>("palette");
    // Pixels of a meter whose two newest samples are full and the others
    // zero: background at an even and an odd place (x + y), bar at an even
    // and an odd place, the top edge; then, under the pointer, the glyph's
    // square and a pixel inside it off the glyph's strokes.
    QTest::addColumn<QColor>("backgroundEven");
    QTest::addColumn<QColor>("backgroundOdd");
    QTest::addColumn<QColor>("barEven");
    QTest::addColumn<QColor>("barOdd");
    QTest::addColumn<QColor>("edge");
    QTest::addColumn<QColor>("glyph");
    QTest::addColumn<QColor>("insideGlyph");

    const QColor black(Qt::black);
    const QColor enabledPattern(22, 118, 0);
    const QColor enabledBar(7, 216, 0);
    const QColor disabledPattern(Qt::darkGray);
    const QColor disabledBar(94, 140, 94);
    const QPalette light = lightPalette();
    const QPalette dark = darkPalette();
    const QColor lightThird(140, 120, 80);
    const QColor lightTwoThirds(80, 80, 40);
    const QColor darkThird(100, 100, 100);
    const QColor darkTwoThirds(160, 160, 160);

    const auto role = [](const QPalette &palette, QPalette::ColorRole colorRole) {
        return palette.color(colorRole);
    };

    // The classic colours, whatever the palette.
    QTest::newRow("classic, enabled") << ZuCpuInfoWidget::ClassicColors << true << false << light
        << black << enabledPattern << enabledBar << enabledBar << enabledPattern << QColor(Qt::red)
        << enabledPattern;
    QTest::newRow("classic, disabled") << ZuCpuInfoWidget::ClassicColors << false << false << light
        << black << disabledPattern << disabledBar << disabledBar << disabledPattern << QColor(Qt::green)
        << disabledPattern;

    const struct { const char *pszName; QPalette palette; QColor third; QColor twoThirds; } aPalettes[] = {
        { "light", light, lightThird, lightTwoThirds },
        { "dark", dark, darkThird, darkTwoThirds },
    };
    for (const auto &p : aPalettes) {
        const QColor window = role(p.palette, QPalette::Window);
        const QColor windowText = role(p.palette, QPalette::WindowText);
        const QColor base = role(p.palette, QPalette::Base);
        const QColor text = role(p.palette, QPalette::Text);
        const QColor highlight = role(p.palette, QPalette::Highlight);
        const auto row = [&](const char *pszWhat) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromLatin1("%1, %2").arg(QLatin1String(pszWhat),
                                                                              QLatin1String(p.pszName))));
        };
        row("palette, enabled") << ZuCpuInfoWidget::PaletteColors << true << false << p.palette
            << base << base << highlight << highlight << base << text << base;
        // The checkerboard screens the bars as well.
        row("palette, disabled") << ZuCpuInfoWidget::PaletteColors << false << false << p.palette
            << window << p.third << p.twoThirds << p.third << p.third << windowText << p.third;
        row("high contrast, enabled") << ZuCpuInfoWidget::HighContrastColors << true << false << p.palette
            << window << window << windowText << windowText << windowText << windowText << window;
        row("high contrast, disabled") << ZuCpuInfoWidget::HighContrastColors << false << false << p.palette
            << p.third << p.third << p.twoThirds << p.twoThirds << windowText << windowText << window;
        row("system, enabled, no high contrast") << ZuCpuInfoWidget::SystemColors << true << false << p.palette
            << base << base << highlight << highlight << base << text << base;
        row("system, enabled, high contrast") << ZuCpuInfoWidget::SystemColors << true << true << p.palette
            << window << window << windowText << windowText << windowText << windowText << window;
        row("system, disabled, high contrast") << ZuCpuInfoWidget::SystemColors << false << true << p.palette
            << p.third << p.third << p.twoThirds << p.twoThirds << windowText << windowText << window;
    }
}

void tst_ColorSchemes::partsAgainstPalette()
{
    QFETCH(ZuCpuInfoWidget::ColorScheme, scheme);
    QFETCH(bool, enabled);
    QFETCH(bool, systemHighContrast);
    QFETCH(QPalette, palette);
    QFETCH(QColor, backgroundEven);
    QFETCH(QColor, backgroundOdd);
    QFETCH(QColor, barEven);
    QFETCH(QColor, barOdd);
    QFETCH(QColor, edge);
    QFETCH(QColor, glyph);
    QFETCH(QColor, insideGlyph);

    FakePlatform::setHighContrast(systemHighContrast);
    ZuCpuInfoWidget meter;
    meter.resize(kMeterWidth, 20);
    meter.setPalette(palette);
    meter.setColorScheme(scheme);
    QCOMPARE(meter.colorScheme(), scheme);
    meter.setEnabled(enabled);
    for (int i = 0; i < 10; ++i)
        meter.addCpuInfo(0.0f);
    meter.addCpuInfo(1.0f);
    meter.addCpuInfo(1.0f);

    const QImage graph = pictureOf(&meter);
    QCOMPARE(colorAt(graph, 20, 10), backgroundEven);
    QCOMPARE(colorAt(graph, 21, 10), backgroundOdd);
    QCOMPARE(colorAt(graph, 38, 10), barEven);
    QCOMPARE(colorAt(graph, 38, 11), barOdd);
    QCOMPARE(colorAt(graph, 21, 0), edge);

    moveTo(&meter, QPoint(kMeterWidth - 10, 10));
    const QImage hovered = pictureOf(&meter);
    QCOMPARE(colorAt(hovered, kMeterWidth - 10, 2), glyph);
    QCOMPARE(colorAt(hovered, kMeterWidth - 15, 8), insideGlyph);
}

// The frame takes the outermost pixels; the graph, 18 rows high, fills the
// columns inside it, the newest sample next to the right edge.
void tst_ColorSchemes::highContrastGraphInsideFrame()
{
    const int w = 30;
    const QPalette palette = lightPalette();
    const QColor window = palette.color(QPalette::Window);
    const QColor windowText = palette.color(QPalette::WindowText);
    ZuCpuInfoWidget meter;
    meter.resize(w, 20);
    meter.setPalette(palette);
    meter.setColorScheme(ZuCpuInfoWidget::HighContrastColors);
    QVector<float> vecSamples;
    for (int k = 0; k < 40; ++k) {
        vecSamples.append(((k % 9) + 1) / 10.0f);
        meter.addCpuInfo(vecSamples.last());
    }

    const QImage image = pictureOf(&meter);
    for (int x = 0; x < w; ++x) {
        QCOMPARE(colorAt(image, x, 0), windowText);
        QCOMPARE(colorAt(image, x, 19), windowText);
    }
    for (int y = 0; y < 20; ++y) {
        QCOMPARE(colorAt(image, 0, y), windowText);
        QCOMPARE(colorAt(image, w - 1, y), windowText);
    }
    for (int x = 1; x < w - 1; ++x) {
        const float v = vecSamples.at(vecSamples.size() - 1 - (w - 2 - x));
        const int nTop = static_cast<int>(18.0 - 18.0 * double(v));
        for (int y = 1; y < 19; ++y) {
            const QColor expected = y - 1 >= nTop ? windowText : window;
            if (colorAt(image, x, y) != expected)
                QFAIL(qPrintable(QString::fromLatin1("pixel (%1, %2) of the bar of %3 is %4")
                                     .arg(x).arg(y).arg(double(v)).arg(colorAt(image, x, y).name())));
        }
    }
}

void tst_ColorSchemes::glyphShapes_data()
{
    QTest::addColumn<ZuCpuInfoWidget::ColorScheme>("scheme");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("glyph");

    const QPalette palette = lightPalette();
    QTest::newRow("palette, cross") << ZuCpuInfoWidget::PaletteColors << true << palette.color(QPalette::Text);
    QTest::newRow("palette, tick") << ZuCpuInfoWidget::PaletteColors << false << palette.color(QPalette::WindowText);
    QTest::newRow("high contrast, cross") << ZuCpuInfoWidget::HighContrastColors << true
                                          << palette.color(QPalette::WindowText);
    QTest::newRow("high contrast, tick") << ZuCpuInfoWidget::HighContrastColors << false
                                         << palette.color(QPalette::WindowText);
}

// The glyph covers the same pixels as the classic red cross or green tick.
void tst_ColorSchemes::glyphShapes()
{
    QFETCH(ZuCpuInfoWidget::ColorScheme, scheme);
    QFETCH(bool, enabled);
    QFETCH(QColor, glyph);

    ZuCpuInfoWidget meter;
    meter.resize(kMeterWidth, 20);
    meter.setPalette(lightPalette());
    meter.setEnabled(enabled);
    meter.addCpuInfo(0.0f);
    moveTo(&meter, QPoint(kMeterWidth - 10, 10));
    const QVector<QPoint> vecClassic = glyphPixels(pictureOf(&meter), enabled ? Qt::red : Qt::green);
    QVERIFY(vecClassic.size() > 50);

    meter.setColorScheme(scheme);
    QCOMPARE(glyphPixels(pictureOf(&meter), glyph), vecClassic);
}

void tst_ColorSchemes::scaledRendering_data()
{
    QTest::addColumn<ZuCpuInfoWidget::ColorScheme>("scheme");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("palette, enabled") << ZuCpuInfoWidget::PaletteColors << true;
    QTest::newRow("palette, disabled") << ZuCpuInfoWidget::PaletteColors << false;
    QTest::newRow("high contrast, enabled") << ZuCpuInfoWidget::HighContrastColors << true;
    QTest::newRow("high contrast, disabled") << ZuCpuInfoWidget::HighContrastColors << false;
}

// At twice the pixel density the meter is its unscaled picture magnified:
// the checkerboard over the bars, the frame and the glyph's square too.
void tst_ColorSchemes::scaledRendering()
{
    QFETCH(ZuCpuInfoWidget::ColorScheme, scheme);
    QFETCH(bool, enabled);

    ZuCpuInfoWidget meter;
    meter.resize(33, 20);
    meter.setPalette(darkPalette());
    meter.setColorScheme(scheme);
    meter.setEnabled(enabled);
    for (int n = 0; n < 40; ++n)
        meter.addCpuInfo(((n * 3) % 11) / 10.0f);

    const auto compareMagnified = [](const QImage &unscaled, const QImage &scaled, const QRect &rc) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            for (int x = rc.left(); x <= rc.right(); ++x) {
                for (int d = 0; d < 4; ++d) {
                    const QPoint device(2 * x + (d & 1), 2 * y + (d >> 1));
                    if (scaled.pixel(device) != unscaled.pixel(x, y))
                        return QString::fromLatin1("device pixel (%1, %2) is %3, expected %4")
                            .arg(device.x()).arg(device.y()).arg(colorAt(scaled, device.x(), device.y()).name())
                            .arg(colorAt(unscaled, x, y).name());
                }
            }
        }
        return QString();
    };
    QString strWhy = compareMagnified(pictureOf(&meter), pictureOf(&meter, 2.0), meter.rect());
    QVERIFY2(strWhy.isEmpty(), qPrintable(strWhy));

    // Under the pointer: the graph left of the glyph, and the inside of
    // the glyph's square off its strokes.
    moveTo(&meter, QPoint(meter.width() - 10, 10));
    const QImage unscaled = pictureOf(&meter);
    const QImage scaled = pictureOf(&meter, 2.0);
    strWhy = compareMagnified(unscaled, scaled, QRect(0, 0, meter.width() - 20, 20));
    QVERIFY2(strWhy.isEmpty(), qPrintable(strWhy));
    strWhy = compareMagnified(unscaled, scaled, QRect(meter.width() - 16, 7, 2, 3));
    QVERIFY2(strWhy.isEmpty(), qPrintable(strWhy));
}

void tst_ColorSchemes::repaints_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("repainted");
    QTest::addColumn<QColor>("background");

    // The meter starts in the palette scheme under the light application
    // palette, its background the light Base.
    const QColor lightBase = lightPalette().color(QPalette::Base);
    const QColor darkBase = darkPalette().color(QPalette::Base);
    QTest::newRow("another scheme") << "scheme" << true << lightPalette().color(QPalette::Window);
    QTest::newRow("the same scheme") << "same scheme" << false << lightBase;
    QTest::newRow("the meter's palette") << "meter palette" << true << darkBase;
    QTest::newRow("the window's palette") << "window palette" << true << darkBase;
    QTest::newRow("the application's palette") << "application palette" << true << darkBase;
}

// Each change either repaints the whole meter, in its new colours, or
// nothing: a one-pixel probe repainted after it shows which.
void tst_ColorSchemes::repaints()
{
    QFETCH(QString, change);
    QFETCH(bool, repainted);
    QFETCH(QColor, background);

    QApplication::setPalette(lightPalette());
    QWidget window;
    window.resize(kMeterWidth + 20, 40);
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pMeter->setGeometry(0, 0, kMeterWidth, 20);
    pMeter->setColorScheme(ZuCpuInfoWidget::PaletteColors);
    pMeter->addCpuInfo(0.0f);
    PaintRecorder recorder(pMeter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!recorder.regions.isEmpty());
    QCOMPARE(colorAt(pictureOf(pMeter), 20, 10), lightPalette().color(QPalette::Base));
    recorder.regions.clear();

    if (change == QLatin1String("scheme"))
        pMeter->setColorScheme(ZuCpuInfoWidget::HighContrastColors);
    else if (change == QLatin1String("same scheme"))
        pMeter->setColorScheme(ZuCpuInfoWidget::PaletteColors);
    else if (change == QLatin1String("meter palette"))
        pMeter->setPalette(darkPalette());
    else if (change == QLatin1String("window palette"))
        window.setPalette(darkPalette());
    else
        QApplication::setPalette(darkPalette());

    const QRegion probe(QRect(0, 19, 1, 1));
    pMeter->update(probe);
    QTRY_VERIFY(!recorder.regions.isEmpty());
    QCOMPARE(recorder.regions.first(), repainted ? QRegion(pMeter->rect()) : probe);
    QCOMPARE(colorAt(pictureOf(pMeter), 20, 10), background);
}

// The scheme is a property of both classes, with the enumeration's keys,
// and without a notifier (a signal would move the published slots); the
// panel hands it to every meter.
void tst_ColorSchemes::property()
{
    const QMetaObject *apMetaObjects[] = { &ZuCpuInfoWidget::staticMetaObject, &ZuCpuInfoWnd::staticMetaObject };
    for (const QMetaObject *pMetaObject : apMetaObjects) {
        const QMetaProperty metaProperty = pMetaObject->property(pMetaObject->indexOfProperty("colorScheme"));
        QVERIFY2(metaProperty.isValid(), pMetaObject->className());
        QVERIFY(metaProperty.isEnumType());
        QVERIFY(metaProperty.isWritable());
        QVERIFY(!metaProperty.hasNotifySignal());
        const QMetaEnum metaEnum = metaProperty.enumerator();
        QCOMPARE(metaEnum.keyCount(), 4);
        QCOMPARE(metaEnum.key(0), "ClassicColors");
        QCOMPARE(metaEnum.key(1), "PaletteColors");
        QCOMPARE(metaEnum.key(2), "HighContrastColors");
        QCOMPARE(metaEnum.key(3), "SystemColors");
        QCOMPARE(metaEnum.value(0), int(ZuCpuInfoWidget::ClassicColors));
    }

    ZuCpuInfoWidget meter;
    QCOMPARE(meter.colorScheme(), ZuCpuInfoWidget::ClassicColors);
    // Set by its key, as forms and style sheets set it.
    QVERIFY(meter.setProperty("colorScheme", QStringLiteral("HighContrastColors")));
    QCOMPARE(meter.colorScheme(), ZuCpuInfoWidget::HighContrastColors);

    ZuCpuInfoWnd panel;
    const QList<ZuCpuInfoWidget *> lstMeters = panel.findChildren<ZuCpuInfoWidget *>();
    QCOMPARE(lstMeters.size(), 4);
    QCOMPARE(panel.colorScheme(), ZuCpuInfoWidget::ClassicColors);
    QVERIFY(panel.setProperty("colorScheme", QStringLiteral("SystemColors")));
    QCOMPARE(panel.colorScheme(), ZuCpuInfoWidget::SystemColors);
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        QCOMPARE(pMeter->colorScheme(), ZuCpuInfoWidget::SystemColors);
    panel.setColorScheme(ZuCpuInfoWidget::PaletteColors);
    QCOMPARE(panel.property("colorScheme").value<ZuCpuInfoWidget::ColorScheme>(), ZuCpuInfoWidget::PaletteColors);
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        QCOMPARE(pMeter->colorScheme(), ZuCpuInfoWidget::PaletteColors);
}

void tst_ColorSchemes::greyScale_data()
{
    QTest::addColumn<ZuCpuInfoWidget::ColorScheme>("scheme");
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<Look>("lookA");
    QTest::addColumn<History>("historyA");
    QTest::addColumn<Look>("lookB");
    QTest::addColumn<History>("historyB");
    QTest::addColumn<double>("minShareApart");
    QTest::addColumn<bool>("patternCounts");

    const struct { const char *pszName; ZuCpuInfoWidget::ColorScheme scheme; QPalette palette; } aCases[] = {
        { "classic", ZuCpuInfoWidget::ClassicColors, lightPalette() },
        { "palette, light", ZuCpuInfoWidget::PaletteColors, lightPalette() },
        { "palette, dark", ZuCpuInfoWidget::PaletteColors, darkPalette() },
        { "palette, high-contrast black", ZuCpuInfoWidget::PaletteColors, highContrastBlack() },
        { "palette, high-contrast white", ZuCpuInfoWidget::PaletteColors, highContrastWhite() },
        { "high contrast, light", ZuCpuInfoWidget::HighContrastColors, lightPalette() },
        { "high contrast, dark", ZuCpuInfoWidget::HighContrastColors, darkPalette() },
        { "high contrast, black", ZuCpuInfoWidget::HighContrastColors, highContrastBlack() },
        { "high contrast, white", ZuCpuInfoWidget::HighContrastColors, highContrastWhite() },
    };
    const char *const apszLooks[] = { "enabled", "disabled", "unavailable" };
    const char *const apszHistories[] = { "idle", "busy", "full" };
    const struct { Look lookA; Look lookB; } aPairs[] = {
        { EnabledLook, DisabledLook }, { EnabledLook, UnavailableLook }, { DisabledLook, UnavailableLook },
    };

    for (const auto &c : aCases) {
        // Two looks of the same load, apart in an eighth of the meter or
        // in how much pattern they have.
        for (const auto &pair : aPairs) {
            for (const History history : { IdleHistory, BusyHistory, FullHistory }) {
                // The classic looks differ in their backgrounds: full in
                // every column, they are apart in hue only.
                if (c.scheme == ZuCpuInfoWidget::ClassicColors && pair.lookB == DisabledLook
                    && history == FullHistory)
                    continue;
                QTest::newRow(qPrintable(QString::fromLatin1("%1: %2 or %3, %4")
                                             .arg(QLatin1String(c.pszName), QLatin1String(apszLooks[pair.lookA]),
                                                  QLatin1String(apszLooks[pair.lookB]),
                                                  QLatin1String(apszHistories[history]))))
                    << c.scheme << c.palette << pair.lookA << history << pair.lookB << history << 0.125 << true;
            }
        }
        // The bars against the background: a full meter and an idle one in
        // the same look are apart in at least half their pixels.
        for (const Look look : { EnabledLook, DisabledLook }) {
            QTest::newRow(qPrintable(QString::fromLatin1("%1: %2 bars show")
                                         .arg(QLatin1String(c.pszName), QLatin1String(apszLooks[look]))))
                << c.scheme << c.palette << look << FullHistory << look << IdleHistory << 0.5 << false;
        }
    }
}

void tst_ColorSchemes::greyScale()
{
    QFETCH(ZuCpuInfoWidget::ColorScheme, scheme);
    QFETCH(QPalette, palette);
    QFETCH(Look, lookA);
    QFETCH(History, historyA);
    QFETCH(Look, lookB);
    QFETCH(History, historyB);
    QFETCH(double, minShareApart);
    QFETCH(bool, patternCounts);

    const ZuMeterColors colors = schemeColors(scheme, palette);
    const QImage greyA = greyGraph(colors, lookA, historyA);
    const QImage greyB = greyGraph(colors, lookB, historyB);
    const double dApart = shareApart(greyA, greyB);
    const double dPatternA = shareOfPattern(greyA);
    const double dPatternB = shareOfPattern(greyB);
    QVERIFY2(dApart >= minShareApart || (patternCounts && qAbs(dPatternA - dPatternB) >= 0.125),
             qPrintable(QString::fromLatin1("%1 of the pixels apart; pattern in %2 and %3 of them")
                            .arg(dApart).arg(dPatternA).arg(dPatternB)));
}

QTEST_MAIN(tst_ColorSchemes)
#include "tst_colorschemes.moc"
