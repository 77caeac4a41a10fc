#include "displaycheck.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QLibraryInfo>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <dlfcn.h>

namespace {

// Opens the system library named and looks up its functions, closing it
// again when done. Neither library below is linked: where one is missing,
// the caller decides what that means.
class SystemLibrary
{
public:
    explicit SystemLibrary(const char *pszName) : m_pHandle(dlopen(pszName, RTLD_LAZY | RTLD_LOCAL)) {}
    ~SystemLibrary()
    {
        if (m_pHandle)
            dlclose(m_pHandle);
    }
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    bool isLoaded() const { return m_pHandle != nullptr; }
    template <typename Function> Function function(const char *pszName) const
    {
        return m_pHandle ? reinterpret_cast<Function>(dlsym(m_pHandle, pszName)) : nullptr;
    }

private:
    void *m_pHandle;
};

// Whether the X server that DISPLAY names takes a connection, asked
// through libxcb, the library that Qt's xcb plugin connects with, so that
// the answer is the one the plugin will get. Where the library is missing
// Qt is left to try.
bool xServerAnswers()
{
    const SystemLibrary library("libxcb.so.1");
    typedef void *(*ConnectFunction)(const char *, int *);
    typedef int (*HasErrorFunction)(void *);
    typedef void (*DisconnectFunction)(void *);
    const ConnectFunction pConnect = library.function<ConnectFunction>("xcb_connect");
    const HasErrorFunction pHasError = library.function<HasErrorFunction>("xcb_connection_has_error");
    const DisconnectFunction pDisconnect = library.function<DisconnectFunction>("xcb_disconnect");
    if (!pConnect || !pHasError || !pDisconnect)
        return true;
    // Never null: a failed connection is an object in an error state,
    // which xcb_disconnect takes as well.
    void *pConnection = pConnect(nullptr, nullptr);
    const bool bAnswers = pHasError(pConnection) == 0;
    pDisconnect(pConnection);
    return bAnswers;
}

// Whether a Wayland compositor takes a connection at the socket that
// WAYLAND_DISPLAY names (a name in XDG_RUNTIME_DIR, or a path), asked
// through libwayland-client, which Qt's wayland plugin connects with.
// Without the library the plugin cannot run either: no answer.
bool compositorAnswers()
{
    const SystemLibrary library("libwayland-client.so.0");
    typedef void *(*ConnectFunction)(const char *);
    typedef void (*DisconnectFunction)(void *);
    const ConnectFunction pConnect = library.function<ConnectFunction>("wl_display_connect");
    const DisconnectFunction pDisconnect = library.function<DisconnectFunction>("wl_display_disconnect");
    if (!pConnect || !pDisconnect)
        return false;
    void *pDisplay = pConnect(nullptr);
    if (!pDisplay)
        return false;
    pDisconnect(pDisplay);
    return true;
}

// Whether Qt's wayland platform plugin is where Qt looks for plugins: the
// folders of QT_PLUGIN_PATH and Qt's own plugin folder.
bool waylandPluginInstalled()
{
    QStringList lstFolders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    lstFolders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    lstFolders << QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
    for (const QString &strFolder : qAsConst(lstFolders)) {
        if (strFolder.isEmpty())
            continue;
        const QDir platforms(strFolder + QLatin1String("/platforms"));
        if (!platforms.entryList(QStringList() << QStringLiteral("libqwayland-*.so"), QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// True when every platform that QT_QPA_PLATFORM names is one that
// isFamily takes: a name, perhaps with the plugin's options after a
// colon; Qt 6 also takes a list, separated by semicolons, which it tries
// in turn.
bool onlyNamed(const QByteArray &baPlatforms, bool (*isFamily)(const QByteArray &))
{
    const QList<QByteArray> lstPlatforms = baPlatforms.split(';');
    for (const QByteArray &baEntry : lstPlatforms) {
        if (!isFamily(baEntry.split(':').first().trimmed()))
            return false;
    }
    return true;
}

bool isX11(const QByteArray &baName)
{
    return baName == "xcb";
}

// "wayland", and the plugin's variants such as "wayland-egl".
bool isWayland(const QByteArray &baName)
{
    return baName == "wayland" || baName.startsWith("wayland-");
}

QString quoted(const QByteArray &baValue)
{
    return QLatin1Char('\'') + QString::fromLocal8Bit(baValue) + QLatin1Char('\'');
}

} // namespace

QString missingDisplay()
{
    const QByteArray baPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray baWayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray baDisplay = qgetenv("DISPLAY");
    const bool bDefault = baPlatform.trimmed().isEmpty();

    if (!bDefault) {
        // A choice made on purpose is never changed; only where it names
        // X11 alone or Wayland alone is its display asked first, and for
        // anything else (offscreen, minimal, eglfs, vnc...) Qt says itself
        // what fails.
        if (onlyNamed(baPlatform, isWayland)) {
            if (compositorAnswers())
                return QString();
            if (baWayland.isEmpty())
                return QStringLiteral("QT_QPA_PLATFORM is wayland, but no compositor answers "
                                      "(WAYLAND_DISPLAY is not set)");
            return QStringLiteral("QT_QPA_PLATFORM is wayland, but no compositor answers at WAYLAND_DISPLAY %1")
                .arg(quoted(baWayland));
        }
        if (!onlyNamed(baPlatform, isX11))
            return QString();
        if (baDisplay.isEmpty())
            return QStringLiteral("QT_QPA_PLATFORM is xcb, but DISPLAY is not set");
        if (!xServerAnswers())
            return QStringLiteral("the X server at DISPLAY %1 does not answer").arg(quoted(baDisplay));
        return QString();
    }

    // No choice made. Qt 5.15 takes X11 in a Wayland session unless told
    // otherwise, and fails where there is no X server: a compositor that
    // answers is taken first, as Qt 6 does, when Qt can show windows
    // there. A session that calls itself X11 keeps to X11, as Qt 6 does.
    const bool bX11Session = qgetenv("XDG_SESSION_TYPE") == "x11";
    QString strWayland;
    if (!baWayland.isEmpty() && !bX11Session) {
        if (!compositorAnswers()) {
            strWayland = QStringLiteral("no compositor answers at WAYLAND_DISPLAY %1").arg(quoted(baWayland));
        } else if (!waylandPluginInstalled()) {
            strWayland = QStringLiteral("Qt's wayland platform plugin is not installed for WAYLAND_DISPLAY %1")
                             .arg(quoted(baWayland));
        } else {
            qputenv("QT_QPA_PLATFORM", "wayland");
            return QString();
        }
    }
    const QString strAnd = strWayland.isEmpty() ? QString() : strWayland + QLatin1String(", and ");
    if (baDisplay.isEmpty()) {
        if (bX11Session && !baWayland.isEmpty())
            return QStringLiteral("XDG_SESSION_TYPE is x11, but DISPLAY is not set");
        if (strWayland.isEmpty())
            return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return strAnd + QLatin1String("DISPLAY is not set");
    }
    if (!xServerAnswers())
        return strAnd + QStringLiteral("the X server at DISPLAY %1 does not answer").arg(quoted(baDisplay));
    // X11 it is: said outright, so that a Qt that would try Wayland first
    // does not stop at a compositor that is not there.
    if (!baWayland.isEmpty() && !bX11Session)
        qputenv("QT_QPA_PLATFORM", "xcb");
    return QString();
}
