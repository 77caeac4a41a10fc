#include "displaycheck.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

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
} // namespace

class TestDisplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void choice_data();
    void choice();

private:
    // Starts Xvfb and sets m_baLiveX once it answers; leaves it empty otherwise.
    void startXServer();
    void stopXServer();

    QTemporaryDir m_runtime;
    // Takes connections on the socket WAYLAND_DISPLAY names, which is all
    // that a compositor's answer is to the check.
    int m_nCompositor = -1;
    QProcess m_xServer;
    QByteArray m_baLiveX;
};

void TestDisplayCheck::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    m_nCompositor = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(m_nCompositor >= 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray baPath = QFile::encodeName(m_runtime.filePath(QStringLiteral("wayland-live")));
    QVERIFY(size_t(baPath.size()) < sizeof(address.sun_path));
    qstrcpy(address.sun_path, baPath.constData());
    QVERIFY(bind(m_nCompositor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0);
    QVERIFY(listen(m_nCompositor, 16) == 0);
    // An X server of the test's own, on a display number it picks itself,
    // taken only once a client of its own gets an answer; one that exits
    // first is started again, a few times. -noreset: without it Xvfb
    // starts over whenever its last client leaves, as each row's check
    // does, and refuses the next row's connection while it does.
    for (int nTry = 0; nTry < 3 && m_baLiveX.isEmpty(); ++nTry)
        startXServer();
}

void TestDisplayCheck::startXServer()
{
    stopXServer();
    m_xServer.setProgram(QStringLiteral("Xvfb"));
    m_xServer.setArguments(QStringList() << QStringLiteral("-displayfd") << QStringLiteral("1")
                                         << QStringLiteral("-nolisten") << QStringLiteral("tcp")
                                         << QStringLiteral("-noreset"));
    m_xServer.setProcessChannelMode(QProcess::SeparateChannels);
    m_xServer.start();
    if (!m_xServer.waitForStarted(10000))
        return;
    QTRY_VERIFY_WITH_TIMEOUT(m_xServer.canReadLine() || m_xServer.state() != QProcess::Running, 30000);
    const QByteArray baNumber = m_xServer.readLine().trimmed();
    if (baNumber.isEmpty())
        return;
    // xdpyinfo (x11-utils) says when it answers: a client of its own, so
    // that the check under test is not its own judge.
    const QByteArray baDisplay = ":" + baNumber;
    QElapsedTimer timer;
    timer.start();
    while (m_xServer.state() == QProcess::Running && timer.elapsed() < 10000) {
        QProcess client;
        client.start(QStringLiteral("xdpyinfo"), QStringList() << QStringLiteral("-display") << QString::fromLatin1(baDisplay));
        if (!client.waitForStarted(5000)) {
            // No xdpyinfo: the server is taken as it is.
            m_baLiveX = baDisplay;
            return;
        }
        client.waitForFinished(10000);
        if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0) {
            m_baLiveX = baDisplay;
            return;
        }
        QTest::qWait(50);
    }
    qWarning("Xvfb on %s exited or did not answer; starting another", baDisplay.constData());
}

void TestDisplayCheck::stopXServer()
{
    if (m_xServer.state() != QProcess::NotRunning) {
        m_xServer.terminate();
        if (!m_xServer.waitForFinished(5000))
            m_xServer.kill();
        m_xServer.waitForFinished(5000);
    }
}

void TestDisplayCheck::cleanupTestCase()
{
    if (m_nCompositor >= 0)
        close(m_nCompositor);
    stopXServer();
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
                                                       : wayland);
    // "unix:" lets the connection try nothing but the local socket.
    set("DISPLAY", display == LiveX ? m_baLiveX : display == DeadX ? QByteArray("unix:59999") : display);

    const QString strMessage = missingDisplay();
    if (message.isEmpty())
        QCOMPARE(strMessage, QString());
    else
        QVERIFY2(QRegularExpression(message).match(strMessage).hasMatch(), qPrintable(strMessage));
    QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : QByteArray(Unset),
             chosen);
}

QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_displaycheck.moc"
