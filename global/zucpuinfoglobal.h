#ifndef ZUCPUINFOGLOBAL_H
#define ZUCPUINFOGLOBAL_H

#include <QtCore/qglobal.h>

// ZUCPUINFO_LIBRARY is defined only while the library itself is compiled;
// ZUCPUINFO_STATIC when it is linked in statically (the test builds).
#if defined(ZUCPUINFO_STATIC)
#  define ZUCPUINFO_EXPORT
#elif defined(ZUCPUINFO_LIBRARY)
#  define ZUCPUINFO_EXPORT Q_DECL_EXPORT
#else
#  define ZUCPUINFO_EXPORT Q_DECL_IMPORT
#endif

#endif // ZUCPUINFOGLOBAL_H
