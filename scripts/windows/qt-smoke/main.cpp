// zusmoke: a Windows GUI program (WinMain, the Qt DLLs and a platform
// plugin) that shows its window, checks that it painted its text, and
// exits 0 when it did; it reports what it found on stderr.
#include "smokewindow.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    SmokeWindow window;
    window.show();

    // A first window under wine may be exposed late: check once it is, and
    // give up after a generous deadline rather than a fixed wait.
    int nStatus = 1;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &app, [&] {
        std::fprintf(stderr, "zusmoke: the window was not exposed within 60 s\n");
        app.exit(1);
    });
    deadline.start(60000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll.stop();
        deadline.stop();
        window.counter()->click();
        const int nInk = SmokeWindow::inkPixels(window.greeting());
        const QSize screen = QGuiApplication::primaryScreen()->size();
        std::fprintf(stderr, "zusmoke: Qt %s, platform %s, screen %dx%d, text \"%s\" (%d ink pixels), count %d\n",
                     qVersion(), qPrintable(QGuiApplication::platformName()), screen.width(),
                     screen.height(), qPrintable(window.greeting()->text()), nInk, window.count());
        const QString expected = qEnvironmentVariable("ZU_EXPECTED_PLATFORM");
        const bool bOk = window.greeting()->text() == QLatin1String("Hello from Windows") && nInk > 0
            && window.count() == 1 && (expected.isEmpty() || QGuiApplication::platformName() == expected);
        nStatus = bOk ? 0 : 1;
        app.exit(nStatus);
    });
    poll.start(20);
    app.exec();
    return nStatus;
}
