// Objects of the threads layer and those it works with destroyed at
// random points while threads start, register, pin and end: nothing may
// crash, hang or touch freed memory (the sanitizer builds run this too).
// The points come from a generator with a fixed seed per case, so that a
// failure shows again; the iterations are counted, not timed.

#include "fakeplatform.h"
#include "zucpuinfownd.h"
#include "zuprocessorselection.h"
#include "zuthreadkeeper.h"
#include "zuthreadpoolpinner.h"

#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRunnable>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const int Iterations = 120;

// Waits up to some tens of microseconds, so that
// the next step lands somewhere in what another thread is doing.
void spin(QRandomGenerator &random)
{
    // Mostly short: the narrowest windows are right after the call before.
    const int nSteps = int(random.bounded(random.bounded(4) == 0 ? 4000 : 200));
    for (volatile int i = 0; i < nSteps; i = i + 1) {
    }
    if (random.bounded(4) == 0)
        QThread::yieldCurrentThread();
}

// A set the keeper can give, or one of processors that do not exist, so
// that the thread that registers reports a failure (pinFailed is emitted
// from that thread) while the keeper may be going.
ZuProcessorSet someSet(QRandomGenerator &random)
{
    return random.bounded(2) == 0 ? ZuProcessorSet::fromListText(QStringLiteral("0-1"))
                                  : ZuProcessorSet::fromListText(QStringLiteral("100000"));
}

class CountingRunnable : public QRunnable
{
public:
    explicit CountingRunnable(std::atomic<int> *pCount) : m_pCount(pCount) {}
    ~CountingRunnable() override { ++*m_pCount; }
    void run() override {}

private:
    std::atomic<int> *m_pCount;
};

} // namespace

class TestZuThreadLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FakePlatform::reset();
    }

    // A keeper destroyed while a QThread it was given starts, reaches its
    // loop or ends: the keeper's functions that run in that thread find it
    // gone. The thread itself ends as it would have.
    void keeperDestroyedAroundAThread_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("given before start, destroyed as it starts") << "start";
        QTest::newRow("given while running, destroyed as its loop is reached") << "loop";
        QTest::newRow("destroyed as the thread finishes") << "finish";
        QTest::newRow("destroyed as the thread starts again") << "restart";
    }
    void keeperDestroyedAroundAThread()
    {
        QFETCH(QString, when);
        QRandomGenerator random(quint32(qHash(when)));
        for (int i = 0; i < 3 * Iterations; ++i) {
            QThread thread;
            ZuThreadKeeper *pKeeper = new ZuThreadKeeper;
            pKeeper->setCheckInterval(0);
            pKeeper->setProcessors(someSet(random));
            // Failures come from the thread, queued to this one.
            connect(pKeeper, &ZuThreadKeeper::pinFailed, this, [](const ZuPinResult &) {});
            if (when == QLatin1String("loop")) {
                thread.start();
                QVERIFY(pKeeper->addThread(&thread));
            } else if (when == QLatin1String("restart")) {
                QVERIFY(pKeeper->addThread(&thread));
                thread.start();
                thread.quit();
                QVERIFY(thread.wait(60000));
                thread.start();
            } else {
                QVERIFY(pKeeper->addThread(&thread));
                thread.start();
            }
            if (when == QLatin1String("finish"))
                thread.quit();
            spin(random);
            delete pKeeper;
            thread.quit();
            QVERIFY(thread.wait(60000));
            // What the thread queued for the keeper arrives nowhere.
            QCoreApplication::processEvents();
        }
    }

    // A QThread destroyed while the keeper keeps it and other threads
    // register and leave; the keeper works on after.
    void threadDestroyedWhileKept()
    {
        QRandomGenerator random(7);
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(ZuProcessorSet::fromListText(QStringLiteral("0-1")));
        std::atomic<bool> bStop(false);
        std::thread other([&]() {
            while (!bStop.load()) {
                keeper.addCurrentThread();
                keeper.removeCurrentThread();
            }
        });
        for (int i = 0; i < Iterations; ++i) {
            QThread *pThread = new QThread;
            QVERIFY(keeper.addThread(pThread));
            pThread->start();
            spin(random);
            if (random.bounded(2) == 0)
                keeper.setProcessors(someSet(random));
            else
                keeper.checkThreads();
            pThread->quit();
            QVERIFY(pThread->wait(60000));
            if (random.bounded(2) == 0)
                keeper.removeThread(pThread);
            delete pThread;
            QCoreApplication::processEvents();
        }
        bStop.store(true);
        other.join();
        keeper.checkThreads();
        QCOMPARE(keeper.threadCount(), 0);
    }

    // A pinner destroyed while its work runs, its pool destroyed before or
    // after it; a pinner whose pool is gone starts nothing and takes no
    // runnable it cannot run.
    void pinnerAndPool_data()
    {
        QTest::addColumn<bool>("poolFirst");
        QTest::newRow("pinner destroyed while its work runs, then the pool") << false;
        QTest::newRow("pool destroyed first, the pinner used after") << true;
    }
    void pinnerAndPool()
    {
        QFETCH(bool, poolFirst);
        QRandomGenerator random(poolFirst ? 11 : 13);
        std::atomic<int> nRan(0);
        std::atomic<int> nDeleted(0);
        int nStarted = 0;
        int nGiven = 0;
        for (int i = 0; i < Iterations; ++i) {
            QThreadPool *pPool = new QThreadPool;
            pPool->setMaxThreadCount(3);
            ZuThreadPoolPinner *pPinner = new ZuThreadPoolPinner(pPool);
            pPinner->setProcessors(someSet(random));
            const int nWork = 1 + int(random.bounded(6));
            for (int j = 0; j < nWork; ++j) {
                pPinner->start([&nRan]() { ++nRan; });
                pPinner->start(new CountingRunnable(&nDeleted));
            }
            nStarted += nWork;
            nGiven += nWork;
            spin(random);
            pPinner->setProcessors(someSet(random));
            if (poolFirst) {
                delete pPool;
                QVERIFY(!pPinner->pool());
                const int nBefore = nRan.load();
                pPinner->start([&nRan]() { ++nRan; });
                pPinner->start(new CountingRunnable(&nDeleted));
                CountingRunnable kept(&nDeleted);
                kept.setAutoDelete(false);
                QVERIFY(!pPinner->tryStart(&kept));
                QCOMPARE(nRan.load(), nBefore);
                nGiven += 2;
                delete pPinner;
            } else {
                delete pPinner;
                spin(random);
                delete pPool;
            }
        }
        // What was started before the pool went has run (a pool waits for
        // its work); every runnable is deleted once: those given away by the
        // pool or the pinner, the one the test kept by the test.
        QCOMPARE(nRan.load(), nStarted);
        QCOMPARE(nDeleted.load(), nGiven);
    }

    // A panel destroyed while a keeper and a pinner follow it and threads
    // register; or the keeper and pinner destroyed while the panel signals.
    void followedPanel_data()
    {
        QTest::addColumn<bool>("panelFirst");
        QTest::newRow("panel destroyed first") << true;
        QTest::newRow("keeper and pinner destroyed first") << false;
    }
    void followedPanel()
    {
        QFETCH(bool, panelFirst);
        QRandomGenerator random(panelFirst ? 17 : 19);
        for (int i = 0; i < Iterations / 4; ++i) {
            ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
            ZuThreadKeeper *pKeeper = new ZuThreadKeeper;
            pKeeper->setCheckInterval(0);
            QThreadPool pool;
            ZuThreadPoolPinner *pPinner = new ZuThreadPoolPinner(&pool);
            pKeeper->follow(pPanel->processorSelection());
            pPinner->follow(pPanel->processorSelection());
            QThread thread;
            pKeeper->addThread(&thread);
            thread.start();
            std::thread worker([pKeeper]() { pKeeper->addCurrentThread(); });
            pPinner->start([]() {});
            pPanel->onCpuEnableStatusChanged(0, int(random.bounded(4)));
            spin(random);
            if (panelFirst) {
                delete pPanel;
                pKeeper->setProcessors(someSet(random));
                pKeeper->checkThreads();
                worker.join();
                delete pKeeper;
                delete pPinner;
            } else {
                worker.join();
                delete pKeeper;
                delete pPinner;
                pPanel->onCpuEnableStatusChanged(1, int(random.bounded(4)));
                delete pPanel;
            }
            thread.quit();
            QVERIFY(thread.wait(60000));
            pool.waitForDone();
            QCoreApplication::processEvents();
        }
    }
};

QTEST_MAIN(TestZuThreadLifetime)
#include "tst_zuthreadlifetime.moc"
