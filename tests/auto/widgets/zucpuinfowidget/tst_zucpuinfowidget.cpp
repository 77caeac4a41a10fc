#include "zucpuinfowidget.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaObject>
#include <QtCore/QSet>
#include <QtGui/QHelpEvent>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QToolTip>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Never drawn by the meter: shows which pixels a paint pass left alone.
const QRgb kUntouched = qRgb(255, 0, 255);

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kEnabledPattern = qRgb(22, 118, 0);
const QRgb kDisabledPattern = qRgb(128, 128, 128);
const QRgb kEnabledBar = qRgb(7, 216, 0);
const QRgb kDisabledBar = qRgb(94, 140, 94);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kHatch = qRgb(170, 170, 170);

// What the meter paints, and nothing else: no window background.
QImage renderMeter(QWidget *pWidget, qreal dRatio = 1.0)
{
    QImage image(pWidget->size() * dRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(kUntouched);
    image.setDevicePixelRatio(dRatio);
    pWidget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QRgb rgbAt(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000u;
}

QString rgbText(QRgb rgb)
{
    return QString::fromLatin1("(%1, %2, %3)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
}

// Rows painted in the bar colour in column x, counted from the bottom; the
// rows above must all be background.
int paintedRows(const QImage &image, int x, QRgb bar, QRgb pattern)
{
    int y = image.height() - 1;
    while (y >= 0 && rgbAt(image, x, y) == bar)
        --y;
    const int nHeight = image.height() - 1 - y;
    for (; y >= 0; --y) {
        const QRgb rgb = rgbAt(image, x, y);
        if (rgb != kBlack && rgb != pattern)
            return -1000 - y; // neither bar nor background
    }
    return nHeight;
}

// Tests whether every pixel of the columns [x0, x1) is background:
// black and the pattern colour alternating in a checkerboard.
bool isCheckerboard(const QImage &image, int x0, int x1, QRgb pattern, QString *pWhy)
{
    if (x0 >= x1)
        return true;
    const int nParity = rgbAt(image, x0, 0) == pattern ? (x0 & 1) : ((x0 + 1) & 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            const QRgb expected = ((x + y) & 1) == nParity ? pattern : kBlack;
            if (rgbAt(image, x, y) != expected) {
                *pWhy = QString::fromLatin1("pixel (%1, %2) is %3, expected %4")
                            .arg(x).arg(y).arg(rgbText(rgbAt(image, x, y))).arg(rgbText(expected));
                return false;
            }
        }
    }
    return true;
}

void sendMouse(QWidget *pWidget, QEvent::Type type, const QPoint &pos,
               Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons buttons =
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            ? Qt::MouseButtons(button) : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent event(type, QPointF(pos), QPointF(pWidget->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(pWidget, &event);
}

QPoint insideSquare(const QWidget *pWidget)
{
    return QPoint(pWidget->width() - 10, 10);
}

// Records the paint regions and tooltip requests that reach a widget.
class EventRecorder : public QObject
{
public:
    explicit EventRecorder(QWidget *pWatched) : m_pWatched(pWatched)
    {
        pWatched->installEventFilter(this);
    }

    QList<QRegion> paints;
    QList<QPoint> tipPositions;
    QList<QPoint> tipGlobalPositions;

protected:
    bool eventFilter(QObject *pObject, QEvent *e) override
    {
        if (pObject == m_pWatched) {
            if (e->type() == QEvent::Paint) {
                paints.append(static_cast<QPaintEvent *>(e)->region());
            } else if (e->type() == QEvent::ToolTip) {
                const QHelpEvent *pHelp = static_cast<QHelpEvent *>(e);
                tipPositions.append(pHelp->pos());
                tipGlobalPositions.append(pHelp->globalPos());
            }
        }
        return false;
    }

private:
    QWidget *m_pWatched;
};

// A parent window that notes the tooltip requests its children pass on.
class HostWindow : public QWidget
{
public:
    int nPassedOnTips = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip)
            ++nPassedOnTips;
        return QWidget::event(e);
    }
};

// A meter 50 pixels wide at (10, 10) in a window of 100 x 40, not yet shown.
ZuCpuInfoWidget *meterInWindow(QWidget &window)
{
    window.resize(100, 40);
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pMeter->setGeometry(10, 10, 50, 20);
    return pMeter;
}

// A shown window holding one meter of the given width at its top left,
// with a recorder on the meter; waits for the first paints to pass.
class ShownMeter
{
public:
    explicit ShownMeter(int nWidth)
    {
        window.resize(nWidth + 40, 60);
        meter = new ZuCpuInfoWidget(&window);
        meter->setGeometry(0, 0, nWidth, 20);
        recorder = new EventRecorder(meter);
        window.show();
    }
    ~ShownMeter() { delete recorder; }

    // Waits for the window to show and its first paints to pass.
    bool settle()
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        if (!waitForPaint())
            return false;
        recorder->paints.clear();
        return true;
    }

    bool waitForPaint()
    {
        QDeadlineTimer deadline(5000);
        while (recorder->paints.isEmpty() && !deadline.hasExpired())
            QTest::qWait(5);
        return !recorder->paints.isEmpty();
    }

    // Requests a repaint of one pixel and waits for it; returns the region
    // of that paint, which also holds whatever else was marked dirty since.
    QRegion nextPaintWithProbe()
    {
        recorder->paints.clear();
        meter->update(probe());
        return waitForPaint() ? recorder->paints.first() : QRegion();
    }

    static QRegion probe() { return QRegion(QRect(0, 19, 1, 1)); }

    HostWindow window;
    ZuCpuInfoWidget *meter;
    EventRecorder *recorder;
};

// What the window of a shown meter has on screen, in the meter's
// coordinates (the meter sits at the window's top left).
QImage screenImage(ShownMeter &shown)
{
    return shown.window.screen()->grabWindow(shown.window.winId()).toImage();
}

// How many pixels of rc show the colour rgb.
int pixelsOf(const QImage &image, const QRect &rc, QRgb rgb)
{
    int nCount = 0;
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
        for (int x = rc.left(); x <= rc.right(); ++x)
            nCount += rgbAt(image, x, y) == rgb ? 1 : 0;
    }
    return nCount;
}

// What the meter draws, for each of its looks, from the same history.
QImage renderInLook(ZuCpuInfoWidget *pMeter, ZuProcessorAvailability::State availability, bool bEnabled,
                    qreal dRatio = 1.0)
{
    pMeter->setAvailability(availability);
    pMeter->setEnabled(bEnabled);
    return renderMeter(pMeter, dRatio);
}

// The share of horizontally neighbouring pixels of equal grey: none in a
// checkerboard, most in a diagonal hatch.
double equalGreyNeighbours(const QImage &image)
{
    int nEqual = 0;
    int nPairs = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x + 1 < image.width(); ++x) {
            ++nPairs;
            nEqual += qGray(rgbAt(image, x, y)) == qGray(rgbAt(image, x + 1, y)) ? 1 : 0;
        }
    }
    return nPairs ? double(nEqual) / nPairs : 0.0;
}

QSet<int> greyLevels(const QImage &image)
{
    QSet<int> setLevels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            setLevels.insert(qGray(rgbAt(image, x, y)));
    }
    return setLevels;
}

} // namespace

Q_DECLARE_METATYPE(ZuProcessorAvailability::State)

class tst_ZuCpuInfoWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void construction();
    void metaObjectLayout();
    void clonedSlotAppendsZero();

    void barHeight_data();
    void barHeight();
    void background_data();
    void background();
    void newestSampleAtTheRight();
    void historyHoldsOneMoreThanWidth();
    void narrowingKeepsHistory();
    void zeroWidthHoldsOneSample();
    void emptyMeterPaintsNothing();
    void setterChangesShowOnlyAtNextPaint();
    void scaledRendering_data();
    void scaledRendering();
    void worksInsideLayouts();

    void glyph_data();
    void glyph();
    void glyphFollowsHover();
    void moveRepaintsExactlyTheSquare();
    void moveWhileNotOffered();
    void withdrawingButton_data();
    void withdrawingButton();
    void leave();
    void press_data();
    void press();
    void pressRepaintsWholeMeter();
    void doubleClickTogglesTwice();
    void tooltipRequest_data();
    void tooltipRequest();
    void capacityGroupTooltip_data();
    void capacityGroupTooltip();
    void pendingTooltipAfterPaint_data();
    void pendingTooltipAfterPaint();

    void unavailableLook_data();
    void unavailableLook();
    void unavailableLookTellsApartInGrey();
    void unavailableOffersNoButton_data();
    void unavailableOffersNoButton();
    void availabilityRepaints();
};

void tst_ZuCpuInfoWidget::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

void tst_ZuCpuInfoWidget::cleanup()
{
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

void tst_ZuCpuInfoWidget::construction()
{
    QWidget parent;
    ZuCpuInfoWidget meter(&parent);
    QCOMPARE(meter.parentWidget(), &parent);
    QCOMPARE(meter.windowType(), Qt::Widget);
    QVERIFY(!meter.isWindow());
    QVERIFY(meter.testAttribute(Qt::WA_MouseTracking));
    QVERIFY(meter.hasMouseTracking());
    QCOMPARE(meter.minimumHeight(), 20);
    QCOMPARE(meter.maximumHeight(), 20);
    QCOMPARE(meter.height(), 20);
    QCOMPARE(meter.minimumWidth(), 0);
    QCOMPARE(meter.maximumWidth(), QWIDGETSIZE_MAX);
    QCOMPARE(meter.sizeHint(), QSize(80, 40));
    QCOMPARE(meter.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QVERIFY(!meter.autoFillBackground());
    QVERIFY(meter.isEnabled());

    // The look can be switched off, but the meter keeps taking input.
    meter.setEnabled(false);
    QVERIFY(meter.isEnabled());

    ZuCpuInfoWidget orphan;
    QCOMPARE(orphan.parentWidget(), static_cast<QWidget *>(0));
    QCOMPARE(orphan.height(), 20);
}

void tst_ZuCpuInfoWidget::metaObjectLayout()
{
    const QMetaObject *pMeta = &ZuCpuInfoWidget::staticMetaObject;
    QCOMPARE(pMeta->className(), "ZuCpuInfoWidget");
    QCOMPARE(pMeta->superClass(), &QWidget::staticMetaObject);
    // The published signal and slots come first, in this order; methods,
    // properties and enumerations added since come after them. moc
    // lists every signal before every slot, so that a signal added to the
    // class would move the published slots, and fails here.
    QVERIFY(pMeta->methodCount() - pMeta->methodOffset() >= 3);
    QCOMPARE(pMeta->constructorCount(), 0);

    const int nOffset = pMeta->methodOffset();
    const QMetaMethod signal = pMeta->method(nOffset + 0);
    QCOMPARE(signal.methodSignature(), QByteArray("enableState(int,int)"));
    QCOMPARE(signal.methodType(), QMetaMethod::Signal);
    // Qt 5 and later record every signal as public.
    QCOMPARE(signal.parameterNames(), QList<QByteArray>() << "nEnableState" << "nIndex");
    QCOMPARE(signal.returnType(), int(QMetaType::Void));

    const QMetaMethod slot = pMeta->method(nOffset + 1);
    QCOMPARE(slot.methodSignature(), QByteArray("addCpuInfo(float)"));
    QCOMPARE(slot.methodType(), QMetaMethod::Slot);
    QCOMPARE(slot.access(), QMetaMethod::Public);
    QCOMPARE(slot.parameterNames(), QList<QByteArray>() << "cupInfo");
    QCOMPARE(slot.parameterType(0), int(QMetaType::Float));
    QVERIFY(!(slot.attributes() & QMetaMethod::Cloned));

    const QMetaMethod cloned = pMeta->method(nOffset + 2);
    QCOMPARE(cloned.methodSignature(), QByteArray("addCpuInfo()"));
    QCOMPARE(cloned.methodType(), QMetaMethod::Slot);
    QCOMPARE(cloned.access(), QMetaMethod::Public);
    QCOMPARE(cloned.parameterCount(), 0);
    QVERIFY(cloned.attributes() & QMetaMethod::Cloned);

    QCOMPARE(pMeta->indexOfSignal("enableState(int,int)"), nOffset + 0);
    QCOMPARE(pMeta->indexOfSlot("addCpuInfo(float)"), nOffset + 1);
    QCOMPARE(pMeta->indexOfSlot("addCpuInfo()"), nOffset + 2);
}

void tst_ZuCpuInfoWidget::clonedSlotAppendsZero()
{
    ZuCpuInfoWidget meter;
    meter.resize(10, 20);
    meter.addCpuInfo(1.0f);
    QVERIFY(QMetaObject::invokeMethod(&meter, "addCpuInfo"));
    QVERIFY(QMetaObject::invokeMethod(&meter, "addCpuInfo", Q_ARG(float, 0.5f)));

    const QImage image = renderMeter(&meter);
    QCOMPARE(paintedRows(image, 9, kEnabledBar, kEnabledPattern), 10);
    QCOMPARE(paintedRows(image, 8, kEnabledBar, kEnabledPattern), 0);  // the 0.0 sample
    QCOMPARE(paintedRows(image, 7, kEnabledBar, kEnabledPattern), 20);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, 7, kEnabledPattern, &strWhy), qPrintable(strWhy));
}

void tst_ZuCpuInfoWidget::barHeight_data()
{
    QTest::addColumn<float>("sample");
    QTest::addColumn<int>("height");

    QTest::newRow("0.5") << 0.5f << 10;
    QTest::newRow("0.25") << 0.25f << 5;
    QTest::newRow("0.01: bottom row only") << 0.01f << 1;
    QTest::newRow("0.05: product in double") << 0.05f << 2;
    QTest::newRow("0.999") << 0.999f << 20;
    QTest::newRow("1.0") << 1.0f << 20;
    QTest::newRow("1.02") << 1.02f << 20;
    QTest::newRow("0") << 0.0f << 0;
    QTest::newRow("-0") << -0.0f << 0;
    QTest::newRow("-0.1") << -0.1f << 0;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("-not a number") << -std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("+infinity") << std::numeric_limits<float>::infinity() << 20;
    QTest::newRow("-infinity") << -std::numeric_limits<float>::infinity() << 0;
    QTest::newRow("FLT_MAX") << FLT_MAX << 20;
    QTest::newRow("-FLT_MAX") << -FLT_MAX << 0;
    QTest::newRow("1e30") << 1e30f << 20;
    QTest::newRow("-1e30") << -1e30f << 0;
    QTest::newRow("denormal") << std::numeric_limits<float>::denorm_min() << 0;
    QTest::newRow("FLT_MIN") << FLT_MIN << 0;
}

void tst_ZuCpuInfoWidget::barHeight()
{
    QFETCH(float, sample);
    QFETCH(int, height);

    for (int nLook = 0; nLook < 2; ++nLook) {
        const bool bEnabled = nLook == 0;
        const QRgb bar = bEnabled ? kEnabledBar : kDisabledBar;
        const QRgb pattern = bEnabled ? kEnabledPattern : kDisabledPattern;

        // The sample between two full bars shows that it stays in its own column.
        ZuCpuInfoWidget meter;
        meter.resize(12, 20);
        meter.setEnabled(bEnabled);
        meter.addCpuInfo(1.0f);
        meter.addCpuInfo(sample);
        meter.addCpuInfo(1.0f);

        const QImage image = renderMeter(&meter);
        QCOMPARE(image.size(), QSize(12, 20));
        QCOMPARE(paintedRows(image, 11, bar, pattern), 20);
        QCOMPARE(paintedRows(image, 10, bar, pattern), height);
        QCOMPARE(paintedRows(image, 9, bar, pattern), 20);
        QString strWhy;
        QVERIFY2(isCheckerboard(image, 0, 9, pattern, &strWhy), qPrintable(strWhy));
    }
}

void tst_ZuCpuInfoWidget::background_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("width");
    QTest::addColumn<uint>("pattern");
    QTest::addColumn<uint>("bar");

    QTest::newRow("enabled") << true << 33 << uint(kEnabledPattern) << uint(kEnabledBar);
    QTest::newRow("disabled") << false << 33 << uint(kDisabledPattern) << uint(kDisabledBar);
    QTest::newRow("enabled, narrow") << true << 1 << uint(kEnabledPattern) << uint(kEnabledBar);
    QTest::newRow("disabled, wide") << false << 300 << uint(kDisabledPattern) << uint(kDisabledBar);
}

void tst_ZuCpuInfoWidget::background()
{
    QFETCH(bool, enabled);
    QFETCH(int, width);
    QFETCH(uint, pattern);
    QFETCH(uint, bar);

    ZuCpuInfoWidget meter;
    meter.resize(width, 20);
    meter.setEnabled(enabled);
    meter.addCpuInfo(0.0f);

    QImage image = renderMeter(&meter);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, width, pattern, &strWhy), qPrintable(strWhy));
    int nColoured = 0;
    for (int x = 0; x < width; ++x)
        nColoured += rgbAt(image, x, 0) == pattern ? 1 : 0;
    QVERIFY(nColoured == width / 2 || nColoured == (width + 1) / 2);

    // A full bar in the rightmost column, the rest still the checkerboard.
    meter.addCpuInfo(1.0f);
    image = renderMeter(&meter);
    QCOMPARE(paintedRows(image, width - 1, bar, pattern), 20);
    QVERIFY2(isCheckerboard(image, 0, width - 1, pattern, &strWhy), qPrintable(strWhy));
}

void tst_ZuCpuInfoWidget::newestSampleAtTheRight()
{
    ZuCpuInfoWidget meter;
    meter.resize(20, 20);
    for (int n = 1; n <= 4; ++n)
        meter.addCpuInfo(n / 4.0f);

    const QImage image = renderMeter(&meter);
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(paintedRows(image, 15 + n, kEnabledBar, kEnabledPattern), 5 * n);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, 16, kEnabledPattern, &strWhy), qPrintable(strWhy));
}

// Sample k of a series: heights 1 to 19, so every column tells which
// sample it shows.
static float seriesSample(int k)
{
    return ((k % 19) + 1) / 20.0f;
}

static int seriesHeight(int k)
{
    return 20 - static_cast<int>(20.0 - 20.0 * double(seriesSample(k)));
}

void tst_ZuCpuInfoWidget::historyHoldsOneMoreThanWidth()
{
    const int w = 30;
    ZuCpuInfoWidget meter;
    meter.resize(w, 20);
    const int nSamples = w + 5;
    for (int k = 0; k < nSamples; ++k)
        meter.addCpuInfo(seriesSample(k));

    QImage image = renderMeter(&meter);
    for (int x = 0; x < w; ++x)
        QCOMPARE(paintedRows(image, x, kEnabledBar, kEnabledPattern),
                 seriesHeight(nSamples - w + x));

    // Widened, the meter shows all it kept: w + 1 samples, the newest at the right.
    meter.resize(w + 10, 20);
    image = renderMeter(&meter);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, 9, kEnabledPattern, &strWhy), qPrintable(strWhy));
    for (int x = 9; x < w + 10; ++x)
        QCOMPARE(paintedRows(image, x, kEnabledBar, kEnabledPattern),
                 seriesHeight(nSamples - (w + 10) + x));
}

void tst_ZuCpuInfoWidget::narrowingKeepsHistory()
{
    ZuCpuInfoWidget meter;
    meter.resize(50, 20);
    int k = 0;
    for (; k < 60; ++k)
        meter.addCpuInfo(seriesSample(k));

    meter.resize(30, 20);
    for (int n = 0; n < 5; ++n, ++k)
        meter.addCpuInfo(seriesSample(k));
    QImage image = renderMeter(&meter);
    for (int x = 0; x < 30; ++x)
        QCOMPARE(paintedRows(image, x, kEnabledBar, kEnabledPattern), seriesHeight(k - 30 + x));

    // Back at 50 the next paint shows 50 bars, without a new sample.
    meter.resize(50, 20);
    image = renderMeter(&meter);
    for (int x = 0; x < 50; ++x)
        QCOMPARE(paintedRows(image, x, kEnabledBar, kEnabledPattern), seriesHeight(k - 50 + x));

    // And 51 were kept.
    meter.resize(60, 20);
    image = renderMeter(&meter);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, 9, kEnabledPattern, &strWhy), qPrintable(strWhy));
    QCOMPARE(paintedRows(image, 9, kEnabledBar, kEnabledPattern), seriesHeight(k - 51));
}

void tst_ZuCpuInfoWidget::zeroWidthHoldsOneSample()
{
    ZuCpuInfoWidget meter;
    meter.resize(0, 20);
    QCOMPARE(meter.width(), 0);
    meter.addCpuInfo(0.25f);
    meter.addCpuInfo(0.5f);
    meter.addCpuInfo(1.0f);
    QImage image(1, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(kUntouched);
    meter.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < 20; ++y)
        QCOMPARE(rgbAt(image, 0, y), kUntouched);

    // Widened, it shows the one sample it kept.
    meter.resize(10, 20);
    image = renderMeter(&meter);
    QCOMPARE(paintedRows(image, 9, kEnabledBar, kEnabledPattern), 20);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, 9, kEnabledPattern, &strWhy), qPrintable(strWhy));
}

void tst_ZuCpuInfoWidget::emptyMeterPaintsNothing()
{
    ZuCpuInfoWidget meter;
    meter.resize(40, 20);
    sendMouse(&meter, QEvent::MouseMove, insideSquare(&meter));

    QImage image = renderMeter(&meter);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(rgbAt(image, x, y), kUntouched);

    // Its first sample, even a zero, brings the background.
    meter.addCpuInfo(0.0f);
    image = renderMeter(&meter);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, 20, kEnabledPattern, &strWhy), qPrintable(strWhy));
    QCOMPARE(rgbAt(image, 30, 10), kRed);
}

void tst_ZuCpuInfoWidget::setterChangesShowOnlyAtNextPaint()
{
    ShownMeter shown(40);
    shown.meter->addCpuInfo(0.5f);
    QVERIFY(shown.settle());

    const QRegion probe(QRect(0, 19, 1, 1));
    shown.meter->setEnabled(false);
    QCOMPARE(shown.nextPaintWithProbe(), probe);
    shown.meter->setQueueIndex(3);
    QCOMPARE(shown.nextPaintWithProbe(), probe);
    shown.meter->setEnableShowBt(false);
    QCOMPARE(shown.nextPaintWithProbe(), probe);
    shown.meter->setEnableShowBt(true);
    QCOMPARE(shown.nextPaintWithProbe(), probe);

    // The next paint draws the old samples in the new look.
    const QImage image = renderMeter(shown.meter);
    QCOMPARE(paintedRows(image, 39, kDisabledBar, kDisabledPattern), 10);
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, 39, kDisabledPattern, &strWhy), qPrintable(strWhy));

    // A sample repaints the whole meter.
    shown.meter->addCpuInfo(0.5f);
    QCOMPARE(shown.nextPaintWithProbe(), QRegion(shown.meter->rect()));
}

void tst_ZuCpuInfoWidget::scaledRendering_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("width");

    QTest::newRow("enabled") << true << 37;
    QTest::newRow("disabled") << false << 37;
    QTest::newRow("enabled, one column") << true << 1;
}

void tst_ZuCpuInfoWidget::scaledRendering()
{
    QFETCH(bool, enabled);
    QFETCH(int, width);

    ZuCpuInfoWidget meter;
    meter.resize(width, 20);
    meter.setEnabled(enabled);
    const float samples[] = { 0.5f, 0.05f, 1.0f, 0.0f, -0.1f, 2.0f, 0.01f, 0.25f,
                              std::numeric_limits<float>::infinity(), 0.75f };
    for (int n = 0; n < 25; ++n)
        meter.addCpuInfo(samples[n % 10]);

    const QImage unscaled = renderMeter(&meter, 1.0);
    const QImage scaled = renderMeter(&meter, 2.0);
    QCOMPARE(scaled.size(), QSize(2 * width, 40));
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x) {
            if (rgbAt(scaled, x, y) != rgbAt(unscaled, x / 2, y / 2))
                QFAIL(qPrintable(QString::fromLatin1("device pixel (%1, %2) is %3, expected %4")
                                     .arg(x).arg(y).arg(rgbText(rgbAt(scaled, x, y)))
                                     .arg(rgbText(rgbAt(unscaled, x / 2, y / 2)))));
        }
    }

    // The glyph's box (not its diagonal strokes, which may be rasterised
    // differently) covers the same logical pixels, each a 2 x 2 block.
    if (width < 20)
        return;
    sendMouse(&meter, QEvent::MouseMove, insideSquare(&meter));
    const QImage glyphUnscaled = renderMeter(&meter, 1.0);
    const QImage glyphScaled = renderMeter(&meter, 2.0);
    const QRgb glyph = enabled ? kRed : kGreen;
    for (int y = 0; y < 20; ++y) {
        for (int x = width - 20; x < width; ++x) {
            const bool bOnBox = x == width - 18 || x == width - 2 || y == 2 || y == 18;
            if (!bOnBox || rgbAt(glyphUnscaled, x, y) != glyph)
                continue;
            for (int d = 0; d < 4; ++d)
                QCOMPARE(rgbAt(glyphScaled, 2 * x + (d & 1), 2 * y + (d >> 1)), glyph);
        }
    }
}

void tst_ZuCpuInfoWidget::worksInsideLayouts()
{
    // Inside a layout, beside another widget, at an odd offset, unscaled
    // and scaled: the meter's pixels are those it paints on its own.
    QWidget window;
    QHBoxLayout *pLayout = new QHBoxLayout(&window);
    pLayout->setContentsMargins(4, 5, 0, 0);
    pLayout->setSpacing(1);
    QWidget *pLeft = new QWidget(&window);
    pLeft->setFixedSize(7, 20);
    pLayout->addWidget(pLeft);
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget;
    pLayout->addWidget(pMeter);
    pMeter->setFixedWidth(45);
    pLayout->addStretch(1);
    window.resize(100, 25);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(pMeter->parentWidget(), &window);
    QCOMPARE(pMeter->size(), QSize(45, 20));
    const QPoint origin = pMeter->pos();
    QCOMPARE(origin, QPoint(12, 5));

    for (int n = 0; n < 50; ++n)
        pMeter->addCpuInfo((n % 7) / 6.0f);

    const QImage alone = renderMeter(pMeter);
    for (int nRatio = 1; nRatio <= 2; ++nRatio) {
        QImage whole(window.size() * nRatio, QImage::Format_ARGB32_Premultiplied);
        whole.fill(kUntouched);
        whole.setDevicePixelRatio(nRatio);
        window.render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y = 0; y < 20 * nRatio; ++y) {
            for (int x = 0; x < 45 * nRatio; ++x) {
                const QRgb expected = rgbAt(alone, x / nRatio, y / nRatio);
                const QRgb actual = rgbAt(whole, origin.x() * nRatio + x, origin.y() * nRatio + y);
                if (actual != expected)
                    QFAIL(qPrintable(QString::fromLatin1("ratio %1, device pixel (%2, %3) of the meter is %4, expected %5")
                                         .arg(nRatio).arg(x).arg(y).arg(rgbText(actual)).arg(rgbText(expected))));
            }
        }
    }
}

void tst_ZuCpuInfoWidget::glyph_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<QList<QPoint> >("painted");
    QTest::addColumn<QList<QPoint> >("clear");

    // Each point is (dx, y) for the pixel (w - dx, y), w the meter's width.
    QList<QPoint> enabledPainted;
    enabledPainted << QPoint(18, 10) << QPoint(19, 10)  // left side, 2 wide
                   << QPoint(2, 10) << QPoint(3, 10)    // right side
                   << QPoint(10, 18) << QPoint(10, 17)  // bottom side
                   << QPoint(10, 2) << QPoint(10, 1)    // top side
                   << QPoint(19, 18) << QPoint(19, 1) << QPoint(3, 1) << QPoint(3, 18) // square caps
                   << QPoint(10, 10)                      // crossing
                   << QPoint(14, 6) << QPoint(6, 14) << QPoint(6, 6) << QPoint(14, 14);
    QList<QPoint> enabledClear;
    enabledClear << QPoint(17, 10) << QPoint(20, 10) << QPoint(4, 10) << QPoint(1, 10)
                 << QPoint(10, 16) << QPoint(10, 19) << QPoint(10, 3) << QPoint(10, 0)
                 << QPoint(10, 5) << QPoint(5, 10) << QPoint(15, 10) << QPoint(10, 15);
    QTest::newRow("enabled: red square with a cross")
        << true << uint(kRed) << enabledPainted << enabledClear;

    QList<QPoint> disabledPainted;
    disabledPainted << QPoint(18, 10) << QPoint(2, 10) << QPoint(10, 18) << QPoint(10, 2)
                    << QPoint(18, 18) << QPoint(2, 2)
                    << QPoint(11, 16)   // bottom of the tick
                    << QPoint(17, 12)   // start of the tick
                    << QPoint(7, 10);   // on the long stroke
    QList<QPoint> disabledClear;
    disabledClear << QPoint(19, 10) << QPoint(17, 10) << QPoint(3, 10) << QPoint(1, 10)
                  << QPoint(10, 19) << QPoint(10, 17) << QPoint(10, 1) << QPoint(10, 3)
                  << QPoint(10, 10) << QPoint(14, 6);
    QTest::newRow("disabled: green square with a tick")
        << false << uint(kGreen) << disabledPainted << disabledClear;
}

void tst_ZuCpuInfoWidget::glyph()
{
    QFETCH(bool, enabled);
    QFETCH(uint, colour);
    QFETCH(QList<QPoint>, painted);
    QFETCH(QList<QPoint>, clear);

    const int w = 40;
    ZuCpuInfoWidget meter;
    meter.resize(w, 20);
    meter.setEnabled(enabled);
    meter.addCpuInfo(0.0f);
    sendMouse(&meter, QEvent::MouseMove, insideSquare(&meter));

    const QImage image = renderMeter(&meter);
    for (const QPoint &pt : painted)
        QVERIFY2(rgbAt(image, w - pt.x(), pt.y()) == colour,
                 qPrintable(QString::fromLatin1("(w-%1, %2) is %3").arg(pt.x()).arg(pt.y())
                                .arg(rgbText(rgbAt(image, w - pt.x(), pt.y())))));
    for (const QPoint &pt : clear)
        QVERIFY2(rgbAt(image, w - pt.x(), pt.y()) != colour,
                 qPrintable(QString::fromLatin1("(w-%1, %2) is painted").arg(pt.x()).arg(pt.y())));

    // Only the glyph's colour and the background appear, and nothing left of the square.
    const QRgb pattern = enabled ? kEnabledPattern : kDisabledPattern;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb rgb = rgbAt(image, x, y);
            QVERIFY(rgb == kBlack || rgb == pattern || (rgb == colour && x >= w - 20));
        }
    }
    QString strWhy;
    QVERIFY2(isCheckerboard(image, 0, w - 20, pattern, &strWhy), qPrintable(strWhy));

    // The glyph is drawn over the bars.
    meter.addCpuInfo(1.0f);
    for (int n = 0; n < 25; ++n)
        meter.addCpuInfo(1.0f);
    const QImage overBars = renderMeter(&meter);
    for (const QPoint &pt : painted)
        QCOMPARE(rgbAt(overBars, w - pt.x(), pt.y()), QRgb(colour));
}

void tst_ZuCpuInfoWidget::glyphFollowsHover()
{
    const int w = 40;
    ZuCpuInfoWidget meter;
    meter.resize(w, 20);
    meter.addCpuInfo(0.0f);
    const QPoint glyphPixel(w - 10, 10);

    struct Step {
        const char *name;
        QPoint pos;
        bool bGlyph;
    };
    const Step steps[] = {
        { "elsewhere", QPoint(5, 5), false },
        { "top-left corner of the square", QPoint(w - 20, 0), true },
        { "left of the square", QPoint(w - 21, 0), false },
        { "bottom-right corner of the square", QPoint(w - 1, 19), true },
        { "below the square", QPoint(w - 1, 20), false },
        { "right of the square", QPoint(w, 10), false },
        { "middle of the square", QPoint(w - 10, 10), true },
    };
    for (const Step &step : steps) {
        sendMouse(&meter, QEvent::MouseMove, step.pos);
        QVERIFY2((rgbAt(renderMeter(&meter), glyphPixel.x(), glyphPixel.y()) == kRed) == step.bGlyph,
                 step.name);
    }

    // Leaving the meter removes the glyph.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&meter, &leave);
    QVERIFY(rgbAt(renderMeter(&meter), glyphPixel.x(), glyphPixel.y()) != kRed);

    // Withdrawing the button takes the glyph away at once; offered again,
    // the button shows it with the next move into the square, not before.
    sendMouse(&meter, QEvent::MouseMove, QPoint(w - 10, 10));
    meter.setEnableShowBt(false);
    QVERIFY(rgbAt(renderMeter(&meter), glyphPixel.x(), glyphPixel.y()) != kRed);
    meter.setEnableShowBt(true);
    QVERIFY(rgbAt(renderMeter(&meter), glyphPixel.x(), glyphPixel.y()) != kRed);
    sendMouse(&meter, QEvent::MouseMove, QPoint(w - 10, 10));
    QCOMPARE(rgbAt(renderMeter(&meter), glyphPixel.x(), glyphPixel.y()), kRed);

    // The square moves with the width.
    meter.setEnableShowBt(true);
    meter.resize(60, 20);
    sendMouse(&meter, QEvent::MouseMove, QPoint(35, 10));
    QVERIFY(rgbAt(renderMeter(&meter), 50, 10) != kRed);
    sendMouse(&meter, QEvent::MouseMove, QPoint(45, 10));
    QCOMPARE(rgbAt(renderMeter(&meter), 50, 10), kRed);
}

void tst_ZuCpuInfoWidget::moveRepaintsExactlyTheSquare()
{
    ShownMeter shown(50);
    shown.meter->addCpuInfo(0.5f);
    QVERIFY(shown.settle());
    const QRegion square(QRect(30, 0, 20, 20));

    const QPoint positions[] = { QPoint(0, 0), QPoint(40, 10), QPoint(41, 10), QPoint(10, 19) };
    for (const QPoint &pos : positions) {
        shown.recorder->paints.clear();
        sendMouse(shown.meter, QEvent::MouseMove, pos);
        QTRY_VERIFY(!shown.recorder->paints.isEmpty());
        QCOMPARE(shown.recorder->paints.first(), square);
        QCOMPARE(shown.recorder->paints.first().rectCount(), 1);
    }

    // Moves are delivered without a button held only because the meter
    // tracks the mouse.
    shown.meter->setMouseTracking(false);
    shown.recorder->paints.clear();
    sendMouse(shown.meter, QEvent::MouseMove, QPoint(40, 10));
    QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
}

void tst_ZuCpuInfoWidget::moveWhileNotOffered()
{
    ShownMeter shown(50);
    shown.meter->addCpuInfo(0.5f);
    QVERIFY(shown.settle());
    shown.meter->setEnableShowBt(false);
    sendMouse(shown.meter, QEvent::MouseMove, QPoint(40, 10));
    QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
    QVERIFY(rgbAt(renderMeter(shown.meter), 40, 10) != kRed);
}

void tst_ZuCpuInfoWidget::withdrawingButton_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("withHistory");
    QTest::addColumn<bool>("repaints");

    QTest::newRow("red cross showing") << true << true << true << true;
    QTest::newRow("green tick showing") << false << true << true << true;
    QTest::newRow("pointer elsewhere: no glyph") << true << false << true << false;
    QTest::newRow("empty history: no glyph drawn") << true << true << false << false;
}

void tst_ZuCpuInfoWidget::withdrawingButton()
{
    // What a panel does when a processor becomes the only enabled one while
    // the pointer is over its button: the glyph must leave the screen with
    // the button, at the cost of a repaint of the square and only then.
    QFETCH(bool, enabled);
    QFETCH(bool, hover);
    QFETCH(bool, withHistory);
    QFETCH(bool, repaints);

    ShownMeter shown(50);
    shown.meter->setEnabled(enabled);
    if (withHistory)
        shown.meter->addCpuInfo(0.5f);
    QVERIFY(shown.settle());
    const QRect square(30, 0, 20, 20);
    const QRgb glyph = enabled ? kRed : kGreen;

    sendMouse(shown.meter, QEvent::MouseMove, hover ? QPoint(40, 10) : QPoint(5, 5));
    QTRY_VERIFY(!shown.recorder->paints.isEmpty());
    QTRY_COMPARE(pixelsOf(screenImage(shown), square, glyph) > 0, hover && withHistory);

    shown.recorder->paints.clear();
    shown.meter->setEnableShowBt(false);
    if (repaints) {
        QTRY_VERIFY(!shown.recorder->paints.isEmpty());
        QCOMPARE(shown.recorder->paints.first(), QRegion(square));
    } else {
        QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
    }
    const QImage screen = screenImage(shown);
    QCOMPARE(pixelsOf(screen, square, glyph), 0);
    if (withHistory) {
        // The square shows the graph alone, as the meter draws it.
        const QImage drawn = renderMeter(shown.meter);
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x)
                QCOMPARE(rgbText(rgbAt(screen, x, y)), rgbText(rgbAt(drawn, x, y)));
        }
    }

    // Offered again, the button shows its glyph with the next move alone.
    shown.meter->setEnableShowBt(true);
    QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
    sendMouse(shown.meter, QEvent::MouseMove, hover ? QPoint(40, 10) : QPoint(5, 5));
    QTRY_COMPARE(pixelsOf(screenImage(shown), square, glyph) > 0, hover && withHistory);
}

void tst_ZuCpuInfoWidget::leave()
{
    ShownMeter shown(50);
    shown.meter->addCpuInfo(0.5f);
    QVERIFY(shown.settle());
    sendMouse(shown.meter, QEvent::MouseMove, QPoint(40, 10));
    QTRY_VERIFY(!shown.recorder->paints.isEmpty());
    QCOMPARE(rgbAt(renderMeter(shown.meter), 40, 10), kRed);

    shown.recorder->paints.clear();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(shown.meter, &leave);
    QVERIFY(leave.isAccepted());
    QTRY_VERIFY(!shown.recorder->paints.isEmpty());
    QCOMPARE(shown.recorder->paints.first(), QRegion(QRect(30, 0, 20, 20)));
    QVERIFY(rgbAt(renderMeter(shown.meter), 40, 10) != kRed);

    // Not offered: the withdrawal took the glyph already, so a leave has
    // nothing to repaint.
    shown.recorder->paints.clear();
    sendMouse(shown.meter, QEvent::MouseMove, QPoint(40, 10));
    QTRY_VERIFY(!shown.recorder->paints.isEmpty());
    shown.meter->setEnableShowBt(false);
    QTRY_VERIFY(rgbAt(screenImage(shown), 40, 10) != kRed);
    QCoreApplication::sendEvent(shown.meter, &leave);
    QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
    QVERIFY(rgbAt(renderMeter(shown.meter), 40, 10) != kRed);
}

void tst_ZuCpuInfoWidget::press_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("toggles");

    QTest::newRow("left, inside") << int(Qt::LeftButton) << QPoint(40, 10) << true << true;
    QTest::newRow("right, inside") << int(Qt::RightButton) << QPoint(40, 10) << true << true;
    QTest::newRow("middle, inside") << int(Qt::MiddleButton) << QPoint(40, 10) << true << true;
    QTest::newRow("left, top-left corner") << int(Qt::LeftButton) << QPoint(30, 0) << true << true;
    QTest::newRow("left, bottom-right corner") << int(Qt::LeftButton) << QPoint(49, 19) << true << true;
    QTest::newRow("left, just left of the square") << int(Qt::LeftButton) << QPoint(29, 10) << true << false;
    QTest::newRow("left, far left") << int(Qt::LeftButton) << QPoint(0, 0) << true << false;
    QTest::newRow("right, outside") << int(Qt::RightButton) << QPoint(5, 15) << true << false;
    QTest::newRow("left, below the square") << int(Qt::LeftButton) << QPoint(40, 20) << true << false;
    QTest::newRow("left, inside, not offered") << int(Qt::LeftButton) << QPoint(40, 10) << false << false;
    QTest::newRow("middle, inside, not offered") << int(Qt::MiddleButton) << QPoint(40, 10) << false << false;
}

void tst_ZuCpuInfoWidget::press()
{
    QFETCH(int, button);
    QFETCH(QPoint, pos);
    QFETCH(bool, offered);
    QFETCH(bool, toggles);

    ZuCpuInfoWidget meter;
    meter.resize(50, 20);
    meter.setQueueIndex(5);
    meter.setEnableShowBt(offered);
    meter.addCpuInfo(1.0f);
    QSignalSpy spy(&meter, SIGNAL(enableState(int,int)));
    QVERIFY(spy.isValid());

    sendMouse(&meter, QEvent::MouseButtonPress, pos, Qt::MouseButton(button));
    if (!toggles) {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(paintedRows(renderMeter(&meter), 49, kEnabledBar, kEnabledPattern), 20);
        return;
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(spy.at(0).at(1).toInt(), 5);
    QCOMPARE(paintedRows(renderMeter(&meter), 49, kDisabledBar, kDisabledPattern), 20);

    // The release toggles nothing; a second press switches back.
    sendMouse(&meter, QEvent::MouseButtonRelease, pos, Qt::MouseButton(button));
    QCOMPARE(spy.count(), 1);
    meter.setQueueIndex(31);
    sendMouse(&meter, QEvent::MouseButtonPress, pos, Qt::MouseButton(button));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 1);
    QCOMPARE(spy.at(1).at(1).toInt(), 31);
    QCOMPARE(paintedRows(renderMeter(&meter), 49, kEnabledBar, kEnabledPattern), 20);
}

void tst_ZuCpuInfoWidget::pressRepaintsWholeMeter()
{
    ShownMeter shown(50);
    shown.meter->addCpuInfo(0.5f);
    QVERIFY(shown.settle());

    // The signal is emitted inside the press, before any repaint.
    int nPaintsAtSignal = -1;
    int nStateAtSignal = -1;
    QObject::connect(shown.meter, &ZuCpuInfoWidget::enableState, [&](int nState, int) {
        nPaintsAtSignal = shown.recorder->paints.size();
        nStateAtSignal = nState;
    });
    shown.recorder->paints.clear();
    sendMouse(shown.meter, QEvent::MouseButtonPress, QPoint(40, 10), Qt::LeftButton);
    QCOMPARE(nStateAtSignal, 0);
    QCOMPARE(nPaintsAtSignal, 0);
    QTRY_VERIFY(!shown.recorder->paints.isEmpty());
    QCOMPARE(shown.recorder->paints.first(), QRegion(shown.meter->rect()));

    // A press elsewhere repaints nothing.
    sendMouse(shown.meter, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
    // Nor does a release.
    sendMouse(shown.meter, QEvent::MouseButtonRelease, QPoint(40, 10), Qt::LeftButton);
    QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
}

void tst_ZuCpuInfoWidget::doubleClickTogglesTwice()
{
    ZuCpuInfoWidget meter;
    meter.resize(50, 20);
    meter.setQueueIndex(2);
    meter.addCpuInfo(1.0f);
    QSignalSpy spy(&meter, SIGNAL(enableState(int,int)));

    // What the window system delivers for a double click.
    const QPoint pos(40, 10);
    sendMouse(&meter, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    sendMouse(&meter, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    sendMouse(&meter, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    sendMouse(&meter, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0), QList<QVariant>() << 0 << 2);
    QCOMPARE(spy.at(1), QList<QVariant>() << 1 << 2);
    QCOMPARE(paintedRows(renderMeter(&meter), 49, kEnabledBar, kEnabledPattern), 20);

    // The double-click event alone reaches the press handler once.
    QTest::mouseDClick(&meter, Qt::RightButton, Qt::NoModifier, pos);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2), QList<QVariant>() << 0 << 2);
    sendMouse(&meter, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton);
    QCOMPARE(spy.count(), 3);
}

void tst_ZuCpuInfoWidget::tooltipRequest_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("ownToolTip");
    QTest::addColumn<QString>("shown"); // the tooltip afterwards; empty: hidden
    QTest::addColumn<bool>("passedOn");

    const QString strPrevious = QStringLiteral("previous");
    QTest::newRow("over the square, enabled") << true << true << true << QString() << "Disable CPU" << false;
    QTest::newRow("over the square, disabled") << true << true << false << QString() << "Enable CPU" << false;
    QTest::newRow("over the square, with a tooltip of its own")
        << true << true << true << "own" << "Disable CPU" << false;
    QTest::newRow("elsewhere: hidden and passed on") << true << false << true << QString() << QString() << true;
    QTest::newRow("elsewhere, with a tooltip of its own: hidden and passed on")
        << true << false << false << "own" << QString() << true;
    QTest::newRow("not offered: default handling") << false << false << true << QString() << strPrevious << true;
    QTest::newRow("not offered, hovering: default handling")
        << false << true << true << QString() << strPrevious << true;
    QTest::newRow("not offered, with a tooltip of its own") << false << true << true << "own" << "own" << false;
}

void tst_ZuCpuInfoWidget::tooltipRequest()
{
    QFETCH(bool, offered);
    QFETCH(bool, hover);
    QFETCH(bool, enabled);
    QFETCH(QString, ownToolTip);
    QFETCH(QString, shown);
    QFETCH(bool, passedOn);

    HostWindow window;
    ZuCpuInfoWidget *pMeter = meterInWindow(window);
    pMeter->setEnabled(enabled);
    if (!ownToolTip.isEmpty())
        pMeter->setToolTip(ownToolTip);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    sendMouse(pMeter, QEvent::MouseMove, hover ? QPoint(40, 10) : QPoint(5, 5));
    pMeter->setEnableShowBt(offered);

    // Some tooltip is up, so that hiding it shows.
    QToolTip::showText(window.mapToGlobal(QPoint(2, 2)), QStringLiteral("previous"));
    QTRY_VERIFY(QToolTip::isVisible());

    const QPoint pos = hover ? QPoint(41, 11) : QPoint(6, 6);
    QHelpEvent help(QEvent::ToolTip, pos, pMeter->mapToGlobal(pos));
    QCoreApplication::sendEvent(pMeter, &help);

    QCOMPARE(window.nPassedOnTips, passedOn ? 1 : 0);
    if (shown.isEmpty()) {
        QTRY_VERIFY(!QToolTip::isVisible());
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), shown);
    }
}

void tst_ZuCpuInfoWidget::capacityGroupTooltip_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("clock");     // the clock shown: a tooltip of more lines
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("shown");  // empty: hidden
    QTest::addColumn<bool>("passedOn");

    const QString strBig = QStringLiteral("big core");
    QTest::newRow("elsewhere: the group") << strBig << true << false << false << false << "CPU 3, big core" << false;
    QTest::newRow("over the square: the button's") << strBig << true << true << false << false << "Disable CPU"
                                                    << false;
    QTest::newRow("button not offered: the group")
        << strBig << false << true << false << false << "CPU 3, big core" << false;
    QTest::newRow("with the clock: its first line")
        << strBig << true << false << true << false << "CPU 3, big core\nclock: not read yet" << false;
    QTest::newRow("offline: why, as before") << strBig << true << false << false << true << "CPU 3 is offline"
                                             << false;
    QTest::newRow("no group: hidden and passed on, as before")
        << QString() << true << false << false << false << QString() << true;
    QTest::newRow("no group, with the clock: as before")
        << QString() << true << false << true << false << "CPU 3\nclock: not read yet" << false;
}

// A meter given its processor's capacity group names it in its tooltip
// outside the button square; the button's tooltip and the reason an
// unavailable processor gives stay as they are.
void tst_ZuCpuInfoWidget::capacityGroupTooltip()
{
    QFETCH(QString, group);
    QFETCH(bool, offered);
    QFETCH(bool, hover);
    QFETCH(bool, clock);
    QFETCH(bool, offline);
    QFETCH(QString, shown);
    QFETCH(bool, passedOn);

    HostWindow window;
    ZuCpuInfoWidget *pMeter = meterInWindow(window);
    pMeter->setQueueIndex(3);
    pMeter->setCapacityGroupText(QStringLiteral("LITTLE core"));
    pMeter->setCapacityGroupText(group);
    pMeter->setClockShown(clock);
    if (offline)
        pMeter->setAvailability(ZuProcessorAvailability::Offline);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    sendMouse(pMeter, QEvent::MouseMove, hover ? QPoint(40, 10) : QPoint(5, 5));
    pMeter->setEnableShowBt(offered);

    const QPoint pos = hover ? QPoint(41, 11) : QPoint(6, 6);
    QHelpEvent help(QEvent::ToolTip, pos, pMeter->mapToGlobal(pos));
    QCoreApplication::sendEvent(pMeter, &help);

    QCOMPARE(window.nPassedOnTips, passedOn ? 1 : 0);
    if (shown.isEmpty()) {
        QTRY_VERIFY(!QToolTip::isVisible());
    } else {
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), shown);
    }
}

void tst_ZuCpuInfoWidget::pendingTooltipAfterPaint_data()
{
    QTest::addColumn<bool>("withHistory");
    QTest::newRow("with history") << true;
    QTest::newRow("empty history") << false;
}

void tst_ZuCpuInfoWidget::pendingTooltipAfterPaint()
{
    QFETCH(bool, withHistory);

    HostWindow window;
    ZuCpuInfoWidget *pMeter = meterInWindow(window);
    if (withHistory)
        pMeter->addCpuInfo(0.5f);
    EventRecorder recorder(pMeter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!recorder.paints.isEmpty() || !withHistory);
    QVERIFY(recorder.tipPositions.isEmpty());

    // A click on the button: the release marks the tooltip as pending.
    const QPoint pos(42, 12);
    sendMouse(pMeter, QEvent::MouseMove, pos);
    sendMouse(pMeter, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    sendMouse(pMeter, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    QVERIFY(recorder.tipPositions.isEmpty());

    // The repaint the click asked for issues it, once, at the release
    // position, with the text for the new state.
    QTRY_COMPARE(recorder.tipPositions.size(), 1);
    QCOMPARE(recorder.tipPositions, QList<QPoint>() << pos);
    QCOMPARE(recorder.tipGlobalPositions, QList<QPoint>() << pMeter->mapToGlobal(pos));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Enable CPU"));
    renderMeter(pMeter);
    QCOMPARE(recorder.tipPositions.size(), 1);
    QCOMPARE(window.nPassedOnTips, 0);

    // A tooltip request in between moves the position used next.
    sendMouse(pMeter, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    const QPoint requestPos(45, 3);
    QHelpEvent help(QEvent::ToolTip, requestPos, QPoint(500, 400));
    QCoreApplication::sendEvent(pMeter, &help);
    QCOMPARE(recorder.tipPositions.size(), 2);
    renderMeter(pMeter);
    QCOMPARE(recorder.tipPositions.size(), 3);
    QCOMPARE(recorder.tipPositions.last(), requestPos);
    QCOMPARE(recorder.tipGlobalPositions.last(), QPoint(500, 400));

    // The pointer has left the square by the time of the paint: hidden, passed on.
    sendMouse(pMeter, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    sendMouse(pMeter, QEvent::MouseMove, QPoint(5, 5));
    renderMeter(pMeter);
    QCOMPARE(recorder.tipPositions.size(), 4);
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(window.nPassedOnTips, 1);

    // A release after a press elsewhere still marks a request, toggling nothing.
    QSignalSpy spy(pMeter, SIGNAL(enableState(int,int)));
    sendMouse(pMeter, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    sendMouse(pMeter, QEvent::MouseMove, pos);
    sendMouse(pMeter, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    renderMeter(pMeter);
    QCOMPARE(recorder.tipPositions.size(), 5);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Enable CPU"));

    // Releases outside the square, or while the button is not offered, mark nothing.
    sendMouse(pMeter, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    renderMeter(pMeter);
    pMeter->setEnableShowBt(false);
    sendMouse(pMeter, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    renderMeter(pMeter);
    QCOMPARE(recorder.tipPositions.size(), 5);
}

void tst_ZuCpuInfoWidget::unavailableLook_data()
{
    QTest::addColumn<ZuProcessorAvailability::State>("availability");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("width");

    QTest::newRow("offline") << ZuProcessorAvailability::Offline << true << 37;
    QTest::newRow("not allowed") << ZuProcessorAvailability::NotAllowed << true << 37;
    QTest::newRow("not allowed, disabled look underneath") << ZuProcessorAvailability::NotAllowed << false << 37;
    QTest::newRow("offline, narrow") << ZuProcessorAvailability::Offline << true << 3;
    QTest::newRow("offline, wide") << ZuProcessorAvailability::Offline << false << 300;
}

void tst_ZuCpuInfoWidget::unavailableLook()
{
    // A diagonal hatch over the whole meter and no bars, whatever the
    // history; no glyph under the pointer; magnified on a scaled device.
    QFETCH(ZuProcessorAvailability::State, availability);
    QFETCH(bool, enabled);
    QFETCH(int, width);

    ZuCpuInfoWidget meter;
    meter.resize(width, 20);
    // An empty history draws nothing, in this look as in the others.
    const QImage empty = renderInLook(&meter, availability, enabled);
    QCOMPARE(pixelsOf(empty, empty.rect(), kUntouched), width * 20);

    const float samples[] = { 1.0f, 0.5f, 2.0f, 0.05f, 0.75f };
    for (int n = 0; n < width + 3; ++n)
        meter.addCpuInfo(samples[n % 5]);
    sendMouse(&meter, QEvent::MouseMove, insideSquare(&meter));
    const QImage image = renderMeter(&meter);

    // Black and the hatch only: no bar, no glyph, nothing left unpainted.
    QCOMPARE(pixelsOf(image, image.rect(), kBlack) + pixelsOf(image, image.rect(), kHatch), width * 20);
    // Qt::BDiagPattern: lines rising to the right, every eighth pixel of a
    // row, repeating every 8 pixels down and across.
    for (int y = 0; y < 20; ++y) {
        int nInRow = 0;
        for (int x = 0; x < width; ++x) {
            const bool bHatch = rgbAt(image, x, y) == kHatch;
            nInRow += bHatch ? 1 : 0;
            if (x + 1 < width && y >= 1)
                QCOMPARE(rgbAt(image, x + 1, y - 1) == kHatch, bHatch);
            if (x + 8 < width)
                QCOMPARE(rgbAt(image, x + 8, y) == kHatch, bHatch);
            if (y + 8 < 20)
                QCOMPARE(rgbAt(image, x, y + 8) == kHatch, bHatch);
        }
        QVERIFY2(nInRow <= (width + 7) / 8 && nInRow >= width / 8, qPrintable(QString::number(y)));
    }

    const QImage scaled = renderMeter(&meter, 2.0);
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x)
            QCOMPARE(rgbText(rgbAt(scaled, x, y)), rgbText(rgbAt(image, x / 2, y / 2)));
    }

    // Available again, the meter draws its graph in its own look.
    meter.setAvailability(ZuProcessorAvailability::Available);
    const QImage back = renderMeter(&meter);
    QCOMPARE(pixelsOf(back, back.rect(), kHatch), 0);
    QVERIFY(pixelsOf(back, back.rect(), enabled ? kEnabledBar : kDisabledBar) > 0);
}

void tst_ZuCpuInfoWidget::unavailableLookTellsApartInGrey()
{
    // In grey alone, with the colours gone, the third look differs from the
    // enabled and the disabled one by its pattern and by its grey.
    ZuCpuInfoWidget meter;
    meter.resize(40, 20);
    for (int n = 0; n < 45; ++n)
        meter.addCpuInfo(n % 3 == 0 ? 0.0f : 0.3f);
    const QImage enabledImage = renderInLook(&meter, ZuProcessorAvailability::Available, true);
    const QImage disabledImage = renderInLook(&meter, ZuProcessorAvailability::Available, false);
    const QImage offlineImage = renderInLook(&meter, ZuProcessorAvailability::Offline, true);
    const QImage notAllowedImage = renderInLook(&meter, ZuProcessorAvailability::NotAllowed, false);
    QCOMPARE(offlineImage, notAllowedImage);

    // The background above the bars: a checkerboard, every neighbour of
    // another grey; the hatch, seven in eight alike.
    const QRect rcAboveBars(0, 0, 40, 12);
    QCOMPARE(equalGreyNeighbours(enabledImage.copy(rcAboveBars)), 0.0);
    QCOMPARE(equalGreyNeighbours(disabledImage.copy(rcAboveBars)), 0.0);
    QVERIFY(equalGreyNeighbours(offlineImage) >= 0.74);

    // Its bright grey is no grey of the other two looks.
    const QSet<int> setOffline = greyLevels(offlineImage);
    const QSet<int> setOthers = greyLevels(enabledImage) + greyLevels(disabledImage);
    QCOMPARE(setOffline.size(), 2);
    QVERIFY(setOffline.contains(qGray(kBlack)));
    QVERIFY(!setOthers.contains(qGray(kHatch)));
    for (int nGrey : setOthers)
        QVERIFY2(qAbs(nGrey - qGray(kHatch)) >= 30, qPrintable(QString::number(nGrey)));
}

void tst_ZuCpuInfoWidget::unavailableOffersNoButton_data()
{
    QTest::addColumn<ZuProcessorAvailability::State>("availability");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("tip");

    QTest::newRow("offline") << ZuProcessorAvailability::Offline << true << "CPU 7 is offline";
    QTest::newRow("offline, disabled") << ZuProcessorAvailability::Offline << false << "CPU 7 is offline";
    QTest::newRow("not allowed") << ZuProcessorAvailability::NotAllowed << true
                                 << "CPU 7 is not available to this application";
}

void tst_ZuCpuInfoWidget::unavailableOffersNoButton()
{
    // Offered by the panel or not, the button of an unavailable processor
    // takes no press, no release and no hover, and the tooltip anywhere on
    // the meter says why it cannot be used; once available again, the
    // button works as before.
    QFETCH(ZuProcessorAvailability::State, availability);
    QFETCH(bool, enabled);
    QFETCH(QString, tip);

    HostWindow window;
    ZuCpuInfoWidget *pMeter = meterInWindow(window);
    pMeter->setQueueIndex(7);
    pMeter->setEnabled(enabled);
    pMeter->addCpuInfo(0.5f);
    EventRecorder recorder(pMeter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pMeter->setAvailability(availability);
    QSignalSpy spy(pMeter, SIGNAL(enableState(int,int)));

    sendMouse(pMeter, QEvent::MouseMove, insideSquare(pMeter));
    sendMouse(pMeter, QEvent::MouseButtonPress, insideSquare(pMeter), Qt::LeftButton);
    sendMouse(pMeter, QEvent::MouseButtonRelease, insideSquare(pMeter), Qt::LeftButton);
    QTest::keyClick(pMeter, Qt::Key_Space);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(pixelsOf(renderMeter(pMeter), QRect(30, 0, 20, 20), enabled ? kRed : kGreen), 0);

    const QPoint aPositions[] = { insideSquare(pMeter), QPoint(2, 2) };
    for (const QPoint &pos : aPositions) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pos, pMeter->mapToGlobal(pos));
        QCoreApplication::sendEvent(pMeter, &help);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
    QCOMPARE(window.nPassedOnTips, 0);
    QCOMPARE(pMeter->accessibleDescription(), tip);
    // No tooltip request was kept for after a paint.
    const int nTips = recorder.tipPositions.size();
    renderMeter(pMeter);
    QCOMPARE(recorder.tipPositions.size(), nTips);

    pMeter->setAvailability(ZuProcessorAvailability::Available);
    QCOMPARE(pMeter->accessibleDescription(), enabled ? QStringLiteral("Load 50%, enabled")
                                                      : QStringLiteral("Load 50%, disabled"));
    sendMouse(pMeter, QEvent::MouseMove, insideSquare(pMeter));
    QVERIFY(pixelsOf(renderMeter(pMeter), QRect(30, 0, 20, 20), enabled ? kRed : kGreen) > 0);
    sendMouse(pMeter, QEvent::MouseButtonPress, insideSquare(pMeter), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), enabled ? 0 : 1);
}

void tst_ZuCpuInfoWidget::availabilityRepaints()
{
    // A change of availability shows at once: the glyph under the pointer
    // goes and the whole meter is repainted; the same state again repaints
    // nothing.
    ShownMeter shown(50);
    shown.meter->addCpuInfo(0.5f);
    QVERIFY(shown.settle());
    sendMouse(shown.meter, QEvent::MouseMove, QPoint(40, 10));
    QTRY_VERIFY(pixelsOf(screenImage(shown), QRect(30, 0, 20, 20), kRed) > 0);

    shown.recorder->paints.clear();
    shown.meter->setAvailability(ZuProcessorAvailability::Offline);
    QVERIFY(shown.waitForPaint());
    QCOMPARE(shown.recorder->paints.first(), QRegion(shown.meter->rect()));
    QTRY_COMPARE(pixelsOf(screenImage(shown), QRect(0, 0, 50, 20), kHatch) > 0, true);
    QCOMPARE(pixelsOf(screenImage(shown), QRect(30, 0, 20, 20), kRed), 0);

    shown.meter->setAvailability(ZuProcessorAvailability::Offline);
    QCOMPARE(shown.nextPaintWithProbe(), ShownMeter::probe());
    // From one reason to the other the look stays; the description follows.
    shown.meter->setAvailability(ZuProcessorAvailability::NotAllowed);
    QCOMPARE(shown.meter->accessibleDescription(), QStringLiteral("CPU 0 is not available to this application"));

    shown.recorder->paints.clear();
    shown.meter->setAvailability(ZuProcessorAvailability::Available);
    QVERIFY(shown.waitForPaint());
    QCOMPARE(shown.recorder->paints.first(), QRegion(shown.meter->rect()));
    QTRY_COMPARE(pixelsOf(screenImage(shown), QRect(0, 0, 50, 20), kHatch), 0);
}

QTEST_MAIN(tst_ZuCpuInfoWidget)
#include "tst_zucpuinfowidget.moc"
