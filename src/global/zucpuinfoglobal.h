#ifndef ZUCPUINFOGLOBAL_H
#define ZUCPUINFOGLOBAL_H

//! \file zucpuinfoglobal.h
//! The export macro ZUCPUINFO_EXPORT, included by every public header, and
//! ZUCPUINFO_DECLARE_SHARED.

#include <QtCore/qglobal.h>
#include <QtCore/qtypeinfo.h>

// ZUCPUINFO_EXPORT, made by the build: it exports while the library itself
// is compiled, imports in the library's users, and is empty where the
// library is linked statically (ZUCPUINFO_STATIC).
#include "zucpuinfo_export.h"

//! Declares a value class shared, as Q_DECLARE_SHARED does: a free swap()
//! that calls the member one, and a cheap move in Qt's containers. With
//! Qt 5 the type is relocatable but not movable
//! (Q_DECLARE_SHARED_NOT_MOVABLE_UNTIL_QT6), since a movable type changes
//! how a Qt 5 QList lays out its elements, and the value classes shipped
//! without the declaration; Qt 6 lays its lists out alike either way.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#  define ZUCPUINFO_DECLARE_SHARED(TYPE) Q_DECLARE_SHARED(TYPE)
#else
#  define ZUCPUINFO_DECLARE_SHARED(TYPE) Q_DECLARE_SHARED_NOT_MOVABLE_UNTIL_QT6(TYPE)
#endif

#endif // ZUCPUINFOGLOBAL_H
