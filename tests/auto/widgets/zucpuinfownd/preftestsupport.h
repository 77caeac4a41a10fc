#ifndef PREFTESTSUPPORT_H
#define PREFTESTSUPPORT_H

// The host framework's side of a panel test: the test's application, and
// a preference store made fresh for each test function.

#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopedPointer>

namespace PanelTest {

// The application, a ZuApplication in these tests.
inline ZuApplication *application()
{
    return qobject_cast<ZuApplication *>(QCoreApplication::instance());
}

// pPref becomes a store in a new, empty file pszFileName in the temporary
// folder, and the application's store (in init()).
inline void useFreshPref(QScopedPointer<ZuPref> &pPref, const char *pszFileName)
{
    const QString strPath = QDir::tempPath() + QLatin1Char('/') + QLatin1String(pszFileName);
    pPref.reset();
    QFile::remove(strPath);
    pPref.reset(new ZuPref(strPath));
    application()->setPref(pPref.data());
}

// The application lets go of the store before it is freed (in cleanup()).
inline void dropPref(QScopedPointer<ZuPref> &pPref)
{
    application()->setPref(0);
    pPref.reset();
}

} // namespace PanelTest

#endif // PREFTESTSUPPORT_H
