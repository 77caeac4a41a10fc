#include "displaycheck.h"

#include "messagequote.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QLibraryInfo>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <QtCore/QElapsedTimer>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

// How long a display may take to answer before the check gives up on it:
// a stopped X server or a compositor that takes the connection and never
// replies would otherwise hold the demo without a word.
const int AnswerTimeoutSeconds = 5;

// How a display answered.
enum Answer { Answered, Refused, Silent };

// Waits for the child pid to end, AnswerTimeoutSeconds at most; its exit
// code 0 means the display answered. A child still running then is ended.
Answer childAnswer(pid_t pid)
{
    const int nStepMs = 10;
    for (int nWaited = 0; nWaited <= AnswerTimeoutSeconds * 1000; nWaited += nStepMs) {
        int nStatus = 0;
        const pid_t nDone = waitpid(pid, &nStatus, WNOHANG);
        if (nDone == pid)
            return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? Answered : Refused;
        if (nDone < 0 && errno != EINTR)
            return Refused;
        usleep(nStepMs * 1000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return Silent;
}

// Whether the X server that DISPLAY names takes a connection, asked
// through libxcb, the library that Qt's xcb plugin connects with, so that
// the answer is the one the plugin will get. Where the library is missing
// Qt is left to try. xcb_connect waits for the server's setup reply without
// a limit, so it runs in a child process that is given up on after
// AnswerTimeoutSeconds: that covers every form DISPLAY takes (local
// sockets, abstract ones, TCP) as libxcb reads it.
Answer xServerAnswer()
{
    const SystemLibrary library("libxcb.so.1");
    typedef void *(*ConnectFunction)(const char *, int *);
    typedef int (*HasErrorFunction)(void *);
    typedef void (*DisconnectFunction)(void *);
    const ConnectFunction pConnect = library.function<ConnectFunction>("xcb_connect");
    const HasErrorFunction pHasError = library.function<HasErrorFunction>("xcb_connection_has_error");
    const DisconnectFunction pDisconnect = library.function<DisconnectFunction>("xcb_disconnect");
    if (!pConnect || !pHasError || !pDisconnect)
        return Answered;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return Refused;
    if (pid == 0) {
        // Never null: a failed connection is an object in an error state.
        void *pConnection = pConnect(nullptr, nullptr);
        _exit(pHasError(pConnection) == 0 ? 0 : 1);
    }
    return childAnswer(pid);
}

// Whether a Wayland compositor answers at the socket that WAYLAND_DISPLAY
// names (a name in XDG_RUNTIME_DIR, or a path), asked through
// libwayland-client, which Qt's wayland plugin connects with. Without the
// library the plugin cannot run either: no answer. Connecting only shows
// that something listens; the compositor answers when a wl_display.sync
// request gets its wl_callback.done event back within
// AnswerTimeoutSeconds. The request is written on the library's socket by
// hand: the connection is closed right after, so the library's own object
// ids do not matter.
Answer compositorAnswer()
{
    const SystemLibrary library("libwayland-client.so.0");
    typedef void *(*ConnectFunction)(const char *);
    typedef void (*DisconnectFunction)(void *);
    typedef int (*GetFdFunction)(void *);
    const ConnectFunction pConnect = library.function<ConnectFunction>("wl_display_connect");
    const DisconnectFunction pDisconnect = library.function<DisconnectFunction>("wl_display_disconnect");
    const GetFdFunction pGetFd = library.function<GetFdFunction>("wl_display_get_fd");
    if (!pConnect || !pDisconnect || !pGetFd)
        return Refused;
    void *pDisplay = pConnect(nullptr);
    if (!pDisplay)
        return Refused;
    const int nFd = pGetFd(pDisplay);

    // The wire format: object id, then size (high 16 bits) and opcode (low
    // 16 bits), then the arguments, all 32-bit words in the host's order.
    const uint32_t DisplayId = 1;
    const uint32_t CallbackId = 2; // the first id a client gives out
    const uint32_t anSync[3] = { DisplayId, (12u << 16) | 0u, CallbackId };
    Answer answer = Silent;
    if (send(nFd, anSync, sizeof(anSync), MSG_NOSIGNAL) != ssize_t(sizeof(anSync)))
        answer = Refused;

    QElapsedTimer timer;
    timer.start();
    QByteArray baReceived;
    while (answer == Silent) {
        const qint64 nLeft = qint64(AnswerTimeoutSeconds) * 1000 - timer.elapsed();
        if (nLeft <= 0)
            break;
        pollfd poller = { nFd, POLLIN, 0 };
        const int nReady = poll(&poller, 1, int(nLeft));
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady <= 0)
            break;
        char acBuffer[512];
        const ssize_t nRead = recv(nFd, acBuffer, sizeof(acBuffer), 0);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0) {
            answer = Refused;
            break;
        }
        baReceived.append(acBuffer, int(nRead));
        // Events before the callback's (a wl_display.error, say) are
        // skipped by their size.
        while (answer == Silent && baReceived.size() >= 8) {
            uint32_t anHeader[2];
            std::memcpy(anHeader, baReceived.constData(), sizeof(anHeader));
            const uint32_t nSize = anHeader[1] >> 16;
            if (nSize < 8) {
                answer = Refused;
                break;
            }
            if (uint32_t(baReceived.size()) < nSize)
                break;
            if (anHeader[0] == CallbackId && (anHeader[1] & 0xffffu) == 0)
                answer = Answered;
            else if (anHeader[0] == DisplayId && (anHeader[1] & 0xffffu) == 0)
                answer = Refused; // wl_display.error
            baReceived.remove(0, int(nSize));
        }
    }
    pDisconnect(pDisplay);
    return answer;
}

bool xServerAnswers(QString *pWhy)
{
    const Answer answer = xServerAnswer();
    if (answer == Silent)
        *pWhy = QStringLiteral(" (no reply within %1 seconds)").arg(AnswerTimeoutSeconds);
    return answer == Answered;
}

bool compositorAnswers(QString *pWhy)
{
    const Answer answer = compositorAnswer();
    if (answer == Silent)
        *pWhy = QStringLiteral(" (no reply within %1 seconds)").arg(AnswerTimeoutSeconds);
    return answer == Answered;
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
            QString strWhy;
            if (compositorAnswers(&strWhy))
                return QString();
            if (baWayland.isEmpty())
                return QStringLiteral("QT_QPA_PLATFORM is wayland, but no compositor answers "
                                      "(WAYLAND_DISPLAY is not set)");
            return QStringLiteral("QT_QPA_PLATFORM is wayland, but no compositor answers at WAYLAND_DISPLAY %1%2")
                .arg(ZuMessage::quoted(baWayland), strWhy);
        }
        if (!onlyNamed(baPlatform, isX11))
            return QString();
        if (baDisplay.isEmpty())
            return QStringLiteral("QT_QPA_PLATFORM is xcb, but DISPLAY is not set");
        QString strWhy;
        if (!xServerAnswers(&strWhy))
            return QStringLiteral("the X server at DISPLAY %1 does not answer%2").arg(ZuMessage::quoted(baDisplay), strWhy);
        return QString();
    }

    // No choice made. Qt 5.15 takes X11 in a Wayland session unless told
    // otherwise, and fails where there is no X server: a compositor that
    // answers is taken first, as Qt 6 does, when Qt can show windows
    // there. A session that calls itself X11 keeps to X11, as Qt 6 does.
    const bool bX11Session = qgetenv("XDG_SESSION_TYPE") == "x11";
    QString strWayland;
    if (!baWayland.isEmpty() && !bX11Session) {
        QString strWhy;
        if (!compositorAnswers(&strWhy)) {
            strWayland = QStringLiteral("no compositor answers at WAYLAND_DISPLAY %1%2").arg(ZuMessage::quoted(baWayland), strWhy);
        } else if (!waylandPluginInstalled()) {
            strWayland = QStringLiteral("Qt's wayland platform plugin is not installed for WAYLAND_DISPLAY %1")
                             .arg(ZuMessage::quoted(baWayland));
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
    QString strWhy;
    if (!xServerAnswers(&strWhy))
        return strAnd + QStringLiteral("the X server at DISPLAY %1 does not answer%2").arg(ZuMessage::quoted(baDisplay), strWhy);
    // X11 it is: said outright, so that a Qt that would try Wayland first
    // does not stop at a compositor that is not there.
    if (!baWayland.isEmpty() && !bX11Session)
        qputenv("QT_QPA_PLATFORM", "xcb");
    return QString();
}
