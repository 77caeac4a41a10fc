#include "zumetercolors.h"

#include <QtGui/QPalette>

namespace {

// The colour nNumerator/nDenominator of the way from colorFrom to colorTo,
// channel by channel (alpha too), rounded. Blends of a palette's own pairs
// keep its direction (dark on light, or light on dark) and a known share
// of its contrast, whatever the theme.
QColor blend(const QColor &colorFrom, const QColor &colorTo, int nNumerator, int nDenominator)
{
    const QRgb rgbFrom = colorFrom.rgba();
    const QRgb rgbTo = colorTo.rgba();
    const auto channel = [&](int nFrom, int nTo) {
        return nFrom + qRound(double(nTo - nFrom) * nNumerator / nDenominator);
    };
    return QColor(channel(qRed(rgbFrom), qRed(rgbTo)), channel(qGreen(rgbFrom), qGreen(rgbTo)),
                  channel(qBlue(rgbFrom), qBlue(rgbTo)), channel(qAlpha(rgbFrom), qAlpha(rgbTo)));
}

} // namespace

ZuMeterColors ZuMeterColors::fromPalette(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor windowText = palette.color(QPalette::WindowText);
    const QColor thirdText = blend(window, windowText, 1, 3);

    ZuMeterColors colors;
    // Enabled: the load in the selection colour on the colour of the
    // palette's input fields, solid.
    colors.enabledLook.backgroundColor = palette.color(QPalette::Base);
    colors.enabledLook.patternColor = colors.enabledLook.backgroundColor;
    colors.enabledLook.patternStyle = Qt::NoBrush;
    colors.enabledLook.barColor = palette.color(QPalette::Highlight);
    colors.enabledLook.glyphColor = palette.color(QPalette::Text);

    // Disabled: greyed out on the window's colour, and screened by a
    // checkerboard that covers the bars too, so that the look differs
    // from the enabled one in its pattern at any load, whatever grey the
    // selection colour has.
    colors.disabledLook.backgroundColor = window;
    colors.disabledLook.patternColor = thirdText;
    colors.disabledLook.patternOverBars = true;
    colors.disabledLook.barColor = blend(window, windowText, 2, 3);
    colors.disabledLook.glyphColor = windowText;

    colors.unavailableLook.backgroundColor = window;
    colors.unavailableLook.patternColor = thirdText;
    colors.unavailableLook.patternStyle = Qt::BDiagPattern;
    colors.unavailableLook.barColor = thirdText;
    colors.unavailableLook.glyphColor = windowText;
    return colors;
}

ZuMeterColors ZuMeterColors::highContrast(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor windowText = palette.color(QPalette::WindowText);

    // Every part is WindowText or Window, or one or two thirds of the way
    // between them: the looks lie a third of the palette's contrast apart,
    // both in the background and in the bars, at any load.
    Look look;
    look.patternStyle = Qt::NoBrush;
    look.frameColor = windowText;
    look.glyphColor = windowText;
    look.glyphFillColor = window;

    ZuMeterColors colors = { look, look, look };
    colors.enabledLook.backgroundColor = window;
    colors.enabledLook.patternColor = window;
    colors.enabledLook.barColor = windowText;

    colors.disabledLook.backgroundColor = blend(window, windowText, 1, 3);
    colors.disabledLook.patternColor = colors.disabledLook.backgroundColor;
    colors.disabledLook.barColor = blend(window, windowText, 2, 3);

    // A cross-hatch of thin lines, which is no stipple: it reads at any
    // size.
    colors.unavailableLook.backgroundColor = window;
    colors.unavailableLook.patternColor = windowText;
    colors.unavailableLook.patternStyle = Qt::BDiagPattern;
    colors.unavailableLook.barColor = windowText;
    return colors;
}

ZuInsightColors ZuInsightColors::standard()
{
    ZuInsightColors colors;
    colors.kindColors[ZuCpuTimeSplit::User] = QColor(7, 216, 0);
    colors.kindColors[ZuCpuTimeSplit::Nice] = QColor(0, 150, 255);
    colors.kindColors[ZuCpuTimeSplit::System] = QColor(255, 64, 64);
    colors.kindColors[ZuCpuTimeSplit::Irq] = QColor(255, 210, 0);
    colors.kindColors[ZuCpuTimeSplit::SoftIrq] = QColor(255, 140, 0);
    colors.kindColors[ZuCpuTimeSplit::IoWait] = QColor(128, 128, 128);
    colors.kindColors[ZuCpuTimeSplit::Steal] = QColor(255, 0, 255);
    colors.kindColors[ZuCpuTimeSplit::Guest] = QColor(0, 220, 220);
    // Windows's two kinds are what Linux calls soft and hard interrupts.
    colors.kindColors[ZuCpuTimeSplit::Dpc] = colors.kindColors[ZuCpuTimeSplit::SoftIrq];
    colors.kindColors[ZuCpuTimeSplit::Interrupt] = colors.kindColors[ZuCpuTimeSplit::Irq];
    colors.ownTint = QColor(Qt::white);
    return colors;
}

ZuInsightColors ZuInsightColors::fromPalette(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor highlight = palette.color(QPalette::Highlight);
    ZuInsightColors colors;
    colors.kindColors[ZuCpuTimeSplit::User] = highlight;
    colors.kindColors[ZuCpuTimeSplit::Nice] = blend(highlight, base, 1, 2);
    colors.kindColors[ZuCpuTimeSplit::System] = blend(highlight, text, 1, 2);
    colors.kindColors[ZuCpuTimeSplit::Irq] = blend(base, text, 5, 6);
    colors.kindColors[ZuCpuTimeSplit::SoftIrq] = blend(base, text, 2, 3);
    colors.kindColors[ZuCpuTimeSplit::IoWait] = blend(base, text, 1, 3);
    colors.kindColors[ZuCpuTimeSplit::Steal] = palette.color(QPalette::Link);
    colors.kindColors[ZuCpuTimeSplit::Guest] = palette.color(QPalette::LinkVisited);
    colors.kindColors[ZuCpuTimeSplit::Dpc] = colors.kindColors[ZuCpuTimeSplit::SoftIrq];
    colors.kindColors[ZuCpuTimeSplit::Interrupt] = colors.kindColors[ZuCpuTimeSplit::Irq];
    colors.ownTint = base;
    return colors;
}

ZuInsightColors ZuInsightColors::highContrast(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor windowText = palette.color(QPalette::WindowText);
    // Work the application asked for, the system's work, and time the
    // processor lost or waited: a third of the contrast apart each.
    const QColor full = windowText;
    const QColor twoThirds = blend(window, windowText, 2, 3);
    const QColor third = blend(window, windowText, 1, 3);
    ZuInsightColors colors;
    colors.kindColors[ZuCpuTimeSplit::User] = full;
    colors.kindColors[ZuCpuTimeSplit::Nice] = full;
    colors.kindColors[ZuCpuTimeSplit::Guest] = full;
    colors.kindColors[ZuCpuTimeSplit::System] = twoThirds;
    colors.kindColors[ZuCpuTimeSplit::Irq] = twoThirds;
    colors.kindColors[ZuCpuTimeSplit::SoftIrq] = twoThirds;
    colors.kindColors[ZuCpuTimeSplit::Dpc] = twoThirds;
    colors.kindColors[ZuCpuTimeSplit::Interrupt] = twoThirds;
    colors.kindColors[ZuCpuTimeSplit::Steal] = third;
    colors.kindColors[ZuCpuTimeSplit::IoWait] = third;
    colors.ownTint = window;
    colors.ownPattern = Qt::Dense4Pattern;
    return colors;
}
