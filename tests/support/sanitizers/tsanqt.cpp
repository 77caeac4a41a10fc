// What ThreadSanitizer does not see of Qt, told to it: linked into every
// test of a ThreadSanitizer build (tests/CMakeLists.txt), never into the
// component itself.
//
// The Qt the tests run against is not built with the sanitizer. Its
// mutexes and semaphores wait in futexes, and its queued calls and thread
// pool hand work over under its own mutexes, none of which the sanitizer
// can see: every piece of data handed from one thread to another through
// them would be reported as a race. The executable defines the entry points
// the component and the tests call (the dynamic linker prefers the
// executable's definitions to Qt's), tells the sanitizer of the order they
// make (__tsan_release before a hand-over, __tsan_acquire after it) and
// calls Qt's own function (dlsym(RTLD_NEXT)).
//
// Queued calls and pool work share one token: a hand-over is ordered after
// every earlier one. That can hide a race between two hand-overs, never
// report one that is not there.

#include <QtCore/QMetaObject>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QRunnable>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

namespace {

// Qt's own definition of a function this file defines over it.
template <typename Function>
Function qtFunction(const char *pszMangledName)
{
    void *pFunction = ::dlsym(RTLD_NEXT, pszMangledName);
    if (!pFunction) {
        std::fprintf(stderr, "tsanqt: %s not found in Qt\n", pszMangledName);
        std::abort();
    }
    return reinterpret_cast<Function>(pFunction);
}

char s_handOver;

void releaseHandOver() { __tsan_release(&s_handOver); }
void acquireHandOver() { __tsan_acquire(&s_handOver); }

// A slot object that runs another after acquiring the hand-over token: the
// queued call runs in the receiver's thread, ordered after the thread that
// queued it.
class HandOverSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit HandOverSlot(QtPrivate::QSlotObjectBase *pInner) : QSlotObjectBase(&impl), m_pInner(pInner) {}

private:
    static void impl(int nWhich, QSlotObjectBase *pThis, QObject *pReceiver, void **ppArgs, bool *pRet)
    {
        HandOverSlot *pSelf = static_cast<HandOverSlot *>(pThis);
        acquireHandOver();
        switch (nWhich) {
        case Destroy:
            pSelf->m_pInner->destroyIfLastRef();
            delete pSelf;
            break;
        case Call:
            pSelf->m_pInner->call(pReceiver, ppArgs);
            releaseHandOver();
            break;
        case Compare:
            *pRet = pSelf->m_pInner->compare(ppArgs);
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_pInner;
};

// A runnable that runs another after acquiring the hand-over token, and
// deletes it when the pool would have.
class HandOverRunnable : public QRunnable
{
public:
    explicit HandOverRunnable(QRunnable *pInner) : m_pInner(pInner) {}
    // Deleted by the pool's thread after the run, or unrun by whoever clears
    // the pool.
    ~HandOverRunnable() override
    {
        acquireHandOver();
        if (m_pInner && m_pInner->autoDelete())
            delete m_pInner;
    }
    void run() override
    {
        acquireHandOver();
        m_pInner->run();
        releaseHandOver();
    }
    QRunnable *m_pInner;
};

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtFunction<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int nTimeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtFunction<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    const bool bLocked = real(this, nTimeout);
    if (bLocked)
        __tsan_acquire(this);
    return bLocked;
}

void QMutex::unlock() noexcept
{
    static const auto real = qtFunction<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    real(this);
}

void QSemaphore::acquire(int n)
{
    static const auto real = qtFunction<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto real = qtFunction<bool (*)(QSemaphore *, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool bAcquired = real(this, n);
    if (bAcquired)
        __tsan_acquire(this);
    return bAcquired;
}

bool QSemaphore::tryAcquire(int n, int nTimeout)
{
    static const auto real = qtFunction<bool (*)(QSemaphore *, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool bAcquired = real(this, n, nTimeout);
    if (bAcquired)
        __tsan_acquire(this);
    return bAcquired;
}

void QSemaphore::release(int n)
{
    static const auto real = qtFunction<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

bool QMetaObject::invokeMethodImpl(QObject *pObject, QtPrivate::QSlotObjectBase *pSlot,
                                   Qt::ConnectionType type, void *pRet)
{
    static const auto real = qtFunction<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    QtPrivate::QSlotObjectBase *pHandOver = pSlot ? new HandOverSlot(pSlot) : pSlot;
    releaseHandOver();
    // A blocking call returns after the slot ran: what it wrote is seen.
    const bool bInvoked = real(pObject, pHandOver, type, pRet);
    acquireHandOver();
    return bInvoked;
}

QMetaObject::Connection QObject::connectImpl(const QObject *pSender, void **ppSignal, const QObject *pReceiver,
                                             void **ppSlot, QtPrivate::QSlotObjectBase *pSlot,
                                             Qt::ConnectionType type, const int *pTypes,
                                             const QMetaObject *pSenderMetaObject)
{
    static const auto real = qtFunction<QMetaObject::Connection (*)(
        const QObject *, void **, const QObject *, void **, QtPrivate::QSlotObjectBase *, Qt::ConnectionType,
        const int *, const QMetaObject *)>(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    QtPrivate::QSlotObjectBase *pHandOver = pSlot ? new HandOverSlot(pSlot) : pSlot;
    releaseHandOver();
    return real(pSender, ppSignal, pReceiver, ppSlot, pHandOver, type, pTypes, pSenderMetaObject);
}

void QMetaObject::activate(QObject *pSender, const QMetaObject *pMetaObject, int nLocalSignalIndex, void **ppArgs)
{
    static const auto real = qtFunction<void (*)(QObject *, const QMetaObject *, int, void **)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    releaseHandOver();
    real(pSender, pMetaObject, nLocalSignalIndex, ppArgs);
}

void QThreadPool::start(QRunnable *pRunnable, int nPriority)
{
    static const auto real = qtFunction<void (*)(QThreadPool *, QRunnable *, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    QRunnable *pHandOver = pRunnable ? new HandOverRunnable(pRunnable) : pRunnable;
    releaseHandOver();
    real(this, pHandOver, nPriority);
}

bool QThreadPool::tryStart(QRunnable *pRunnable)
{
    static const auto real = qtFunction<bool (*)(QThreadPool *, QRunnable *)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!pRunnable)
        return real(this, pRunnable);
    HandOverRunnable *pHandOver = new HandOverRunnable(pRunnable);
    releaseHandOver();
    if (real(this, pHandOver))
        return true;
    // Not taken: the caller keeps its runnable.
    pHandOver->m_pInner = nullptr;
    delete pHandOver;
    return false;
}

bool QThreadPool::waitForDone(int nTimeout)
{
    static const auto real = qtFunction<bool (*)(QThreadPool *, int)>("_ZN11QThreadPool11waitForDoneEi");
    const bool bDone = real(this, nTimeout);
    acquireHandOver();
    return bDone;
}
