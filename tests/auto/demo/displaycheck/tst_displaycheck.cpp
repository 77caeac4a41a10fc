#include "displaycheck.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// What the environment says in a row: a variable left unset, or one of
// the displays the fixture provides.
namespace {
const char *const Unset = "<unset>";
const char *const LiveCompositor = "<live compositor>";
const char *const DeadCompositor = "<dead compositor>";
const char *const LiveX = "<live X server>";
const char *const DeadX = "<dead X server>";
// Takes the connection and never replies.
const char *const SilentCompositor = "<silent compositor>";
// An X server under SIGSTOP: the kernel takes the connection, nothing replies.
const char *const StoppedX = "<stopped X server>";

// A Unix socket listening at strPath; -1 on failure.
int listeningSocket(const QString &strPath)
{
    const int nSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nSocket < 0)
        return -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray baPath = QFile::encodeName(strPath);
    if (size_t(baPath.size()) >= sizeof(address.sun_path)
        || (qstrcpy(address.sun_path, baPath.constData()),
            bind(nSocket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        || listen(nSocket, 16) != 0) {
        close(nSocket);
        return -1;
    }
    return nSocket;
}

// What a compositor answers, as far as the check asks: every
// wl_display.sync request gets its wl_callback.done event, until the
// client hangs up.
void answerSyncs(int nClient)
{
    QByteArray baReceived;
    char acBuffer[256];
    for (;;) {
        const ssize_t nRead = recv(nClient, acBuffer, sizeof(acBuffer), 0);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            break;
        baReceived.append(acBuffer, int(nRead));
        while (baReceived.size() >= 8) {
            uint32_t anHeader[2];
            memcpy(anHeader, baReceived.constData(), sizeof(anHeader));
            const int nSize = int(anHeader[1] >> 16);
            if (nSize < 8 || baReceived.size() < nSize)
                break;
            if (anHeader[0] == 1 && (anHeader[1] & 0xffffu) == 0 && nSize == 12) {
                uint32_t nCallback = 0;
                memcpy(&nCallback, baReceived.constData() + 8, sizeof(nCallback));
                // wl_callback.done(serial), then wl_display.delete_id(id).
                const uint32_t anEvents[6] = { nCallback, (12u << 16) | 0u, 1u, 1u, (12u << 16) | 1u, nCallback };
                if (send(nClient, anEvents, sizeof(anEvents), MSG_NOSIGNAL) != ssize_t(sizeof(anEvents)))
                    return;
            }
            baReceived.remove(0, nSize);
        }
        if (baReceived.size() > 4096)
            break;
    }
}
} // namespace

class TestDisplayCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void choice_data();
    void choice();

private:
    // Starts Xvfb and sets m_baLiveX once it answers; leaves it empty otherwise.
    void startXServer();
    void stopXServer();
    // Starts an Xvfb in *pServer and returns its display once it answers.
    static QByteArray startAnswering(QProcess *pServer);
    static void stop(QProcess *pServer);

    QTemporaryDir m_runtime;
    // Takes connections on the socket WAYLAND_DISPLAY names and answers
    // the check's wl_display.sync, which is all that a compositor's answer
    // is to the check.
    int m_nCompositor = -1;
    std::thread m_compositor;
    // Takes connections by the kernel's backlog and never reads them.
    int m_nSilentCompositor = -1;
    QProcess m_xServer;
    QByteArray m_baLiveX;
    // A second Xvfb, stopped once it answered.
    QProcess m_stoppedXServer;
    QByteArray m_baStoppedX;
};

void TestDisplayCheck::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    m_nCompositor = listeningSocket(m_runtime.filePath(QStringLiteral("wayland-live")));
    QVERIFY(m_nCompositor >= 0);
    const int nListening = m_nCompositor;
    m_compositor = std::thread([nListening]() {
        for (;;) {
            const int nClient = accept(nListening, nullptr, nullptr);
            if (nClient < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // shut down at the end of the test
            }
            answerSyncs(nClient);
            close(nClient);
        }
    });
    m_nSilentCompositor = listeningSocket(m_runtime.filePath(QStringLiteral("wayland-silent")));
    QVERIFY(m_nSilentCompositor >= 0);
    // An X server of the test's own, on a display number it picks itself,
    // taken only once a client of its own gets an answer; one that exits
    // first is started again, a few times. -noreset: without it Xvfb
    // starts over whenever its last client leaves, as each row's check
    // does, and refuses the next row's connection while it does.
    for (int nTry = 0; nTry < 3 && m_baLiveX.isEmpty(); ++nTry)
        startXServer();
    // Another, stopped once it answered: its socket still takes
    // connections, but no setup reply comes.
    for (int nTry = 0; nTry < 3 && m_baStoppedX.isEmpty(); ++nTry)
        m_baStoppedX = startAnswering(&m_stoppedXServer);
    if (!m_baStoppedX.isEmpty() && ::kill(pid_t(m_stoppedXServer.processId()), SIGSTOP) != 0)
        m_baStoppedX.clear();
}

void TestDisplayCheck::startXServer()
{
    m_baLiveX = startAnswering(&m_xServer);
}

QByteArray TestDisplayCheck::startAnswering(QProcess *pServer)
{
    stop(pServer);
    pServer->setProgram(QStringLiteral("Xvfb"));
    pServer->setArguments(QStringList() << QStringLiteral("-displayfd") << QStringLiteral("1")
                                        << QStringLiteral("-nolisten") << QStringLiteral("tcp")
                                        << QStringLiteral("-noreset"));
    pServer->setProcessChannelMode(QProcess::SeparateChannels);
    pServer->start();
    if (!pServer->waitForStarted(10000))
        return QByteArray();
    QElapsedTimer started;
    started.start();
    while (!pServer->canReadLine() && pServer->state() == QProcess::Running && started.elapsed() < 30000)
        pServer->waitForReadyRead(1000);
    const QByteArray baNumber = pServer->readLine().trimmed();
    if (baNumber.isEmpty())
        return QByteArray();
    // xdpyinfo (x11-utils) says when it answers: a client of its own, so
    // that the check under test is not its own judge.
    const QByteArray baDisplay = ":" + baNumber;
    QElapsedTimer timer;
    timer.start();
    while (pServer->state() == QProcess::Running && timer.elapsed() < 10000) {
        QProcess client;
        client.start(QStringLiteral("xdpyinfo"), QStringList() << QStringLiteral("-display") << QString::fromLatin1(baDisplay));
        if (!client.waitForStarted(5000)) {
            // No xdpyinfo: the server is taken as it is.
            return baDisplay;
        }
        client.waitForFinished(10000);
        if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0)
            return baDisplay;
        QTest::qWait(50);
    }
    qWarning("Xvfb on %s exited or did not answer; starting another", baDisplay.constData());
    return QByteArray();
}

void TestDisplayCheck::stopXServer()
{
    stop(&m_xServer);
}

void TestDisplayCheck::stop(QProcess *pServer)
{
    if (pServer->state() != QProcess::NotRunning) {
        ::kill(pid_t(pServer->processId()), SIGCONT);
        pServer->terminate();
        if (!pServer->waitForFinished(5000))
            pServer->kill();
        pServer->waitForFinished(5000);
    }
}

void TestDisplayCheck::cleanupTestCase()
{
    if (m_nCompositor >= 0) {
        // Ends the answering thread's accept().
        shutdown(m_nCompositor, SHUT_RDWR);
        if (m_compositor.joinable())
            m_compositor.join();
        close(m_nCompositor);
    }
    if (m_nSilentCompositor >= 0)
        close(m_nSilentCompositor);
    stopXServer();
    stop(&m_stoppedXServer);
}

void TestDisplayCheck::choice_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QString>("message");        // a pattern; empty: none
    QTest::addColumn<QByteArray>("chosen");      // QT_QPA_PLATFORM afterwards
    QTest::addColumn<QByteArray>("session");     // XDG_SESSION_TYPE

    const QByteArray u(Unset), lw(LiveCompositor), dw(DeadCompositor), lx(LiveX), dx(DeadX);
    const QByteArray sw(SilentCompositor), sx(StoppedX);
    QTest::newRow("neither") << u << u << u << "^neither DISPLAY nor WAYLAND_DISPLAY is set$" << u << u;
    QTest::newRow("a live compositor") << u << lw << u << QString() << QByteArray("wayland") << u;
    QTest::newRow("both live: Wayland first") << u << lw << lx << QString() << QByteArray("wayland") << u;
    QTest::newRow("a live compositor, DISPLAY dead") << u << lw << dx << QString() << QByteArray("wayland") << u;
    QTest::newRow("WAYLAND_DISPLAY naming no compositor")
        << u << dw << u
        << "^no compositor answers at WAYLAND_DISPLAY 'wayland-dead', and DISPLAY is not set$" << u << u;
    QTest::newRow("no compositor, X live: X11 said outright") << u << dw << lx << QString() << QByteArray("xcb") << u;
    QTest::newRow("both dead")
        << u << dw << dx
        << "^no compositor answers at WAYLAND_DISPLAY 'wayland-dead', and the X server at DISPLAY "
           "'unix:59999' does not answer$"
        << u << u;
    QTest::newRow("DISPLAY dead") << u << u << dx << "^the X server at DISPLAY 'unix:59999' does not answer$" << u << u;
    QTest::newRow("DISPLAY live") << u << u << lx << QString() << u << u;
    // A choice the user made is kept, and its own display is asked.
    QTest::newRow("xcb chosen, a live compositor")
        << QByteArray("xcb") << lw << u << "^QT_QPA_PLATFORM is xcb, but DISPLAY is not set$" << QByteArray("xcb") << u;
    QTest::newRow("xcb chosen, X live") << QByteArray("xcb") << lw << lx << QString() << QByteArray("xcb") << u;
    QTest::newRow("wayland chosen, no compositor")
        << QByteArray("wayland") << dw << lx
        << "^QT_QPA_PLATFORM is wayland, but no compositor answers at WAYLAND_DISPLAY 'wayland-dead'$"
        << QByteArray("wayland") << u;
    QTest::newRow("wayland chosen, WAYLAND_DISPLAY unset")
        << QByteArray("wayland") << u << lx << "^QT_QPA_PLATFORM is wayland, but no compositor answers "
                                              "\\(WAYLAND_DISPLAY is not set\\)$"
        << QByteArray("wayland") << u;
    QTest::newRow("wayland-egl chosen, a live compositor")
        << QByteArray("wayland-egl") << lw << u << QString() << QByteArray("wayland-egl") << u;
    // The session's own word: an X11 session keeps to X11, a Wayland
    // session whose compositor is gone falls back to a live X server.
    QTest::newRow("X11 session, a live compositor")
        << u << lw << lx << QString() << u << QByteArray("x11");
    QTest::newRow("X11 session, a live compositor, no DISPLAY")
        << u << lw << u << "^XDG_SESSION_TYPE is x11, but DISPLAY is not set$" << u << QByteArray("x11");
    QTest::newRow("Wayland session, a live compositor")
        << u << lw << dx << QString() << QByteArray("wayland") << QByteArray("wayland");
    QTest::newRow("Wayland session, no compositor, X live")
        << u << dw << lx << QString() << QByteArray("xcb") << QByteArray("wayland");
    // Displays that take the connection and never reply: given up on
    // after a few seconds, and named.
    QTest::newRow("a stopped X server")
        << u << u << sx << "^the X server at DISPLAY ':[0-9]+' does not answer \\(no reply within 5 seconds\\)$"
        << u << u;
    QTest::newRow("xcb chosen, a stopped X server")
        << QByteArray("xcb") << u << sx
        << "^the X server at DISPLAY ':[0-9]+' does not answer \\(no reply within 5 seconds\\)$"
        << QByteArray("xcb") << u;
    QTest::newRow("a silent compositor")
        << u << sw << u
        << "^no compositor answers at WAYLAND_DISPLAY 'wayland-silent' \\(no reply within 5 seconds\\), "
           "and DISPLAY is not set$"
        << u << u;
    QTest::newRow("a silent compositor, X live") << u << sw << lx << QString() << QByteArray("xcb") << u;
    QTest::newRow("wayland chosen, a silent compositor")
        << QByteArray("wayland") << sw << lx
        << "^QT_QPA_PLATFORM is wayland, but no compositor answers at WAYLAND_DISPLAY 'wayland-silent' "
           "\\(no reply within 5 seconds\\)$"
        << QByteArray("wayland") << u;
    QTest::newRow("a silent compositor and a stopped X server")
        << u << sw << sx
        << "^no compositor answers at WAYLAND_DISPLAY 'wayland-silent' \\(no reply within 5 seconds\\), and "
           "the X server at DISPLAY ':[0-9]+' does not answer \\(no reply within 5 seconds\\)$"
        << u << u;
    // Outside input in the message is quoted: no control byte reaches the
    // terminal.
    QTest::newRow("DISPLAY holding control bytes")
        << u << u << QByteArray("unix:59999\x1b]0;x\x07")
        << "^the X server at DISPLAY 'unix:59999\\\\x1b]0;x\\\\x07' does not answer$" << u << u;
    QTest::newRow("offscreen chosen, nothing live")
        << QByteArray("offscreen") << dw << dx << QString() << QByteArray("offscreen") << u;
}

void TestDisplayCheck::choice()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, display);
    QFETCH(QString, message);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, session);

    if ((display == LiveX) && m_baLiveX.isEmpty())
        QSKIP("Xvfb is missing or did not start (apt-get install xvfb)");
    if ((display == StoppedX) && m_baStoppedX.isEmpty())
        QSKIP("no second Xvfb could be started and stopped");
    if (display == DeadX && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X59999")))
        QSKIP("an X server runs on display 59999, which the test takes for one that does not answer");
    if (wayland == LiveCompositor && chosen == "wayland") {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QString strPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
        const QString strPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
        if (QDir(strPlugins + QStringLiteral("/platforms"))
                .entryList(QStringList() << QStringLiteral("libqwayland-*.so"))
                .isEmpty())
            QSKIP("Qt's wayland platform plugin is not installed (apt-get install qtwayland5 qt6-wayland)");
    }

    // The sockets are looked for in the test's own runtime folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qunsetenv("WAYLAND_SOCKET");
    qunsetenv("QT_PLUGIN_PATH");
    const auto set = [](const char *pszName, const QByteArray &baValue) {
        if (baValue == Unset)
            qunsetenv(pszName);
        else
            qputenv(pszName, baValue);
    };
    set("QT_QPA_PLATFORM", platform);
    set("XDG_SESSION_TYPE", session);
    set("WAYLAND_DISPLAY", wayland == LiveCompositor ? QByteArray("wayland-live")
                           : wayland == DeadCompositor ? QByteArray("wayland-dead")
                           : wayland == SilentCompositor ? QByteArray("wayland-silent")
                                                         : wayland);
    // "unix:" lets the connection try nothing but the local socket.
    set("DISPLAY", display == LiveX ? m_baLiveX
                   : display == StoppedX ? m_baStoppedX
                   : display == DeadX ? QByteArray("unix:59999")
                                      : display);

    QElapsedTimer timer;
    timer.start();
    const QString strMessage = missingDisplay();
    // A few seconds for each display that does not reply, and generous
    // room for a loaded machine: the point is that the check ends.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    if (message.isEmpty())
        QCOMPARE(strMessage, QString());
    else
        QVERIFY2(QRegularExpression(message).match(strMessage).hasMatch(), qPrintable(strMessage));
    QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : QByteArray(Unset),
             chosen);
}

QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_displaycheck.moc"
