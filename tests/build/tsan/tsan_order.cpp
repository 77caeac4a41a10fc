// One way of handing data from one thread to another, chosen by the
// argument, under ThreadSanitizer: through Qt's queued calls, mutexes,
// semaphores and thread pool, which the sanitizer sees only as
// support/sanitizers/tsanqt.cpp tells it; and two real races, which it must
// still report. Prints "handed over <value>" at the end.

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QRunnable>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Written and read by both threads; only the order the case makes keeps
// them apart.
int g_nShared = 0;

class AddOne : public QRunnable
{
public:
    void run() override { g_nShared += 1; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *pszCase = argc > 1 ? argv[1] : "";
    QThread thread;
    thread.start();
    QObject context;
    context.moveToThread(&thread);
    const int nRounds = 1000;

    if (!std::strcmp(pszCase, "blocking")) {
        for (int i = 0; i < nRounds; ++i) {
            g_nShared += 1;
            QMetaObject::invokeMethod(&context, [] { g_nShared += 1; }, Qt::BlockingQueuedConnection);
        }
    } else if (!std::strcmp(pszCase, "queued")) {
        // The call reads what was written before it was queued; the
        // semaphore hands its write back.
        QSemaphore done;
        for (int i = 0; i < nRounds; ++i) {
            g_nShared += 1;
            QMetaObject::invokeMethod(&context, [&done] { g_nShared += 1; done.release(); }, Qt::QueuedConnection);
            done.acquire();
        }
    } else if (!std::strcmp(pszCase, "mutex")) {
        QMutex mutex;
        std::thread other([&mutex] {
            for (int i = 0; i < 100 * nRounds; ++i) {
                QMutexLocker locker(&mutex);
                ++g_nShared;
            }
        });
        for (int i = 0; i < 100 * nRounds; ++i) {
            QMutexLocker locker(&mutex);
            ++g_nShared;
        }
        other.join();
    } else if (!std::strcmp(pszCase, "semaphore")) {
        QSemaphore toOther;
        QSemaphore back;
        std::thread other([&] {
            for (int i = 0; i < nRounds; ++i) {
                toOther.acquire();
                g_nShared += 1;
                back.release();
            }
        });
        for (int i = 0; i < nRounds; ++i) {
            g_nShared += 1;
            toOther.release();
            back.acquire();
        }
        other.join();
    } else if (!std::strcmp(pszCase, "pool")) {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        for (int i = 0; i < nRounds; ++i) {
            g_nShared += 1;
            pool.start(new AddOne);
            pool.waitForDone();
        }
    } else if (!std::strcmp(pszCase, "race-unawaited")) {
        // A queued call that nobody waits for.
        QMetaObject::invokeMethod(&context, [] { g_nShared += 1; }, Qt::QueuedConnection);
        QThread::msleep(100);
        g_nShared += 1;
    } else if (!std::strcmp(pszCase, "race-unlocked")) {
        // One side takes the mutex, the other does not.
        QMutex mutex;
        std::thread other([&mutex] {
            for (int i = 0; i < 100 * nRounds; ++i) {
                QMutexLocker locker(&mutex);
                ++g_nShared;
            }
        });
        for (int i = 0; i < 100 * nRounds; ++i)
            ++g_nShared;
        other.join();
    } else {
        std::fprintf(stderr, "usage: tsan_order blocking|queued|mutex|semaphore|pool|race-unawaited|race-unlocked\n");
        return 2;
    }
    thread.quit();
    thread.wait();
    std::printf("handed over %d\n", g_nShared);
    return 0;
}
