#ifndef ZUMETERCOLORS_H
#define ZUMETERCOLORS_H

#include <QtGui/QColor>

// The colours a load meter is drawn in, for each of the two looks of a
// processor that can be used, enabled and disabled: the background (a
// checkerboard of the pattern colour over the background colour, as a
// Qt::Dense4Pattern fill over a solid one gives), the bars, and the
// enable/disable button's glyph; and for the look of one that cannot be
// used. A plain value: whatever draws a meter, or a picture of one, reads
// its colours from here.
struct ZuMeterColors
{
    struct Look
    {
        QColor backgroundColor;
        QColor patternColor;
        QColor barColor;
        QColor glyphColor;
    };

    Look enabledLook;
    Look disabledLook;

    // The third look, of a processor the application cannot use (offline,
    // or outside what the process may run on): a diagonal hatch of
    // hatchColor over backgroundColor (a Qt::BDiagPattern fill over a solid
    // one), told apart from the other two by its pattern alone. No bars and
    // no glyph are drawn over it.
    struct UnavailableLook
    {
        QColor backgroundColor;
        QColor hatchColor;
    };
    UnavailableLook unavailableLook;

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
            { QColor(Qt::black), QColor(170, 170, 170, 255) },
        };
        return s_colors;
    }
};

#endif // ZUMETERCOLORS_H
