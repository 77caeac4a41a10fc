#ifndef ZUPREF_H
#define ZUPREF_H

#include "zufc0global.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

class QSettings;

//! The host's preference store: key/value pairs in an INI file.
class ZUFC0_EXPORT ZuPref
{
public:
    //! A store kept in the INI file strFilePath.
    explicit ZuPref(const QString &strFilePath);
    ~ZuPref();

    //! Stores the value; with bSync the file is written at once, otherwise
    //! later: at the next sync(), when the event loop next gets to it, or
    //! when the store is destroyed. False when the value could not be
    //! stored (the file cannot be written, or the immediate write failed).
    bool setValue(const QString &strKey, const QVariant &value, bool bSync);
    //! The value stored under strKey; defaultValue when there is none.
    QVariant value(const QString &strKey, const QVariant &defaultValue = QVariant()) const;
    //! Writes the values not yet written to the file.
    void sync();

private:
    ZuPref(const ZuPref &);
    ZuPref &operator=(const ZuPref &);

    QSettings *m_pSettings;
};

#endif // ZUPREF_H
