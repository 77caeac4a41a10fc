#ifndef ZUDESKTOP_H
#define ZUDESKTOP_H

// The desktop setting that the platform layer reads for the meters'
// looks. The widgets see this header of the layer and no other;
// zuplatform.h includes it for the backends, each of which implements it.

namespace ZuPlatform {

// Whether the user has switched on the system's high-contrast setting
// (Windows: SPI_GETHIGHCONTRAST). False where the system has no such
// setting that this layer can read.
bool highContrastActive();

} // namespace ZuPlatform

#endif // ZUDESKTOP_H
