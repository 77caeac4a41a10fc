// Pinning on the real Windows backend (under wine on the build machine),
// read back from the system with GetThreadGroupAffinity, never from the
// library's own state.

#include "zuthreadaffinity.h"
#include "zuthreadkeeper.h"
#include "zuthreadpoolpinner.h"

#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

#include <functional>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

typedef BOOL(WINAPI *GetThreadGroupAffinityFunction)(HANDLE thread, GROUP_AFFINITY *affinity);

// The thread's processors, as ids (group x 64 + number); empty when the
// system does not tell.
ZuProcessorSet affinityOf(HANDLE hThread)
{
    static const GetThreadGroupAffinityFunction pfnGet = []() {
        FARPROC pfnProc = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadGroupAffinity");
        return reinterpret_cast<GetThreadGroupAffinityFunction>(reinterpret_cast<void (*)(void)>(pfnProc));
    }();
    ZuProcessorSet set;
    GROUP_AFFINITY affinity;
    ZeroMemory(&affinity, sizeof(affinity));
    if (!pfnGet || !pfnGet(hThread, &affinity))
        return set;
    for (int i = 0; i < int(sizeof(KAFFINITY) * 8); ++i) {
        if (affinity.Mask & (KAFFINITY(1) << i))
            set.insert(int(affinity.Group) * 64 + i);
    }
    return set;
}

DWORD_PTR processMask()
{
    DWORD_PTR nProcess = 0, nSystem = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &nProcess, &nSystem);
    return nProcess;
}

ZuProcessorSet processSet()
{
    ZuProcessorSet set;
    const DWORD_PTR nMask = processMask();
    for (int i = 0; i < int(sizeof(DWORD_PTR) * 8); ++i) {
        if (nMask & (DWORD_PTR(1) << i))
            set.insert(i);
    }
    return set;
}

// A thread that runs an event loop, with a handle of its own to look at it.
class LoopThread
{
public:
    LoopThread()
    {
        m_thread.start();
        run([this]() {
            m_hThread = OpenThread(THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION | SYNCHRONIZE, FALSE,
                                   GetCurrentThreadId());
        });
    }
    ~LoopThread()
    {
        stop();
        CloseHandle(m_hThread);
    }
    void run(const std::function<void()> &function)
    {
        QObject *pContext = new QObject;
        pContext->moveToThread(&m_thread);
        QMetaObject::invokeMethod(pContext, function, Qt::BlockingQueuedConnection);
        pContext->deleteLater();
    }
    void stop()
    {
        m_thread.quit();
        m_thread.wait();
    }
    QThread *thread() { return &m_thread; }
    HANDLE handle() const { return m_hThread; }

private:
    QThread m_thread;
    HANDLE m_hThread = 0;
};

enum Form { CallingThread, QThreadOutside, NativeHandle, ProcessThreads };

ZuPinResult pinFresh(Form form, const ZuProcessorSet &request, ZuProcessorSet *pReadBack)
{
    LoopThread thread;
    ZuPinResult result;
    switch (form) {
    case CallingThread:
        thread.run([&]() { result = ZuThreadAffinity::pinCurrentThread(request); });
        break;
    case QThreadOutside:
        result = ZuThreadAffinity::pinThread(thread.thread(), request);
        break;
    case NativeHandle:
        result = ZuThreadAffinity::pinNativeThread(ZuNativeThread(thread.handle()), request);
        break;
    case ProcessThreads:
        result = ZuThreadAffinity::pinProcessThreads(request);
        break;
    }
    *pReadBack = affinityOf(thread.handle());
    if (form == ProcessThreads)
        ZuThreadAffinity::pinProcessThreads(processSet());
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Form)

class TestZuThreadAffinityWin : public QObject
{
    Q_OBJECT

private:
    ZuProcessorSet m_available;
    ZuProcessorSet m_target;

private Q_SLOTS:
    void initTestCase()
    {
        m_available = processSet();
        QVERIFY(!m_available.isEmpty());
        m_target.insert(m_available.first());
        m_target.insert(m_available.last());
        if (m_target == m_available && m_available.count() > 1)
            m_target.remove(m_available.last());
        QCOMPARE(ZuThreadAffinity::groupReach(), int(sizeof(void *) * 8));
    }

    void pinsEachForm_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<bool>("withUnavailable");
        QTest::newRow("calling thread") << CallingThread << false;
        QTest::newRow("QThread from outside") << QThreadOutside << false;
        QTest::newRow("native handle") << NativeHandle << false;
        QTest::newRow("every thread of the process") << ProcessThreads << false;
        QTest::newRow("calling thread, an unavailable id too") << CallingThread << true;
        QTest::newRow("native handle, an unavailable id too") << NativeHandle << true;
    }
    void pinsEachForm()
    {
        QFETCH(Form, form);
        QFETCH(bool, withUnavailable);
        ZuProcessorSet request = m_target;
        if (withUnavailable)
            request.insert(5000);
        ZuProcessorSet readBack;
        const ZuPinResult result = pinFresh(form, request, &readBack);
        QVERIFY2(result.isPinned(), qPrintable(result.errorString()));
        QCOMPARE(result.applied(), m_target);
        QCOMPARE(result.unavailable(), withUnavailable ? ZuProcessorSet::range(5000, 5000) : ZuProcessorSet());
        QCOMPARE(readBack, m_target);
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("error");
        QTest::newRow("empty set") << NativeHandle << QString() << int(ZuPinResult::EmptySet);
        QTest::newRow("only unavailable ids") << NativeHandle << "5000-5010" << int(ZuPinResult::NoAvailableProcessor);
        QTest::newRow("only unavailable ids, calling thread")
            << CallingThread << "5000" << int(ZuPinResult::NoAvailableProcessor);
    }
    void refusesBadInput()
    {
        QFETCH(Form, form);
        QFETCH(QString, request);
        QFETCH(int, error);
        ZuProcessorSet readBack;
        const ZuPinResult result = pinFresh(form, ZuProcessorSet::fromListText(request), &readBack);
        QCOMPARE(int(result.error()), error);
        QCOMPARE(readBack, m_available);
    }

    void refusesAFinishedThread()
    {
        LoopThread thread;
        thread.stop();
        QCOMPARE(ZuThreadAffinity::pinNativeThread(ZuNativeThread(thread.handle()), m_target).error(), ZuPinResult::ThreadFinished);
        QThread notStarted;
        QCOMPARE(ZuThreadAffinity::pinThread(&notStarted, m_target).error(), ZuPinResult::ThreadFinished);
    }

    // The main thread of a child process: a handle the system gives, of a
    // thread that is not this process's.
    void refusesAThreadOfAnotherProcess()
    {
        wchar_t szPath[MAX_PATH];
        QVERIFY(GetModuleFileNameW(0, szPath, MAX_PATH) > 0);
        std::wstring strCommand = std::wstring(L"\"") + szPath + L"\" childWaits";
        SetEnvironmentVariableW(L"ZU_THREADS_CHILD", L"1");
        STARTUPINFOW startup;
        ZeroMemory(&startup, sizeof(startup));
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process;
        const BOOL bStarted = CreateProcessW(szPath, &strCommand[0], 0, 0, FALSE, 0, 0, 0, &startup, &process);
        SetEnvironmentVariableW(L"ZU_THREADS_CHILD", 0);
        QVERIFY(bStarted);
        const ZuPinResult result = ZuThreadAffinity::pinNativeThread(ZuNativeThread(process.hThread), m_target);
        ZuThreadKeeper keeper;
        keeper.setProcessors(m_target);
        const ZuPinResult kept = keeper.addNativeThread(ZuNativeThread(process.hThread));
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        QCOMPARE(result.error(), ZuPinResult::ForeignThread);
        QCOMPARE(kept.error(), ZuPinResult::ForeignThread);
        QCOMPARE(keeper.threadCount(), 0);
    }

    // What the child of the test above runs: it waits to be ended.
    void childWaits()
    {
        if (qEnvironmentVariableIsEmpty("ZU_THREADS_CHILD"))
            QSKIP("the child process of refusesAThreadOfAnotherProcess");
        Sleep(60000);
    }

    void keeperFollowsAndPutsBack()
    {
        if (m_available.count() < 2)
            QSKIP("needs two processors");
        const ZuProcessorSet first = ZuProcessorSet::range(m_available.first(), m_available.first());
        const ZuProcessorSet second = ZuProcessorSet::range(m_available.last(), m_available.last());
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(first);
        LoopThread inside, native, qthread;
        inside.run([&keeper]() { keeper.addCurrentThread(); });
        QVERIFY(keeper.addNativeThread(ZuNativeThread(native.handle())).isPinned());
        QVERIFY(keeper.addThread(qthread.thread()));
        for (HANDLE hThread : { inside.handle(), native.handle(), qthread.handle() })
            QTRY_COMPARE(affinityOf(hThread), first);
        keeper.setProcessors(second);
        for (HANDLE hThread : { inside.handle(), native.handle(), qthread.handle() })
            QCOMPARE(affinityOf(hThread), second);

        SetThreadAffinityMask(native.handle(), processMask());
        QCOMPARE(affinityOf(native.handle()), m_available);
        QCOMPARE(keeper.checkThreads(), 1);
        QCOMPARE(affinityOf(native.handle()), second);

        qthread.stop();
        QCOMPARE(keeper.threadCount(), 2);
        native.stop();
        keeper.checkThreads();
        QCOMPARE(keeper.threadCount(), 1);
    }

    void poolRunsOnTheSet()
    {
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        ZuThreadPoolPinner pinner(&pool);
        const QList<ZuProcessorSet> lstSets{ ZuProcessorSet::range(m_available.first(), m_available.first()),
                                             ZuProcessorSet::range(m_available.last(), m_available.last()) };
        const DWORD nMainThread = GetCurrentThreadId();
        for (const ZuProcessorSet &set : lstSets) {
            pinner.setProcessors(set);
            QMutex mutex;
            ZuProcessorSet seen;
            for (int i = 0; i < 100; ++i) {
                pinner.start([&]() {
                    if (GetCurrentThreadId() == nMainThread)
                        return;
                    const ZuProcessorSet own = affinityOf(GetCurrentThread());
                    QMutexLocker locker(&mutex);
                    seen = seen.united(own);
                });
            }
            QVERIFY(pool.waitForDone(30000));
            QCOMPARE(seen, set);
        }
    }
};

QTEST_GUILESS_MAIN(TestZuThreadAffinityWin)
#include "tst_zuthreadaffinitywin.moc"
