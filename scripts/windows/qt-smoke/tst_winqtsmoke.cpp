// The Qt for Windows under wine: windows, input, painting with fonts and
// the posix thread runtime, with whichever platform plugin the test's
// environment names.
#include "smokewindow.h"

#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <mutex>
#include <thread>
#include <vector>

class tst_WinQtSmoke : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsResourceText();
    void clicksCount();
    void threadsShareAMutex();
};

void tst_WinQtSmoke::initTestCase()
{
    qInfo("Qt %s, platform %s", qVersion(), qPrintable(QGuiApplication::platformName()));
    // The plugin the test's environment asked for (QT_QPA_PLATFORM, which
    // reaches a program under wine only when passed on as WINEQT_*).
    const QString expected = qEnvironmentVariable("ZU_EXPECTED_PLATFORM");
    if (!expected.isEmpty())
        QCOMPARE(QGuiApplication::platformName(), expected);
}

void tst_WinQtSmoke::showsResourceText()
{
    SmokeWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.greeting()->text(), QStringLiteral("Hello from Windows"));
    QVERIFY2(SmokeWindow::inkPixels(window.greeting()) > 0, "the label painted no text: no font found?");
}

void tst_WinQtSmoke::clicksCount()
{
    SmokeWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(&window, &SmokeWindow::countChanged);
    QTest::mouseClick(window.counter(), Qt::LeftButton);
    QTest::mouseClick(window.counter(), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 2);
}

// std::thread needs the posix thread model of the compiler and its runtime
// DLLs; QThread runs on Win32 threads. Both side by side, one counter.
void tst_WinQtSmoke::threadsShareAMutex()
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 10000;
    std::mutex mutex;
    int nTotal = 0;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            std::lock_guard<std::mutex> lock(mutex);
            ++nTotal;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(work);
    std::unique_ptr<QThread> pQThread(QThread::create(work));
    pQThread->start();
    for (auto &thread : threads)
        thread.join();
    QVERIFY(pQThread->wait(60000));
    QCOMPARE(nTotal, (kThreads + 1) * kRounds);
}

QTEST_MAIN(tst_WinQtSmoke)
#include "tst_winqtsmoke.moc"
