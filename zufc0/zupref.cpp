#include "zupref.h"

#include <QtCore/QSettings>

ZuPref::ZuPref(const QString &strFilePath)
    : m_pSettings(new QSettings(strFilePath, QSettings::IniFormat))
{
}

ZuPref::~ZuPref()
{
    // QSettings writes whatever is still pending when it goes.
    delete m_pSettings;
}

bool ZuPref::setValue(const QString &strKey, const QVariant &value, bool bSync)
{
    // A file that cannot be written would keep the value in memory only,
    // to be lost at the end of the process: refuse it up front.
    if (!m_pSettings->isWritable())
        return false;
    m_pSettings->setValue(strKey, value);
    if (bSync) {
        m_pSettings->sync();
        return m_pSettings->status() == QSettings::NoError;
    }
    return true;
}

QVariant ZuPref::value(const QString &strKey, const QVariant &defaultValue) const
{
    return m_pSettings->value(strKey, defaultValue);
}

void ZuPref::sync()
{
    m_pSettings->sync();
}
