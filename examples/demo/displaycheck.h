#ifndef DISPLAYCHECK_H
#define DISPLAYCHECK_H

#include <QtCore/QString>

// Why Qt could not show the demo's window here, in a few words, or an
// empty text when it can try: a display is at hand, or the platform
// chosen through QT_QPA_PLATFORM needs none (offscreen, minimal) or is one
// that Qt itself reports on. Asked before the application object is made,
// which Qt 5 and Qt 6 end with an abort when their platform plugin finds
// no display.
//
// Where QT_QPA_PLATFORM is not set, it also chooses the platform: Wayland
// when WAYLAND_DISPLAY names a compositor that answers and Qt's wayland
// plugin is installed (Qt 5.15 would take X11 there), X11 when the
// compositor does not answer but the X server does; it sets
// QT_QPA_PLATFORM to say so. A QT_QPA_PLATFORM that is set is kept, and
// a session whose XDG_SESSION_TYPE is x11 keeps to X11.
QString missingDisplay();

#endif // DISPLAYCHECK_H
