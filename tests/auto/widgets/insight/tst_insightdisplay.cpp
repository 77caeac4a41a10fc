// The options beyond the load on the meter and the panel: the stacked
// split's rows per kind against the split, the own share's shade, the
// tooltip and accessible texts, the quota line following the cgroup file,
// and that an option that is off reads nothing and changes no pixel.

#include "fakeinsight.h"
#include "fakeplatform.h"

#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zucpuinsight.h"
#include "zucpuquota.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QHelpEvent>
#include <QtGui/QImage>
#include <QtGui/QPalette>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QToolTip>

namespace {

typedef QMap<int, double> Fractions; // ZuCpuTimeSplit::Kind -> fraction

const QRgb kUntouched = qRgb(255, 0, 255);

// The kinds' classic colours as docs/colourschemes.md lists them.
QRgb classicKindColor(int nKind)
{
    switch (nKind) {
    case ZuCpuTimeSplit::User: return qRgb(7, 216, 0);
    case ZuCpuTimeSplit::Nice: return qRgb(0, 150, 255);
    case ZuCpuTimeSplit::System: return qRgb(255, 64, 64);
    case ZuCpuTimeSplit::Irq: case ZuCpuTimeSplit::Interrupt: return qRgb(255, 210, 0);
    case ZuCpuTimeSplit::SoftIrq: case ZuCpuTimeSplit::Dpc: return qRgb(255, 140, 0);
    case ZuCpuTimeSplit::IoWait: return qRgb(128, 128, 128);
    case ZuCpuTimeSplit::Steal: return qRgb(255, 0, 255);
    case ZuCpuTimeSplit::Guest: return qRgb(0, 220, 220);
    }
    return 0;
}

// High contrast on black text over white: work in black, the system's in
// two thirds of the way (85), lost or waiting time in a third (170).
QRgb highContrastKindColor(int nKind)
{
    switch (nKind) {
    case ZuCpuTimeSplit::User: case ZuCpuTimeSplit::Nice: case ZuCpuTimeSplit::Guest: return qRgb(0, 0, 0);
    case ZuCpuTimeSplit::Steal: case ZuCpuTimeSplit::IoWait: return qRgb(170, 170, 170);
    }
    return qRgb(85, 85, 85);
}

// The documented stacking order, from the bottom.
const QList<int> kOrder = { ZuCpuTimeSplit::User, ZuCpuTimeSplit::Nice, ZuCpuTimeSplit::Guest,
                            ZuCpuTimeSplit::System, ZuCpuTimeSplit::Irq, ZuCpuTimeSplit::SoftIrq,
                            ZuCpuTimeSplit::Dpc, ZuCpuTimeSplit::Interrupt, ZuCpuTimeSplit::Steal,
                            ZuCpuTimeSplit::IoWait };

ZuCpuTimeSplit splitOf(const Fractions &fractions)
{
    QVector<double> vec(ZuCpuTimeSplit::KindCount, 0.0);
    for (auto it = fractions.begin(); it != fractions.end(); ++it)
        vec[it.key()] = it.value();
    return ZuCpuTimeSplit::fromFractions(vec, 1.0);
}

QImage renderMeter(QWidget *pWidget)
{
    QImage image(pWidget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kUntouched);
    pWidget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QRgb rgbAt(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000u;
}

QPalette blackOnWhite()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    return palette;
}

// The row a fraction's top lies at in a graph h rows high: the meter's
// rule for its bars, h - h * fraction truncated.
int topRow(double dFraction, int h)
{
    return qBound(0, int(double(h) - double(h) * dFraction), h);
}

bool writeFile(const QString &strPath, const QByteArray &text)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

class tst_InsightDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stackedHeights_data();
    void stackedHeights();
    void ownShareShade_data();
    void ownShareShade();
    void optionOffLeavesEveryPixel_data();
    void optionOffLeavesEveryPixel();
    void tooltipText_data();
    void tooltipText();
    void accessibleDescription();

    void panelReadsOnlyWhatIsOn_data();
    void panelReadsOnlyWhatIsOn();
    void panelFeedsTheMeters();
    void panelOwnShareNotAvailable();
    void panelQuotaLineFollowsTheLimit();
};

void tst_InsightDisplay::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

void tst_InsightDisplay::init()
{
    FakePlatform::reset();
    FakeInsight::reset();
}

void tst_InsightDisplay::cleanup()
{
    QToolTip::hideText();
}

void tst_InsightDisplay::stackedHeights_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<Fractions>("fractions");
    const QList<int> lstSchemes = { ZuCpuInfoWidget::ClassicColors, ZuCpuInfoWidget::HighContrastColors };
    for (int nScheme : lstSchemes) {
        const char *pszScheme = nScheme == ZuCpuInfoWidget::ClassicColors ? "classic" : "high contrast";
        QTest::addRow("%s, half user", pszScheme) << nScheme
            << Fractions{ { ZuCpuTimeSplit::User, 0.5 }, { ZuCpuTimeSplit::Idle, 0.5 } };
        QTest::addRow("%s, user system steal", pszScheme) << nScheme
            << Fractions{ { ZuCpuTimeSplit::User, 0.3 }, { ZuCpuTimeSplit::System, 0.2 },
                          { ZuCpuTimeSplit::Steal, 0.25 }, { ZuCpuTimeSplit::Idle, 0.25 } };
        QTest::addRow("%s, iowait only", pszScheme) << nScheme
            << Fractions{ { ZuCpuTimeSplit::IoWait, 0.4 }, { ZuCpuTimeSplit::Idle, 0.6 } };
        QTest::addRow("%s, every Linux kind, no idle", pszScheme) << nScheme
            << Fractions{ { ZuCpuTimeSplit::User, 0.45 }, { ZuCpuTimeSplit::Nice, 0.1 },
                          { ZuCpuTimeSplit::Guest, 0.1 }, { ZuCpuTimeSplit::System, 0.1 },
                          { ZuCpuTimeSplit::Irq, 0.05 }, { ZuCpuTimeSplit::SoftIrq, 0.05 },
                          { ZuCpuTimeSplit::Steal, 0.1 }, { ZuCpuTimeSplit::IoWait, 0.05 } };
        QTest::addRow("%s, Windows kinds", pszScheme) << nScheme
            << Fractions{ { ZuCpuTimeSplit::User, 0.2 }, { ZuCpuTimeSplit::System, 0.15 },
                          { ZuCpuTimeSplit::Dpc, 0.1 }, { ZuCpuTimeSplit::Interrupt, 0.05 },
                          { ZuCpuTimeSplit::Idle, 0.5 } };
        QTest::addRow("%s, all idle", pszScheme) << nScheme << Fractions{ { ZuCpuTimeSplit::Idle, 1.0 } };
    }
}

// The newest column stacks the split, each kind's rows in its colour as the
// cumulative fractions give them; the column before it, which has no split,
// keeps its load bar; nothing above the stack is a bar.
void tst_InsightDisplay::stackedHeights()
{
    QFETCH(int, scheme);
    QFETCH(Fractions, fractions);
    const bool bClassic = scheme == ZuCpuInfoWidget::ClassicColors;

    ZuCpuInfoWidget meter;
    meter.setPalette(blackOnWhite());
    meter.setColorScheme(ZuCpuInfoWidget::ColorScheme(scheme));
    meter.setFixedWidth(12);
    meter.resize(12, 20);
    meter.setBreakdownShown(true);
    meter.addCpuInfo(0.9f);
    meter.addCpuInfo(0.9f); // the split's own column: its load is not shown
    meter.addTimeSplit(splitOf(fractions));
    const QImage image = renderMeter(&meter);

    // High contrast: the graph lies inside the frame.
    const int nInset = bClassic ? 0 : 1;
    const int h = 20 - 2 * nInset;
    const int x = 11 - nInset;
    double dSum = 0.0;
    int nBottom = h;
    for (int nKind : kOrder) {
        const double dFraction = fractions.value(nKind);
        if (dFraction <= 0.0)
            continue;
        dSum += dFraction;
        const int nTop = topRow(dSum, h);
        const QRgb expected = bClassic ? classicKindColor(nKind) : highContrastKindColor(nKind);
        for (int y = nTop; y < nBottom; ++y) {
            QVERIFY2(rgbAt(image, x, nInset + y) == expected,
                     qPrintable(QStringLiteral("kind %1, row %2").arg(ZuCpuTimeSplit::kindName(ZuCpuTimeSplit::Kind(nKind))).arg(y)));
        }
        nBottom = nTop;
    }
    // Above the stack: background only (classic: black and the checkerboard's green; high contrast: Window).
    for (int y = 0; y < nBottom; ++y) {
        const QRgb rgb = rgbAt(image, x, nInset + y);
        if (bClassic)
            QVERIFY2(rgb == qRgb(0, 0, 0) || rgb == qRgb(22, 118, 0), qPrintable(QString::number(y)));
        else
            QCOMPARE(rgb, qRgb(255, 255, 255));
    }
    // The older column shows its load as ever: 0.9 of the rows in the bar colour.
    const QRgb bar = bClassic ? qRgb(7, 216, 0) : qRgb(0, 0, 0);
    for (int y = topRow(0.9, h); y < h; ++y)
        QCOMPARE(rgbAt(image, x - 1, nInset + y), bar);
}

void tst_InsightDisplay::ownShareShade_data()
{
    QTest::addColumn<bool>("breakdown");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<double>("share");
    QTest::newRow("classic, load bar, a quarter") << false << int(ZuCpuInfoWidget::ClassicColors) << 0.25;
    QTest::newRow("classic, load bar, all") << false << int(ZuCpuInfoWidget::ClassicColors) << 0.8;
    QTest::newRow("classic, split, a third") << true << int(ZuCpuInfoWidget::ClassicColors) << 0.33;
    QTest::newRow("classic, none") << false << int(ZuCpuInfoWidget::ClassicColors) << 0.0;
    QTest::newRow("high contrast, load bar") << false << int(ZuCpuInfoWidget::HighContrastColors) << 0.4;
    QTest::newRow("high contrast, split") << true << int(ZuCpuInfoWidget::HighContrastColors) << 0.2;
}

// The lowest rows of the column, as many as the share's, are the second
// shade of what they cover (classic: halfway to white; high contrast: a
// checkerboard of Window over it); the rows above keep their colour.
void tst_InsightDisplay::ownShareShade()
{
    QFETCH(bool, breakdown);
    QFETCH(int, scheme);
    QFETCH(double, share);
    const bool bClassic = scheme == ZuCpuInfoWidget::ClassicColors;

    ZuCpuInfoWidget meter;
    meter.setPalette(blackOnWhite());
    meter.setColorScheme(ZuCpuInfoWidget::ColorScheme(scheme));
    meter.setFixedWidth(12);
    meter.resize(12, 20);
    meter.setBreakdownShown(breakdown);
    meter.setOwnShareShown(true);
    meter.addCpuInfo(0.8f);
    if (breakdown)
        meter.addTimeSplit(splitOf(Fractions{ { ZuCpuTimeSplit::User, 0.5 }, { ZuCpuTimeSplit::System, 0.3 },
                                              { ZuCpuTimeSplit::Idle, 0.2 } }));
    meter.addOwnShare(share);
    const QImage image = renderMeter(&meter);

    const int nInset = bClassic ? 0 : 1;
    const int h = 20 - 2 * nInset;
    const int x = 11 - nInset;
    const int nOwnTop = topRow(share, h);
    for (int y = topRow(0.8, h); y < h; ++y) {
        // What the row shows without the shade.
        QRgb base = bClassic ? qRgb(7, 216, 0) : qRgb(0, 0, 0);
        if (breakdown && y < topRow(0.5, h))
            base = bClassic ? classicKindColor(ZuCpuTimeSplit::System) : highContrastKindColor(ZuCpuTimeSplit::System);
        QRgb expected = base;
        if (y >= nOwnTop) {
            if (bClassic)
                expected = qRgb((qRed(base) + 255 + 1) / 2, (qGreen(base) + 255 + 1) / 2, (qBlue(base) + 255 + 1) / 2);
            else if (((x + nInset + y) & 1) != 0)
                expected = qRgb(255, 255, 255);
        }
        QVERIFY2(rgbAt(image, x, nInset + y) == expected,
                 qPrintable(QStringLiteral("row %1: %2, expected %3").arg(y)
                                .arg(rgbAt(image, x, nInset + y), 0, 16).arg(expected, 0, 16)));
    }
}

void tst_InsightDisplay::optionOffLeavesEveryPixel_data()
{
    QTest::addColumn<int>("scheme");
    QTest::newRow("classic") << int(ZuCpuInfoWidget::ClassicColors);
    QTest::newRow("palette") << int(ZuCpuInfoWidget::PaletteColors);
    QTest::newRow("high contrast") << int(ZuCpuInfoWidget::HighContrastColors);
}

// Values handed while an option is off, or an option switched on and off
// again, leave the meter exactly as one that never had them; the clock,
// which is not drawn, changes no pixel even while on.
void tst_InsightDisplay::optionOffLeavesEveryPixel()
{
    QFETCH(int, scheme);
    const Fractions fractions{ { ZuCpuTimeSplit::User, 0.2 }, { ZuCpuTimeSplit::Steal, 0.3 },
                               { ZuCpuTimeSplit::Idle, 0.5 } };
    auto makeMeter = [&](ZuCpuInfoWidget &meter) {
        meter.setColorScheme(ZuCpuInfoWidget::ColorScheme(scheme));
        meter.setFixedWidth(30);
        meter.resize(30, 20);
        for (int i = 0; i < 25; ++i)
            meter.addCpuInfo(float(i % 7) / 7.0f);
    };
    ZuCpuInfoWidget plain;
    makeMeter(plain);
    const QImage expected = renderMeter(&plain);

    ZuCpuInfoWidget fed;
    makeMeter(fed);
    for (int i = 0; i < 25; ++i) {
        fed.addTimeSplit(splitOf(fractions));
        fed.addOwnShare(0.1);
    }
    fed.setClock(ZuCpuClock::make(ZuCpuClock::CpuFreq, 2400000));
    QCOMPARE(renderMeter(&fed), expected);
    QCOMPARE(fed.accessibleDescription(), plain.accessibleDescription());
    QVERIFY(fed.insightText().isEmpty());

    fed.setClockShown(true);
    QCOMPARE(renderMeter(&fed), expected);
    fed.setClockShown(false);
    fed.setBreakdownShown(true);
    fed.setOwnShareShown(true);
    fed.addTimeSplit(splitOf(fractions));
    fed.addOwnShare(0.1);
    QVERIFY(renderMeter(&fed) != expected);
    fed.setBreakdownShown(false);
    fed.setOwnShareShown(false);
    QCOMPARE(renderMeter(&fed), expected);
    QCOMPARE(fed.accessibleDescription(), plain.accessibleDescription());
}

void tst_InsightDisplay::tooltipText_data()
{
    QTest::addColumn<bool>("breakdown");
    QTest::addColumn<bool>("clock");
    QTest::addColumn<bool>("ownShare");
    QTest::addColumn<QString>("expected");
    QTest::newRow("split") << true << false << false
                           << QStringLiteral("CPU 2\nuser 40%, system 10%, steal 5%, idle 45%");
    QTest::newRow("clock") << false << true << false << QStringLiteral("CPU 2\nclock 2400 MHz (cpufreq)");
    QTest::newRow("own share") << false << false << true << QStringLiteral("CPU 2\nown share 12%");
    QTest::newRow("all") << true << true << true
                         << QStringLiteral("CPU 2\nuser 40%, system 10%, steal 5%, idle 45%\n"
                                           "clock 2400 MHz (cpufreq)\nown share 12%");
}

// Each option adds its line, from the values last handed; the tooltip
// outside the button shows the same text, over the button its own.
void tst_InsightDisplay::tooltipText()
{
    QFETCH(bool, breakdown);
    QFETCH(bool, clock);
    QFETCH(bool, ownShare);
    QFETCH(QString, expected);

    ZuCpuInfoWidget meter;
    meter.setQueueIndex(2);
    meter.resize(50, 20);
    meter.setBreakdownShown(breakdown);
    meter.setClockShown(clock);
    meter.setOwnShareShown(ownShare);
    meter.addCpuInfo(0.55f);
    meter.addTimeSplit(splitOf(Fractions{ { ZuCpuTimeSplit::User, 0.4 }, { ZuCpuTimeSplit::System, 0.1 },
                                          { ZuCpuTimeSplit::Steal, 0.05 }, { ZuCpuTimeSplit::Idle, 0.45 } }));
    meter.setClock(ZuCpuClock::make(ZuCpuClock::CpuFreq, 2400000));
    meter.addOwnShare(0.12);
    QCOMPARE(meter.insightText(), expected);

    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 10), meter.mapToGlobal(QPoint(5, 10)));
    QCoreApplication::sendEvent(&meter, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), expected);
}

// Values not available say so and why; the split ends the accessible
// description while it is shown, and only then.
void tst_InsightDisplay::accessibleDescription()
{
    ZuCpuInfoWidget meter;
    meter.setQueueIndex(1);
    meter.setBreakdownShown(true);
    meter.setClockShown(true);
    meter.setOwnShareShown(true);
    QCOMPARE(meter.insightText(), QStringLiteral("CPU 1\ntime split: not measured yet\nclock: not read yet\n"
                                                 "own share: not measured yet"));
    meter.setClock(ZuCpuClock::make(ZuCpuClock::NotAvailable, 0, QStringLiteral("no cpufreq, no cpu MHz")));
    meter.setOwnShareNotAvailable(QStringLiteral("perf_event_paranoid is 3"));
    meter.addCpuInfo(0.42f);
    meter.addTimeSplit(splitOf(Fractions{ { ZuCpuTimeSplit::User, 0.3 }, { ZuCpuTimeSplit::Nice, 0.12 },
                                          { ZuCpuTimeSplit::Idle, 0.58 } }));
    QCOMPARE(meter.insightText(), QStringLiteral("CPU 1\nuser 30%, nice 12%, idle 58%\n"
                                                 "clock: not available (no cpufreq, no cpu MHz)\n"
                                                 "own share: not available (perf_event_paranoid is 3)"));
    QCOMPARE(meter.accessibleDescription(), QStringLiteral("Load 42%, enabled; user 30%, nice 12%, idle 58%"));
    meter.setEnabled(false);
    QCOMPARE(meter.accessibleDescription(), QStringLiteral("Load 42%, disabled; user 30%, nice 12%, idle 58%"));
    meter.setBreakdownShown(false);
    QCOMPARE(meter.accessibleDescription(), QStringLiteral("Load 42%, disabled"));
}

void tst_InsightDisplay::panelReadsOnlyWhatIsOn_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::newRow("none") << QByteArray();
    QTest::newRow("breakdownShown") << QByteArray("breakdownShown");
    QTest::newRow("clockShown") << QByteArray("clockShown");
    QTest::newRow("ownShareShown") << QByteArray("ownShareShown");
    QTest::newRow("quotaShown") << QByteArray("quotaShown");
}

// The fake backend counts its reads: an option that is off reads nothing,
// at construction or refresh; one switched on reads its own value only,
// and switched off again stops reading.
void tst_InsightDisplay::panelReadsOnlyWhatIsOn()
{
    QFETCH(QByteArray, property);
    ZuCpuInfoWnd panel;
    for (const char *pszName : { "breakdownShown", "clockShown", "ownShareShown", "quotaShown" })
        QCOMPARE(panel.property(pszName).toBool(), false);
    if (!property.isEmpty()) {
        QVERIFY(panel.setProperty(property.constData(), true));
        QCOMPARE(panel.property(property.constData()).toBool(), true);
    }
    for (int i = 0; i < 3; ++i)
        panel.showCpuUsage();
    if (property == "quotaShown")
        panel.findChild<ZuCpuQuotaWatch *>()->refresh();

    QCOMPARE(FakeInsight::splitReads() > 0, property == "breakdownShown");
    QCOMPARE(FakeInsight::clockReads() > 0, property == "clockShown");
    QCOMPARE(FakeInsight::ownTimeOpens() > 0, property == "ownShareShown");
    QCOMPARE(FakeInsight::ownTimeReads() > 0, property == "ownShareShown");
    QCOMPARE(FakeInsight::quotaReads() > 0, property == "quotaShown");
    QCOMPARE(panel.findChild<QLabel *>() != nullptr, property == "quotaShown");

    if (property.isEmpty())
        return;
    QVERIFY(panel.setProperty(property.constData(), false));
    const int nReads = FakeInsight::splitReads() + FakeInsight::clockReads() + FakeInsight::ownTimeReads()
        + FakeInsight::quotaReads();
    for (int i = 0; i < 3; ++i)
        panel.showCpuUsage();
    QCOMPARE(FakeInsight::splitReads() + FakeInsight::clockReads() + FakeInsight::ownTimeReads()
                 + FakeInsight::quotaReads(),
             nReads);
    QVERIFY(!panel.findChild<ZuCpuQuotaWatch *>());
    QVERIFY(!panel.findChild<QLabel *>());
}

// What the backend counted reaches the meter of its processor.
void tst_InsightDisplay::panelFeedsTheMeters()
{
    ZuCpuClock::make(ZuCpuClock::CpuFreq, 0); // the type is registered by the library
    ZuClock::Clock clock;
    clock.source = ZuClock::CpuFreq;
    clock.nKHz = 3400000;
    FakeInsight::setClock(3, clock);

    ZuCpuInfoWnd panel;
    panel.setBreakdownShown(true);
    panel.setClockShown(true);
    const QList<ZuCpuInfoWidget *> lstMeters = panel.findChildren<ZuCpuInfoWidget *>();
    QCOMPARE(lstMeters.size(), 4);
    ZuCpuInfoWidget *pMeter1 = nullptr;
    ZuCpuInfoWidget *pMeter3 = nullptr;
    for (ZuCpuInfoWidget *pMeter : lstMeters) {
        if (pMeter->accessibleName() == QStringLiteral("CPU 1"))
            pMeter1 = pMeter;
        if (pMeter->accessibleName() == QStringLiteral("CPU 3"))
            pMeter3 = pMeter;
    }
    QVERIFY(pMeter1 && pMeter3);
    QVERIFY(pMeter1->isBreakdownShown() && pMeter1->isClockShown());
    QVERIFY(pMeter3->insightText().contains(QStringLiteral("clock 3400 MHz (cpufreq)")));

    // 60 ms user, 20 ms steal, 20 ms idle on processor 1, in 100 ns units.
    FakeInsight::addTime(1, ZuBreakdown::User, 600000);
    FakeInsight::addTime(1, ZuBreakdown::Steal, 200000);
    FakeInsight::addTime(1, ZuBreakdown::Idle, 200000);
    panel.showCpuUsage();
    QCOMPARE(pMeter1->insightText().section(QLatin1Char('\n'), 1, 1),
             QStringLiteral("user 60%, steal 20%, idle 20%"));
    QVERIFY(pMeter1->accessibleDescription().endsWith(QStringLiteral("; user 60%, steal 20%, idle 20%")));
    QVERIFY(pMeter3->insightText().contains(QStringLiteral("time split: not measured yet")));

    // A failed reading leaves no split behind on any meter.
    FakeInsight::setSplitFailure("fake: /proc/stat unreadable");
    panel.showCpuUsage();
    QVERIFY(pMeter1->insightText().contains(QStringLiteral("time split: not measured yet")));
}

void tst_InsightDisplay::panelOwnShareNotAvailable()
{
    FakeInsight::setOwnTimeRefused("perf_event_open refused: Permission denied (perf_event_paranoid is 3)");
    ZuCpuInfoWnd panel;
    panel.setOwnShareShown(true);
    for (ZuCpuInfoWidget *pMeter : panel.findChildren<ZuCpuInfoWidget *>()) {
        QVERIFY(pMeter->insightText().endsWith(
            QStringLiteral("own share: not available (perf_event_open refused: Permission denied (perf_event_paranoid is 3))")));
    }
    panel.showCpuUsage();
    QCOMPARE(FakeInsight::ownTimeReads(), 0);

    // Where the counters open, the share the backend counted shows.
    FakeInsight::setOwnTimeRefused(std::string());
    panel.setOwnShareShown(false);
    panel.setOwnShareShown(true);
    QTest::qWait(20);
    FakeInsight::addOwnTime(2, 1000000000); // more than the interval: shown as at least 100%
    panel.showCpuUsage();
    for (ZuCpuInfoWidget *pMeter : panel.findChildren<ZuCpuInfoWidget *>()) {
        const QString strLine = pMeter->insightText().section(QLatin1Char('\n'), -1);
        if (pMeter->accessibleName() == QStringLiteral("CPU 2"))
            QVERIFY2(strLine.startsWith(QStringLiteral("own share ")) && strLine != QStringLiteral("own share 0%"),
                     qPrintable(strLine));
        else
            QCOMPARE(strLine, QStringLiteral("own share 0%"));
    }
}

// The quota line reads the cgroup file of a recorded tree, and changes when
// the file does, at the watch's next reading.
void tst_InsightDisplay::panelQuotaLineFollowsTheLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strBox = dir.path() + QStringLiteral("/sys/fs/cgroup/box");
    QVERIFY(QDir().mkpath(strBox));
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/proc/self")));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/proc/self/cgroup"), "0::/box\n"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/proc/self/mountinfo"),
                      "25 1 0:22 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"));
    QVERIFY(writeFile(strBox + QStringLiteral("/cpu.max"), "250000 100000\n"));
    FakeInsight::setRecordedTree(dir.path().toStdString());

    ZuCpuInfoWnd panel;
    panel.resize(200, 20);
    const int nHeightBefore = panel.minimumSizeHint().height();
    QVERIFY(panel.quotaText().isEmpty());
    panel.setQuotaShown(true);
    QCOMPARE(panel.quotaText(),
             QStringLiteral("CPU quota: 2.5 processors' worth (cgroup v2 cpu.max of /sys/fs/cgroup/box)"));
    QLabel *pLine = panel.findChild<QLabel *>();
    QVERIFY(pLine);
    QCOMPARE(pLine->text(), panel.quotaText());
    QVERIFY(panel.minimumSizeHint().height() > nHeightBefore);

    ZuCpuQuotaWatch *pWatch = panel.findChild<ZuCpuQuotaWatch *>();
    QVERIFY(pWatch);
    QCOMPARE(pWatch->interval(), 1000);
    QVERIFY(writeFile(strBox + QStringLiteral("/cpu.max"), "50000 100000\n"));
    pWatch->refresh();
    QCOMPARE(panel.quotaText(),
             QStringLiteral("CPU quota: 0.5 processors' worth (cgroup v2 cpu.max of /sys/fs/cgroup/box)"));
    QVERIFY(writeFile(strBox + QStringLiteral("/cpu.max"), "max 100000\n"));
    // The watch's own tick, without a call.
    QTRY_VERIFY_WITH_TIMEOUT(panel.quotaText().startsWith(QStringLiteral("CPU quota: no limit")), 10000);

    panel.setQuotaShown(false);
    QVERIFY(panel.quotaText().isEmpty());
    QCOMPARE(panel.minimumSizeHint().height(), nHeightBefore);
}

QTEST_MAIN(tst_InsightDisplay)
#include "tst_insightdisplay.moc"
