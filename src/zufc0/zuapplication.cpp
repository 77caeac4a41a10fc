#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

ZuApplication::ZuApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_pPref(nullptr)
    , m_pOwnPref(nullptr)
{
    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!strFolder.isEmpty()) {
        QDir().mkpath(strFolder);
        m_pOwnPref = new ZuPref(strFolder + QLatin1String("/prefs.ini"));
        m_pPref = m_pOwnPref;
    }
}

ZuApplication::~ZuApplication()
{
    // The default store stays alive until here even when another one was
    // handed in, so that a pointer taken from pref() earlier stays valid.
    delete m_pOwnPref;
}

ZuPref *ZuApplication::pref() const
{
    return m_pPref;
}

void ZuApplication::setPref(ZuPref *pPref)
{
    m_pPref = pPref;
}
