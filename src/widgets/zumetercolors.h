#ifndef ZUMETERCOLORS_H
#define ZUMETERCOLORS_H

#include "zucpuinsight.h"

#include <QtCore/Qt>
#include <QtGui/QColor>

class QPalette;

// The colours a load meter is drawn in, for each of its looks: the
// background (the pattern colour laid over a solid background colour in
// the pattern's style; Qt::Dense4Pattern gives a checkerboard), the bars,
// and the enable/disable button's glyph; optionally a frame round the
// graph and a fill behind the glyph. A plain value: whatever draws a
// meter, or a picture of one, reads its colours from here.
struct ZuMeterColors
{
    struct Look
    {
        Look() = default;
        Look(const QColor &background, const QColor &pattern, const QColor &bar, const QColor &glyph,
             Qt::BrushStyle style = Qt::Dense4Pattern)
            : backgroundColor(background), patternColor(pattern), barColor(bar), glyphColor(glyph),
              patternStyle(style)
        {
        }

        QColor backgroundColor;
        QColor patternColor;
        QColor barColor;
        QColor glyphColor;
        // Qt::Dense4Pattern, Qt::NoBrush (no pattern: a solid background)
        // or any other pattern style of QBrush.
        Qt::BrushStyle patternStyle = Qt::Dense4Pattern;
        // The pattern is laid over the bars as well, screening them.
        bool patternOverBars = false;
        // Valid: a one-pixel frame of this colour on the meter's edge, with
        // the graph inside it.
        QColor frameColor;
        // Valid: the glyph's square is filled with this colour first.
        QColor glyphFillColor;
    };

    Look enabledLook;
    Look disabledLook;
    // The third look, of a processor the application cannot use (offline,
    // or outside what the process may run on): a diagonal hatch of
    // patternColor over backgroundColor (a Qt::BDiagPattern fill over a
    // solid one, magnified with the meter when it is drawn scaled), told
    // apart from the other two by its pattern alone. No bars and no glyph
    // are drawn over it; the other colours of the look are not used.
    Look unavailableLook;

    const Look &look(bool bEnabled) const
    {
        return bEnabled ? enabledLook : disabledLook;
    }

    // The meter's own colours: bright green bars over a dark green
    // checkerboard and a red cross while enabled, grey-green bars over a
    // grey checkerboard and a green tick while disabled; light grey hatching
    // on black while unavailable, a grey brighter than any of the others.
    static const ZuMeterColors &standard()
    {
        static const ZuMeterColors s_colors = {
            { QColor(Qt::black), QColor(22, 118, 0, 255), QColor(7, 216, 0, 255), QColor(Qt::red) },
            { QColor(Qt::black), QColor(Qt::darkGray), QColor(94, 140, 94, 255), QColor(Qt::green) },
            { QColor(Qt::black), QColor(170, 170, 170, 255), QColor(170, 170, 170, 255),
              QColor(170, 170, 170, 255), Qt::BDiagPattern },
        };
        return s_colors;
    }

    // Colours from the palette's current colour group, so that a meter
    // fits a light or a dark theme (the widget's class comment lists which
    // role paints which part).
    static ZuMeterColors fromPalette(const QPalette &palette);

    // Solid colours from the palette with the strongest contrast it has
    // (Window and WindowText, and blends of the two), no checkerboard, a
    // frame round the graph and the glyph on a square of its own.
    static ZuMeterColors highContrast(const QPalette &palette);
};

// The colours of what the meter shows only when asked to: a colour for
// each kind of the time split (indexed by ZuCpuTimeSplit::Kind; Idle is
// the look's background and has none), and how the part of a column that
// is the process's own work is shaded: blended halfway to ownTint, or,
// with ownPattern Qt::Dense4Pattern, screened by a checkerboard of ownTint.
struct ZuInsightColors
{
    QColor kindColors[ZuCpuTimeSplit::KindCount];
    QColor ownTint;
    Qt::BrushStyle ownPattern = Qt::SolidPattern;

    const QColor &kindColor(ZuCpuTimeSplit::Kind kind) const { return kindColors[kind]; }

    // Fixed hues on the classic meter's black: green user time, as the
    // load bars, and a colour of its own for each other kind.
    static ZuInsightColors standard();
    // User time in QPalette::Highlight, the other kinds in blends of it
    // and of the palette's text and link colours.
    static ZuInsightColors fromPalette(const QPalette &palette);
    // Three grey levels between Window and WindowText that the high
    // contrast look's bars and background stay apart from; the own share
    // screened by a checkerboard of Window.
    static ZuInsightColors highContrast(const QPalette &palette);
};

#endif // ZUMETERCOLORS_H
