#ifndef ZUMETERCOLORS_H
#define ZUMETERCOLORS_H

#include <QtGui/QColor>

// The colours a load meter is drawn in, for each of its two looks: the
// background (a checkerboard of the pattern colour over the background
// colour, as a Qt::Dense4Pattern fill over a solid one gives), the bars,
// and the enable/disable button's glyph. A plain value: whatever draws a
// meter, or a picture of one, reads its colours from here.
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

    const Look &look(bool bEnabled) const
    {
        return bEnabled ? enabledLook : disabledLook;
    }

    // The meter's own colours: bright green bars over a dark green
    // checkerboard and a red cross while enabled, grey-green bars over a
    // grey checkerboard and a green tick while disabled.
    static const ZuMeterColors &standard()
    {
        static const ZuMeterColors s_colors = {
            { QColor(Qt::black), QColor(22, 118, 0, 255), QColor(7, 216, 0, 255), QColor(Qt::red) },
            { QColor(Qt::black), QColor(Qt::darkGray), QColor(94, 140, 94, 255), QColor(Qt::green) },
        };
        return s_colors;
    }
};

#endif // ZUMETERCOLORS_H
