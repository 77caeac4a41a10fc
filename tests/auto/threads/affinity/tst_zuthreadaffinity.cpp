// Pinning on the real Linux backend, read back from the system
// (sched_getaffinity and /proc/self/task/TID/status), never from the
// library's own state. The same tests run unconfined and in a child under
// `taskset`; then the processors outside the child's affinity are the
// unavailable ones.

#include "threadprobe.h"

#include "zucpuinfownd.h"
#include "zuprocessorselection.h"
#include "zuthreadaffinity.h"
#include "zuthreadkeeper.h"
#include "zuthreadpoolpinner.h"

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace ThreadProbe;

namespace {

// A std::thread that waits until it is released, and can run functions
// inside itself meanwhile.
class ParkedThread
{
public:
    ParkedThread()
        : m_thread([this]() {
              std::unique_lock<std::mutex> lock(m_mutex);
              m_nTid = currentTid();
              m_condition.notify_all();
              for (;;) {
                  m_condition.wait(lock, [this]() { return m_bRelease || m_function; });
                  if (m_function) {
                      m_function();
                      m_function = nullptr;
                      m_condition.notify_all();
                      continue;
                  }
                  return;
              }
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this]() { return m_nTid != 0; });
    }
    ~ParkedThread() { release(); }

    // Runs the function in the thread and waits for it.
    void run(const std::function<void()> &function)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_function = function;
        m_condition.notify_all();
        m_condition.wait(lock, [this]() { return !m_function; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bRelease = true;
            m_condition.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    long tid() const { return m_nTid; }
    ZuNativeThread handle() { return m_thread.native_handle(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::function<void()> m_function;
    bool m_bRelease = false;
    long m_nTid = 0;
    std::thread m_thread;
};

// Runs the function inside a QThread's event loop and waits for it.
void inThread(QThread *pThread, const std::function<void()> &function)
{
    QObject *pContext = new QObject;
    pContext->moveToThread(pThread);
    QMetaObject::invokeMethod(pContext, function, Qt::BlockingQueuedConnection);
    pContext->deleteLater();
}

// The kernel id of a QThread that runs its event loop.
long tidOf(QThread *pThread)
{
    long nTid = 0;
    inThread(pThread, [&nTid]() { nTid = currentTid(); });
    return nTid;
}

// Resets a thread's affinity to every processor the process may use.
void unpin(long nTid)
{
    const ZuProcessorSet all = processAffinity();
    cpu_set_t *pSet = CPU_ALLOC(all.last() + 1);
    const size_t nSize = CPU_ALLOC_SIZE(all.last() + 1);
    all.toCpuSet(pSet, nSize);
    sched_setaffinity(pid_t(nTid), nSize, pSet);
    CPU_FREE(pSet);
}

// A QThread that runs no event loop until it is released.
class BusyThread : public QThread
{
public:
    QSemaphore release;
    std::atomic<long> nTid{ 0 };

protected:
    void run() override
    {
        nTid = currentTid();
        release.acquire();
    }
};

enum Form { CallingThread, QThreadOutside, QThreadInside, NativeHandle, ProcessThreads };

// Pins a fresh thread of the form to the request; the result and the
// thread's affinity read back right after.
ZuPinResult pinFresh(Form form, const ZuProcessorSet &request, ZuProcessorSet *pReadBack)
{
    ZuPinResult result;
    switch (form) {
    case CallingThread: {
        ParkedThread thread;
        thread.run([&]() {
            result = ZuThreadAffinity::pinCurrentThread(request);
            *pReadBack = affinity(currentTid());
        });
        break;
    }
    case QThreadOutside:
    case QThreadInside: {
        QThread thread;
        thread.start();
        const long nTid = tidOf(&thread);
        if (form == QThreadOutside) {
            result = ZuThreadAffinity::pinThread(&thread, request);
        } else {
            inThread(&thread, [&]() { result = ZuThreadAffinity::pinThread(QThread::currentThread(), request); });
        }
        *pReadBack = affinity(nTid);
        thread.quit();
        thread.wait();
        break;
    }
    case NativeHandle: {
        ParkedThread thread;
        result = ZuThreadAffinity::pinNativeThread(thread.handle(), request);
        *pReadBack = affinity(thread.tid());
        break;
    }
    case ProcessThreads: {
        ParkedThread first, second;
        const ZuProcessorSet mainBefore = affinity(long(getpid()));
        result = ZuThreadAffinity::pinProcessThreads(request);
        const ZuProcessorSet firstAfter = affinity(first.tid());
        // Every thread alike, and the main thread left as it was.
        *pReadBack = firstAfter == affinity(second.tid()) && affinity(long(getpid())) == mainBefore
                         ? firstAfter
                         : ZuProcessorSet();
        // The test's other threads (Qt's own) back as they were.
        ZuThreadAffinity::pinProcessThreads(processAffinity());
        break;
    }
    }
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Form)

class TestZuThreadAffinity : public QObject
{
    Q_OBJECT

private:
    // The processors this run may use, and an id that no machine has.
    ZuProcessorSet m_available;
    ZuProcessorSet m_target;
    int m_nMissing = 100000;

    void addForms()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("calling thread") << CallingThread;
        QTest::newRow("QThread from outside") << QThreadOutside;
        QTest::newRow("QThread from inside") << QThreadInside;
        QTest::newRow("native handle") << NativeHandle;
        QTest::newRow("every thread of the process") << ProcessThreads;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_available = processAffinity();
        QVERIFY(!m_available.isEmpty());
        // Two processors where there are two, so that a pin is not "all".
        m_target.insert(m_available.first());
        m_target.insert(m_available.last());
        if (m_target == m_available && m_available.count() > 1)
            m_target.remove(m_available.last());
        qInfo("available %s, target %s", qPrintable(m_available.toListText()), qPrintable(m_target.toListText()));
    }

    void pinsEachForm_data() { addForms(); }
    void pinsEachForm()
    {
        QFETCH(Form, form);
        ZuProcessorSet readBack;
        const ZuPinResult result = pinFresh(form, m_target, &readBack);
        QVERIFY2(result.isComplete(), qPrintable(result.errorString()));
        QCOMPARE(result.applied(), m_target);
        QCOMPARE(readBack, m_target);
    }

    // Unavailable processors of a request are left out and named; the rest
    // is applied.
    void reportsWhatWasLeftOut_data() { addForms(); }
    void reportsWhatWasLeftOut()
    {
        QFETCH(Form, form);
        ZuProcessorSet request = m_target;
        request.insert(m_nMissing);
        ZuProcessorSet readBack;
        const ZuPinResult result = pinFresh(form, request, &readBack);
        QVERIFY(result.isPinned());
        QVERIFY(!result.isComplete());
        QCOMPARE(result.unavailable(), ZuProcessorSet::range(m_nMissing, m_nMissing));
        QCOMPARE(result.applied(), m_target);
        QCOMPARE(readBack, m_target);
        QVERIFY(!result.errorString().isEmpty());
    }

    // Requests that cannot be applied leave the thread as it was.
    void refusesBadInput_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("error");
        const QString strMissing = QString::number(m_nMissing);
        QTest::newRow("empty set, calling thread") << CallingThread << QString() << int(ZuPinResult::EmptySet);
        QTest::newRow("empty set, handle") << NativeHandle << QString() << int(ZuPinResult::EmptySet);
        QTest::newRow("empty set, process") << ProcessThreads << QString() << int(ZuPinResult::EmptySet);
        QTest::newRow("only unavailable ids, calling thread")
            << CallingThread << strMissing << int(ZuPinResult::NoAvailableProcessor);
        QTest::newRow("only unavailable ids, QThread")
            << QThreadOutside << strMissing << int(ZuPinResult::NoAvailableProcessor);
        QTest::newRow("only unavailable ids, handle")
            << NativeHandle << QString::fromLatin1("%1-%2").arg(m_nMissing).arg(m_nMissing + 70)
            << int(ZuPinResult::NoAvailableProcessor);
    }
    void refusesBadInput()
    {
        QFETCH(Form, form);
        QFETCH(QString, request);
        QFETCH(int, error);
        const ZuProcessorSet requested = ZuProcessorSet::fromListText(request);
        ZuProcessorSet readBack;
        const ZuPinResult result = pinFresh(form, requested, &readBack);
        QCOMPARE(int(result.error()), error);
        QVERIFY(!result.isPinned());
        QVERIFY(result.applied().isEmpty());
        QVERIFY(!result.errorString().isEmpty());
        QCOMPARE(readBack, m_available);
    }

    void refusesThreadsThatDoNotRun()
    {
        // A std::thread that has ended but is not joined yet.
        std::atomic<long> nTid{ 0 };
        std::thread ended([&nTid]() { nTid = currentTid(); });
        QTRY_VERIFY(nTid != 0 && !taskExists(nTid));
        ZuPinResult result = ZuThreadAffinity::pinNativeThread(ended.native_handle(), m_target);
        QCOMPARE(result.error(), ZuPinResult::ThreadFinished);
        ZuThreadKeeper keeper;
        keeper.setProcessors(m_target);
        QCOMPARE(keeper.addNativeThread(ended.native_handle()).error(), ZuPinResult::ThreadFinished);
        QCOMPARE(keeper.threadCount(), 0);
        ended.join();

        QThread notStarted;
        QCOMPARE(ZuThreadAffinity::pinThread(&notStarted, m_target).error(), ZuPinResult::ThreadFinished);

        BusyThread busy;
        busy.start();
        QTRY_VERIFY(busy.nTid != 0);
        result = ZuThreadAffinity::pinThread(&busy, m_target, 0, 50);
        QCOMPARE(result.error(), ZuPinResult::ThreadUnreachable);
        QCOMPARE(affinity(busy.nTid), m_available);
        busy.release.release();
        busy.wait();
    }

    // A keeper re-pins every registered form at once when its set changes.
    void keeperFollowsChanges()
    {
        if (m_available.count() < 2)
            QSKIP("needs two processors to change between");
        const ZuProcessorSet first = ZuProcessorSet::range(m_available.first(), m_available.first());
        const ZuProcessorSet second = ZuProcessorSet::range(m_available.last(), m_available.last());
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(first);

        ParkedThread inside, native;
        inside.run([&keeper]() { QVERIFY(keeper.addCurrentThread().isComplete()); });
        QVERIFY(keeper.addNativeThread(native.handle()).isComplete());
        QThread beforeStart, running;
        QVERIFY(keeper.addThread(&beforeStart));
        beforeStart.start();
        running.start();
        QVERIFY(keeper.addThread(&running));
        QVERIFY(!keeper.addThread(&running));
        const long nBeforeStart = tidOf(&beforeStart);
        const long nRunning = tidOf(&running);
        const QList<long> lstTids{ inside.tid(), native.tid(), nBeforeStart, nRunning };
        for (long nTid : lstTids)
            QTRY_COMPARE(affinity(nTid), first);
        QCOMPARE(keeper.threadCount(), 4);

        keeper.setProcessors(second);
        for (long nTid : lstTids)
            QCOMPARE(affinity(nTid), second);

        // A QThread that finishes is dropped at once; a std::thread at the
        // next check; an unregistered one keeps its affinity.
        running.quit();
        running.wait();
        QCOMPARE(keeper.threadCount(), 3);
        QVERIFY(keeper.removeNativeThread(native.handle()));
        inside.release();
        QCOMPARE(keeper.checkThreads(), 0);
        // The kernel can still list a joined thread for a moment, while it
        // finishes its exit: the first check after that drops it.
        QTRY_COMPARE((keeper.checkThreads(), keeper.threadCount()), 1);
        keeper.setProcessors(first);
        QCOMPARE(affinity(native.tid()), second);
        QCOMPARE(affinity(nBeforeStart), first);
        beforeStart.quit();
        beforeStart.wait();
        QCOMPARE(keeper.threadCount(), 0);
    }

    // A thread moved from outside (as `taskset -a -p` does) onto processors
    // it was not given is put back at the next check, and only then.
    void keeperPutsBackDriftedThreads()
    {
        if (m_available.count() < 2)
            QSKIP("needs two processors: one to pin to, one to drift to");
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(m_target);
        ParkedThread drifting, staying;
        QVERIFY(keeper.addNativeThread(drifting.handle()).isPinned());
        QVERIFY(keeper.addNativeThread(staying.handle()).isPinned());
        QCOMPARE(keeper.checkThreads(), 0);
        unpin(drifting.tid());
        QCOMPARE(affinity(drifting.tid()), m_available);
        QCOMPARE(keeper.checkThreads(), 1);
        QCOMPARE(affinity(drifting.tid()), m_target);
        QCOMPARE(affinity(staying.tid()), m_target);
        QCOMPARE(keeper.checkThreads(), 0);
#ifdef ZU_TEST_UNDER_QEMU_USER
        QSKIP("under qemu-user: the move from outside starts taskset with QProcess, which qemu-user's refused clone(CLONE_PIDFD) breaks (the check of a thread unpinned from inside passed)");
#endif

        // `taskset -a -p` from outside moves every thread of the process,
        // the main thread too, onto all processors: availability stays as it
        // was, so only the check brings the thread back.
        const QString strTaskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
        if (!strTaskset.isEmpty()) {
            // taskset -a walks /proc/<pid>/task and fails ("No such
            // process") on a thread that ended before its turn: a thread
            // of an earlier case that is still being reaped. Such a run is
            // tried again; any other failure stays one.
            int nExit = -1;
            QByteArray baError;
            for (int nTry = 0; nTry < 5 && nExit != 0; ++nTry) {
                QProcess taskset;
                taskset.start(strTaskset, { QStringLiteral("-a"), QStringLiteral("-p"), QStringLiteral("-c"),
                                            m_available.toListText(), QString::number(getpid()) });
                QVERIFY(taskset.waitForFinished(30000));
                nExit = taskset.exitStatus() == QProcess::NormalExit ? taskset.exitCode() : -1;
                baError = taskset.readAllStandardError();
                if (nExit != 0 && !baError.contains("No such process"))
                    break;
            }
            QVERIFY2(nExit == 0, baError.constData());
            QCOMPARE(affinity(drifting.tid()), m_available);
            QCOMPARE(keeper.checkThreads(), 2);
            QCOMPARE(affinity(drifting.tid()), m_target);
            QCOMPARE(affinity(staying.tid()), m_target);
        }

        // The keeper's own timer does the same.
        unpin(staying.tid());
        keeper.setCheckInterval(20);
        QTRY_COMPARE(affinity(staying.tid()), m_target);
    }

    // After each change of the set every runnable runs on the set, through
    // the pinner's own start() and through QtConcurrent.
    void poolRunsOnTheSet()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        ZuThreadPoolPinner pinner(&pool);
        QList<ZuProcessorSet> lstSets{ ZuProcessorSet::range(m_available.first(), m_available.first()),
                                       ZuProcessorSet::range(m_available.last(), m_available.last()), m_target };
        for (const ZuProcessorSet &set : lstSets) {
            pinner.setProcessors(set);
            QMutex mutex;
            ZuProcessorSet seen;
            ZuProcessorSet affinities;
            const ZuProcessorSet mainBefore = affinity(long(getpid()));
            const auto work = [&]() {
                // Work the main thread runs itself while it waits stays unpinned.
                if (currentTid() == long(getpid()))
                    return;
                const int nCpu = sched_getcpu();
                const ZuProcessorSet own = affinity(currentTid());
                QMutexLocker locker(&mutex);
                seen.insert(nCpu);
                affinities = affinities.united(own);
            };
            for (int i = 0; i < 200; ++i)
                pinner.start(work);
            QList<QFuture<void>> lstFutures;
            for (int i = 0; i < 50; ++i)
                lstFutures.append(QtConcurrent::run(&pool, pinner.wrap(work)));
            const QFuture<int> value = QtConcurrent::run(&pool, pinner.wrap([](int n) { return n * 2; }), 21);
            for (QFuture<void> &future : lstFutures)
                future.waitForFinished();
            QCOMPARE(value.result(), 42);
            QVERIFY(pool.waitForDone(30000));
            QVERIFY2(seen.subtracted(set).isEmpty(),
                     qPrintable(QStringLiteral("ran on %1, set %2").arg(seen.toListText(), set.toListText())));
            QCOMPARE(affinities, set);
            QCOMPARE(affinity(long(getpid())), mainBefore);
        }
        QCOMPARE(pinner.failedPins(), 0);
    }

    // The keeper following a panel re-pins in the refresh in which a
    // processor goes offline and comes back. Real hotplug needs root; the
    // processor comes back on every way out.
    void hotplugLastProcessor()
    {
        if (qEnvironmentVariableIsEmpty("ZU_THREADS_HOTPLUG"))
            QSKIP("runs only as its own serial test (ZU_THREADS_HOTPLUG=1)");
        const int nLast = m_available.last();
        const QString strFile = QStringLiteral("/sys/devices/system/cpu/cpu%1/online").arg(nLast);
        if (geteuid() != 0 || nLast == 0 || !QFileInfo(strFile).isWritable())
            QSKIP(qPrintable(QStringLiteral("needs root and a writable %1").arg(strFile)));
        struct Online
        {
            QString strFile;
            static bool write(const QString &strPath, const char *pszValue)
            {
                QFile file(strPath);
                return file.open(QIODevice::WriteOnly) && file.write(pszValue) == 1;
            }
            ~Online() { write(strFile, "1"); }
        } guard{ strFile };

        ZuCpuInfoWnd panel;
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.follow(panel.processorSelection());
        QCOMPARE(keeper.processors(), m_available);
        std::atomic<bool> bStop{ false };
        std::atomic<bool> bOffline{ false };
        std::atomic<int> nOnLast{ 0 };
        std::vector<std::thread> vecThreads;
        // Stops and joins the threads on every way out, a failed check too.
        struct Joiner
        {
            std::atomic<bool> &bStop;
            std::vector<std::thread> &vecThreads;
            ~Joiner()
            {
                bStop = true;
                for (std::thread &thread : vecThreads) {
                    if (thread.joinable())
                        thread.join();
                }
            }
        } joiner{ bStop, vecThreads };
        std::vector<std::atomic<long>> vecTids(3);
        for (std::size_t i = 0; i < vecTids.size(); ++i) {
            vecTids[i] = 0;
            vecThreads.emplace_back([&, i]() {
                keeper.addCurrentThread();
                vecTids[i] = currentTid();
                while (!bStop) {
                    if (bOffline && sched_getcpu() == nLast)
                        ++nOnLast;
                }
            });
        }
        for (auto &nTid : vecTids)
            QTRY_VERIFY(nTid != 0);

        QVERIFY(Online::write(strFile, "0"));
        bOffline = true;
        panel.showCpuUsage();
        QVERIFY(!panel.processorSelection()->availableProcessors().contains(nLast));
        for (auto &nTid : vecTids)
            QVERIFY(!affinity(nTid).contains(nLast));
        QTest::qWait(200);
        bOffline = false;
        QVERIFY(Online::write(strFile, "1"));
        // The kernel lists the processor as usable again a moment after it
        // is back: each refresh reads availability anew.
        for (auto &nTid : vecTids)
            QTRY_COMPARE((panel.showCpuUsage(), affinity(nTid)), m_available);
        bStop = true;
        for (std::thread &thread : vecThreads)
            thread.join();
        QCOMPARE(nOnLast.load(), 0);
    }
};

QTEST_MAIN(TestZuThreadAffinity)
#include "tst_zuthreadaffinity.moc"
