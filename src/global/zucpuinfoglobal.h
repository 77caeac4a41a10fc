#ifndef ZUCPUINFOGLOBAL_H
#define ZUCPUINFOGLOBAL_H

//! \file zucpuinfoglobal.h
//! The export macro ZUCPUINFO_EXPORT, included by every public header.

#include <QtCore/qglobal.h>

// ZUCPUINFO_EXPORT, made by the build: it exports while the library itself
// is compiled, imports in the library's users, and is empty where the
// library is linked statically (ZUCPUINFO_STATIC).
#include "zucpuinfo_export.h"

#endif // ZUCPUINFOGLOBAL_H
