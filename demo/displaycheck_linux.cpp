#include "displaycheck.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <dlfcn.h>

namespace {

// Whether the X server that DISPLAY names takes a connection, asked
// through libxcb, the library that Qt's xcb plugin connects with, so that
// the answer is the one the plugin will get. It is loaded at run time: the
// demo does not link it, and where it is missing Qt is left to try.
bool xServerAnswers()
{
    void *pLibrary = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!pLibrary)
        return true;
    typedef void *(*ConnectFunction)(const char *, int *);
    typedef int (*HasErrorFunction)(void *);
    typedef void (*DisconnectFunction)(void *);
    const ConnectFunction pConnect = reinterpret_cast<ConnectFunction>(dlsym(pLibrary, "xcb_connect"));
    const HasErrorFunction pHasError =
        reinterpret_cast<HasErrorFunction>(dlsym(pLibrary, "xcb_connection_has_error"));
    const DisconnectFunction pDisconnect =
        reinterpret_cast<DisconnectFunction>(dlsym(pLibrary, "xcb_disconnect"));
    bool bAnswers = true;
    if (pConnect && pHasError && pDisconnect) {
        // Never null: a failed connection is an object in an error state,
        // which xcb_disconnect takes as well.
        void *pConnection = pConnect(nullptr, nullptr);
        bAnswers = pHasError(pConnection) == 0;
        pDisconnect(pConnection);
    }
    dlclose(pLibrary);
    return bAnswers;
}

// True when QT_QPA_PLATFORM names X11 alone: "xcb", perhaps with the
// plugin's options after a colon; Qt 6 also takes a list, separated by
// semicolons, which it tries in turn.
bool onlyX11Named(const QByteArray &baPlatforms)
{
    const QList<QByteArray> lstPlatforms = baPlatforms.split(';');
    for (const QByteArray &baEntry : lstPlatforms) {
        if (baEntry.split(':').first().trimmed() != "xcb")
            return false;
    }
    return true;
}

} // namespace

QString missingDisplay()
{
    const QByteArray baPlatform = qgetenv("QT_QPA_PLATFORM");
    const bool bDefault = baPlatform.trimmed().isEmpty();
    // Wayland, offscreen, minimal, eglfs, vnc...: Qt's own choice or one
    // made on purpose, and Qt says itself what fails.
    if (!bDefault && !onlyX11Named(baPlatform))
        return QString();
    // Without a choice Qt may take Wayland where a compositor is announced.
    if (bDefault && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    const QByteArray baDisplay = qgetenv("DISPLAY");
    if (baDisplay.isEmpty()) {
        return bDefault ? QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")
                        : QStringLiteral("QT_QPA_PLATFORM is xcb, but DISPLAY is not set");
    }
    if (!xServerAnswers())
        return QStringLiteral("the X server at DISPLAY '%1' does not answer").arg(QString::fromLocal8Bit(baDisplay));
    return QString();
}
