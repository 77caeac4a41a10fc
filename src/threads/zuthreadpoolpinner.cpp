#include "zuthreadpoolpinner.h"
#include "zuthreadaffinity.h"

#include "zuselectionfollower.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QRunnable>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Every pinner's generations come from one count, so that a pinner made
// where an old one was never matches what a worker kept of the old one.
std::atomic<quint64> s_nGenerations(0);

// What the calling worker pinned last: for which pinner, at which of its
// generations.
struct WorkerPin
{
    const void *pState = nullptr;
    quint64 nGeneration = 0;
};

thread_local WorkerPin t_pin;

// The failures this thread reports now, innermost first: a pinner destroyed
// from within a slot of its own pinFailed() does not wait for that report.
struct ReportMark
{
    const void *pState;
    const ReportMark *pOuter;
};
thread_local const ReportMark *t_pReports = nullptr;

int reportsInThisThread(const void *pState)
{
    int nCount = 0;
    for (const ReportMark *pMark = t_pReports; pMark; pMark = pMark->pOuter)
        nCount += pMark->pState == pState ? 1 : 0;
    return nCount;
}

} // namespace

class ZuThreadPoolPinnerPrivate
{
public:
    QPointer<QThreadPool> pPool;
    std::atomic<quint64> nGeneration{ 0 };
    std::atomic<int> nNextSpread{ 0 };
    std::atomic<int> nFailed{ 0 };
    // The system's mutex, whose ordering the race detectors of the
    // sanitizer builds see (Qt's own is invisible to them).
    std::mutex mutex;
    ZuProcessorSet processors; // guarded by mutex
    ZuSelectionFollower follower;

    // The pinner while it lives, for pinFailed(): the state outlives it
    // (work may still run on the pool), so a worker emits only while q is
    // set, counted in nReporting, and the destructor clears q and waits
    // until no worker is left emitting. Guarded by reportMutex.
    std::mutex reportMutex;
    std::condition_variable reportsDone;
    ZuThreadPoolPinner *q = nullptr;
    int nReporting = 0;

    // Emits pinFailed() in the calling worker, as long as the pinner lives.
    void report(const ZuPinResult &result);
};

void ZuThreadPoolPinnerPrivate::report(const ZuPinResult &result)
{
    ZuThreadPoolPinner *pPinner = nullptr;
    {
        std::lock_guard<std::mutex> locker(reportMutex);
        if (!q)
            return;
        pPinner = q;
        ++nReporting;
    }
    const ReportMark mark{ this, t_pReports };
    t_pReports = &mark;
    emit pPinner->pinFailed(result);
    t_pReports = mark.pOuter;
    std::lock_guard<std::mutex> locker(reportMutex);
    --nReporting;
    reportsDone.notify_all();
}

// A runnable of the host's, run by a worker that pins first. It holds the
// pinner's state by a plain pointer: a shared count, touched by the thread
// that starts work and by the worker that ends it, would cost more than the
// rest of the pinner's work; the state lives as long as the pool instead.
class ZuPinningRunnable : public QRunnable
{
public:
    ZuPinningRunnable(ZuThreadPoolPinnerPrivate *pState, QRunnable *pRunnable)
        : m_pState(pState), m_pRunnable(pRunnable)
    {
        setAutoDelete(true);
    }
    ZuPinningRunnable(ZuThreadPoolPinnerPrivate *pState, std::function<void()> function)
        : m_pState(pState), m_pRunnable(nullptr), m_function(std::move(function))
    {
        setAutoDelete(true);
    }

    ~ZuPinningRunnable() override
    {
        if (m_pRunnable && m_pRunnable->autoDelete())
            delete m_pRunnable;
    }

    void run() override
    {
        ZuThreadPoolPinner::pinWorker(m_pState);
        if (m_pRunnable)
            m_pRunnable->run();
        else
            m_function();
    }

private:
    ZuThreadPoolPinnerPrivate *m_pState;
    QRunnable *m_pRunnable;
    std::function<void()> m_function;
};

ZuThreadPoolPinner::ZuThreadPoolPinner(QThreadPool *pPool, QObject *parent)
    : QObject(parent), d(new ZuThreadPoolPinnerPrivate)
{
    qRegisterMetaType<ZuPinResult>();
    d->pPool = pPool ? pPool : QThreadPool::globalInstance();
    d->nGeneration.store(++s_nGenerations);
    d->q = this;
}

ZuThreadPoolPinner::~ZuThreadPoolPinner()
{
    {
        // A worker that reports now still reads this object.
        std::unique_lock<std::mutex> locker(d->reportMutex);
        d->q = nullptr;
        const int nOwn = reportsInThisThread(d.data());
        while (d->nReporting > nOwn)
            d->reportsDone.wait(locker);
    }
    // The pool waits for its work before it is destroyed; its destroyed()
    // comes after that, and the connection, which holds the state, goes
    // with it.
    if (d->pPool) {
        QSharedPointer<ZuThreadPoolPinnerPrivate> state = d;
        QObject::connect(d->pPool.data(), &QObject::destroyed, [state]() {});
    }
}

QThreadPool *ZuThreadPoolPinner::pool() const
{
    return d->pPool;
}

void ZuThreadPoolPinner::follow(const ZuProcessorSelection *pSelection)
{
    d->follower.follow(pSelection, this, [this](const ZuProcessorSet &enabled) { setProcessors(enabled); });
}

ZuProcessorSet ZuThreadPoolPinner::processors() const
{
    std::lock_guard<std::mutex> locker(d->mutex);
    return d->processors;
}

void ZuThreadPoolPinner::setProcessors(const ZuProcessorSet &processors)
{
    std::lock_guard<std::mutex> locker(d->mutex);
    if (processors == d->processors)
        return;
    d->processors = processors;
    d->nGeneration.store(++s_nGenerations, std::memory_order_release);
}

void ZuThreadPoolPinner::start(QRunnable *pRunnable, int nPriority)
{
    if (!pRunnable)
        return;
    QThreadPool *const pPool = d->pPool.data();
    if (!pPool) {
        // The pool is gone: nothing runs it. It is deleted as the pool
        // would have deleted it, since the host gave it away.
        if (pRunnable->autoDelete())
            delete pRunnable;
        return;
    }
    pPool->start(new ZuPinningRunnable(d.data(), pRunnable), nPriority);
}

void ZuThreadPoolPinner::start(std::function<void()> function, int nPriority)
{
    QThreadPool *const pPool = d->pPool.data();
    // One runnable of its own: no second wrapper around the function.
    if (function && pPool)
        pPool->start(new ZuPinningRunnable(d.data(), std::move(function)), nPriority);
}

bool ZuThreadPoolPinner::tryStart(QRunnable *pRunnable)
{
    QThreadPool *const pPool = d->pPool.data();
    if (!pRunnable || !pPool)
        return false;
    ZuPinningRunnable *pPinning = new ZuPinningRunnable(d.data(), pRunnable);
    if (pPool->tryStart(pPinning))
        return true;
    // Not taken: the host keeps its runnable.
    QRunnable *pKept = pRunnable;
    const bool bAutoDelete = pKept->autoDelete();
    pKept->setAutoDelete(false);
    delete pPinning;
    pKept->setAutoDelete(bAutoDelete);
    return false;
}

void ZuThreadPoolPinner::pinCurrentWorker() const
{
    pinWorker(d.data());
}

int ZuThreadPoolPinner::failedPins() const
{
    return d->nFailed.load();
}

void ZuThreadPoolPinner::pinWorker(ZuThreadPoolPinnerPrivate *pState)
{
    WorkerPin &pin = t_pin;
    if (pin.pState == pState && pin.nGeneration == pState->nGeneration.load(std::memory_order_acquire))
        return;
    // Work that a thread waiting for it runs itself (QFuture::waitForFinished()
    // does) may land on the main thread, whose affinity the system reports
    // as the processors the process may use: it stays as it is.
    const QCoreApplication *pApplication = QCoreApplication::instance();
    if (pApplication && QThread::currentThread() == pApplication->thread())
        return;
    ZuProcessorSet processors;
    quint64 nGeneration = 0;
    {
        std::lock_guard<std::mutex> locker(pState->mutex);
        processors = pState->processors;
        nGeneration = pState->nGeneration.load(std::memory_order_relaxed);
    }
    if (!processors.isEmpty()) {
        const ZuPinResult result = ZuThreadAffinity::pinCurrentThread(processors, pState->nNextSpread++);
        if (!result.isPinned()) {
            ++pState->nFailed;
            pState->report(result);
        }
    }
    pin.pState = pState;
    pin.nGeneration = nGeneration;
}
