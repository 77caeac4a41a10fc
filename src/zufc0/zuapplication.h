#ifndef ZUAPPLICATION_H
#define ZUAPPLICATION_H

#include "zufc0global.h"

#include <QtWidgets/QApplication>

class ZuPref;

//! The host's application class. It owns a default preference store in the
//! user's configuration folder; a store handed in with setPref() stays the
//! caller's.
class ZUFC0_EXPORT ZuApplication : public QApplication
{
    Q_OBJECT

public:
    //! Takes the command line as QApplication does.
    ZuApplication(int &argc, char **argv);
    ~ZuApplication() override;

    //! The application's preference store: the one given to setPref(), or
    //! the default one (none when the user has no configuration folder).
    ZuPref *pref() const;
    //! Makes pPref the application's store; it stays the caller's.
    void setPref(ZuPref *pPref);

private:
    ZuPref *m_pPref;
    ZuPref *m_pOwnPref;
};

#endif // ZUAPPLICATION_H
