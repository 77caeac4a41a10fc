// The pool pinner's pinFailed(): which pins it reports, in which thread,
// how often, and that a pinner that is gone reports nothing, on the fake
// backend's own table of threads.

#include "fakeplatform.h"
#include "zuthreadaffinity.h"
#include "zuthreadpoolpinner.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// What the pinner reported, collected from the workers that emit it.
struct Reports
{
    std::mutex mutex;
    std::vector<ZuPinResult> vecResults;
    std::vector<QThread *> vecThreads;

    void add(const ZuPinResult &result)
    {
        std::lock_guard<std::mutex> locker(mutex);
        vecResults.push_back(result);
        vecThreads.push_back(QThread::currentThread());
    }
    int count()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return int(vecResults.size());
    }
};

// Runs one function on the pinner's pool, pinned, and waits until it ran.
// Returns the worker it ran in.
QThread *runPinned(ZuThreadPoolPinner &pinner)
{
    QSemaphore done;
    QThread *pWorker = nullptr;
    pinner.start([&]() {
        pWorker = QThread::currentThread();
        done.release();
    });
    done.acquire();
    return pWorker;
}

} // namespace

class TestZuPoolPinnerFake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FakePlatform::reset();
        FakePlatform::setProcessorCount(4);
        FakePlatform::setProcessorIds({ 0, 1, 2, 3 });
    }

    // A pin that fails is reported once, in the worker, with its reason;
    // one that succeeds is not. The work runs either way.
    void reportsFailedPins_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("nextRequest");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("error");
        QTest::newRow("the system refuses") << "0-1" << "0" << true << int(ZuPinResult::SystemRefused);
        QTest::newRow("no processor of the set is available")
            << "40-41" << "41" << false << int(ZuPinResult::NoAvailableProcessor);
        QTest::newRow("pinned") << "1-2" << "3" << false << int(ZuPinResult::NoError);
    }
    void reportsFailedPins()
    {
        QFETCH(QString, request);
        QFETCH(QString, nextRequest);
        QFETCH(bool, refused);
        QFETCH(int, error);
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        ZuThreadPoolPinner pinner(&pool);
        Reports reports;
        connect(&pinner, &ZuThreadPoolPinner::pinFailed, &pinner,
                [&reports](const ZuPinResult &result) { reports.add(result); }, Qt::DirectConnection);
        FakePlatform::setAffinityRefused(refused);
        pinner.setProcessors(ZuProcessorSet::fromListText(request));

        QThread *const pWorker = runPinned(pinner);
        QVERIFY(pWorker);
        QVERIFY(pWorker != QThread::currentThread());
        const bool bFails = error != int(ZuPinResult::NoError);
        QCOMPARE(reports.count(), bFails ? 1 : 0);
        QCOMPARE(pinner.failedPins(), bFails ? 1 : 0);
        if (bFails) {
            QCOMPARE(int(reports.vecResults.front().error()), error);
            QCOMPARE(reports.vecResults.front().requested(), ZuProcessorSet::fromListText(request));
            QVERIFY(!reports.vecResults.front().errorString().isEmpty());
            // Emitted by the worker itself, before its work ran.
            QCOMPARE(reports.vecThreads.front(), pWorker);
        }

        // The same worker with the same set does not try again, so it
        // reports nothing more.
        QCOMPARE(runPinned(pinner), pWorker);
        QCOMPARE(reports.count(), bFails ? 1 : 0);
        // A new set is tried, and reported when it fails again.
        pinner.setProcessors(ZuProcessorSet::fromListText(nextRequest));
        runPinned(pinner);
        const int nExpected = bFails ? 2 : 0;
        QCOMPARE(reports.count(), nExpected);
        QCOMPARE(pinner.failedPins(), nExpected);
        pool.waitForDone();
    }

    // Queued to a receiver in the main thread, the report arrives there
    // with its result intact (the type is registered by the pinner).
    void queuedReport()
    {
        QThreadPool pool;
        ZuThreadPoolPinner pinner(&pool);
        QSignalSpy spy(&pinner, &ZuThreadPoolPinner::pinFailed);
        QObject receiver;
        std::vector<int> vecErrors;
        std::vector<QThread *> vecThreads;
        connect(&pinner, &ZuThreadPoolPinner::pinFailed, &receiver,
                [&](const ZuPinResult &result) {
                    vecErrors.push_back(int(result.error()));
                    vecThreads.push_back(QThread::currentThread());
                },
                Qt::QueuedConnection);
        FakePlatform::setAffinityRefused(true);
        pinner.setProcessors(ZuProcessorSet::fromListText(QStringLiteral("2")));
        runPinned(pinner);
        QTRY_COMPARE(int(vecErrors.size()), 1);
        QCOMPARE(vecErrors.front(), int(ZuPinResult::SystemRefused));
        QCOMPARE(vecThreads.front(), QThread::currentThread());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(int(qvariant_cast<ZuPinResult>(spy.at(0).at(0)).error()), int(ZuPinResult::SystemRefused));
        pool.waitForDone();
    }

    // The pinner is destroyed while a worker is inside a slot connected
    // directly to pinFailed(): the destructor returns only once the report
    // has ended, so the slot never runs on a destroyed pinner.
    void destructorWaitsForAReport()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore entered;
        std::atomic<bool> bSlotDone(false);
        ZuThreadPoolPinner *pPinner = new ZuThreadPoolPinner(&pool);
        connect(pPinner, &ZuThreadPoolPinner::pinFailed, pPinner,
                [&]() {
                    entered.release();
                    // Long enough that a destructor that did not wait
                    // would have returned first.
                    QThread::msleep(200);
                    bSlotDone = true;
                },
                Qt::DirectConnection);
        FakePlatform::setAffinityRefused(true);
        pPinner->setProcessors(ZuProcessorSet::fromListText(QStringLiteral("1")));
        pPinner->start([]() {});
        QVERIFY(entered.tryAcquire(1, 60000));
        delete pPinner;
        QVERIFY(bSlotDone.load());
        pool.waitForDone();
    }

    // Work that the pinner started runs after the pinner is gone: its
    // failed pin reaches no pinner (the pinner's state outlives it, its
    // signal does not).
    void noReportAfterThePinnerIsGone()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore release;
        QSemaphore ran;
        // Holds the only worker until the pinner is gone.
        pool.start(QRunnable::create([&]() { release.acquire(); }));
        std::atomic<int> nReports(0);
        {
            ZuThreadPoolPinner pinner(&pool);
            connect(&pinner, &ZuThreadPoolPinner::pinFailed, &pinner, [&]() { ++nReports; },
                    Qt::DirectConnection);
            FakePlatform::setAffinityRefused(true);
            pinner.setProcessors(ZuProcessorSet::fromListText(QStringLiteral("0-3")));
            pinner.start([&]() { ran.release(); });
        }
        release.release();
        QVERIFY(ran.tryAcquire(1, 60000));
        pool.waitForDone();
        QCOMPARE(nReports.load(), 0);
        // The pin was tried, and refused.
        QVERIFY(FakePlatform::setAffinityCalls() >= 1);
    }
};

QTEST_GUILESS_MAIN(TestZuPoolPinnerFake)
#include "tst_zupoolpinnerfake.moc"
