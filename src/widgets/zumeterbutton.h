#ifndef ZUMETERBUTTON_H
#define ZUMETERBUTTON_H

#include <QtCore/QRect>

// The hot square of a meter's enable/disable button: the 20 x 20 pixels in
// its top-right corner, worked out from the meter's width. The meter
// toggles on a press inside it; the panel opens its group menu only
// outside it.
inline QRect zuMeterButtonSquare(int nMeterWidth)
{
    const int nButtonSize = 20;
    return QRect(nMeterWidth - nButtonSize, 0, nButtonSize, nButtonSize);
}

#endif // ZUMETERBUTTON_H
