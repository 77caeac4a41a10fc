#include "displaycheck.h"

// Windows always has its desktop to show the window on.
QString missingDisplay()
{
    return QString();
}
