// The Linux thread calls on this machine's kernel: what tells a thread
// from another that has, or had, its id. A thread's identity stays while it
// runs; an ended thread and a thread of another process have none, so that
// nothing is pinned by an id that has passed on.

#include "zuplatform.h"

#include <QtTest/QtTest>

#include <csignal>
#include <thread>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

ZuPlatform::ThreadRef ownRef()
{
    ZuPlatform::ThreadRef ref = 0;
    ZuPlatform::openCurrentThread(&ref);
    return ref;
}

} // namespace

class TestThreadIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identities_data()
    {
        QTest::addColumn<QString>("whose");
        QTest::addColumn<int>("result");
        QTest::newRow("this thread") << "this" << int(ZuPlatform::ThreadOk);
        QTest::newRow("a running thread of this process") << "running" << int(ZuPlatform::ThreadOk);
        QTest::newRow("a thread that ended") << "ended" << int(ZuPlatform::ThreadFinished);
        QTest::newRow("the main thread of a child process") << "child" << int(ZuPlatform::ThreadFinished);
        QTest::newRow("no thread") << "none" << int(ZuPlatform::ThreadFinished);
    }
    void identities()
    {
        QFETCH(QString, whose);
        QFETCH(int, result);
        ZuPlatform::ThreadRef ref = 0;
        std::uint64_t nIdentity = 0;
        std::uint64_t nAgain = 0;
        int nResult = -1;
        int nAgainResult = -1;
        if (whose == QLatin1String("this")) {
            ref = ownRef();
            nResult = ZuPlatform::threadIdentity(ref, &nIdentity);
            nAgainResult = ZuPlatform::threadIdentity(ref, &nAgain);
        } else if (whose == QLatin1String("running")) {
            std::uint64_t nMain = 0;
            QCOMPARE(int(ZuPlatform::threadIdentity(ownRef(), &nMain)), int(ZuPlatform::ThreadOk));
            std::thread thread([&]() {
                ref = ownRef();
                // Read from another thread, while this one runs.
                std::thread reader([&]() {
                    nResult = ZuPlatform::threadIdentity(ref, &nIdentity);
                    nAgainResult = ZuPlatform::threadIdentity(ref, &nAgain);
                });
                reader.join();
            });
            thread.join();
            // Threads started at one tick of the clock share a start time;
            // the main thread of a test started well before.
            if (nMain != 0 && nIdentity != 0)
                QVERIFY(nIdentity >= nMain);
        } else if (whose == QLatin1String("ended")) {
            std::thread thread([&]() { ref = ownRef(); });
            thread.join();
            // The kernel wakes the joiner as the thread exits, a moment
            // before its task goes from /proc (a longer moment under
            // qemu-user, which exits the host thread after the guest's):
            // it is soon seen as ended, and then has no identity.
            QTRY_VERIFY_WITH_TIMEOUT(!ZuPlatform::threadRunning(ref), 10000);
            nResult = ZuPlatform::threadIdentity(ref, &nIdentity);
        } else if (whose == QLatin1String("child")) {
            const pid_t nChild = fork();
            if (nChild == 0) {
                pause();
                _exit(0);
            }
            QVERIFY(nChild > 0);
            ref = ZuPlatform::ThreadRef(nChild);
            nResult = ZuPlatform::threadIdentity(ref, &nIdentity);
            kill(nChild, SIGKILL);
            waitpid(nChild, nullptr, 0);
        } else {
            // Past the largest id the kernel gives (4194304).
            ref = ZuPlatform::ThreadRef(0x7ffffff0);
            nResult = ZuPlatform::threadIdentity(ref, &nIdentity);
        }
        QCOMPARE(nResult, result);
        if (result == int(ZuPlatform::ThreadOk)) {
            QCOMPARE(nAgainResult, result);
            QCOMPARE(nAgain, nIdentity);
            // Read from /proc here (0 only where it does not show this
            // process's threads).
            if (QFile::exists(QStringLiteral("/proc/self/task/%1/stat").arg(qulonglong(ref))))
                QVERIFY(nIdentity != 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestThreadIdentity)
#include "tst_threadidentity.moc"
