#ifndef ZUFC0GLOBAL_H
#define ZUFC0GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(ZUFC0_LIBRARY)
#  define ZUFC0_EXPORT Q_DECL_EXPORT
#else
#  define ZUFC0_EXPORT Q_DECL_IMPORT
#endif

#endif // ZUFC0GLOBAL_H
