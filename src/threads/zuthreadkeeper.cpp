#include "zuthreadkeeper.h"
#include "zuthreadaffinity_p.h"

#include "zuselectionfollower.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QVector>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// One registered thread.
struct KeptThread
{
    ZuPlatform::ThreadRef ref;    // 0 while a QThread waits to be reached
    std::uint64_t nIdentity;      // ZuPlatform::threadIdentity() at registration
    QThread *pQThread;            // the QThread it registered as, or null
    int nSpread;                  // its place in the spread over processor groups
    ZuProcessorSet applied;       // what it was given last; empty before its first pin
};

// A QThread given to addThread(): its connections, and its entry while it
// has one (0 for none). It stays watched after it finished, so that it is
// kept again when it starts again, until it is removed or destroyed.
struct WatchedQThread
{
    quint64 nEntry = 0;
    std::vector<QMetaObject::Connection> vecConnections;
};

// How a pin of a registered thread went.
enum PinOutcome { Pinned, NotPinned, Ended };

} // namespace

// What the keeper knows, shared with the functions it connects to the
// signals of QThreads and queues into their loops.
//
// Those functions run in the registered threads: a QThread's started() and
// finished() come from the thread itself, its destroyed() from whichever
// thread deletes it, and a call queued into its loop runs there. Any of
// them may run while the keeper is destroyed in its own thread. A
// connection whose context is the keeper ends in ~QObject, which is too
// late (the keeper's own destructor has run) and does not wait for a call
// that already runs in another thread; and Qt reads the context object
// when it delivers a direct call. So the connections take the QThread as
// their context (alive while it emits), hold this state by a shared
// pointer, and look at bAlive under the mutex before they touch anything:
// once the destructor has set it to false, under the same mutex, they do
// nothing. The state itself goes with the last of its holders.
//
// pinFailed() is the one thing that reaches the keeper object itself, and
// emitting it from another thread while the keeper is destroyed would read
// a freed object. A report counts itself in nReporting before it emits,
// under the mutex and only while bAlive, and the destructor waits until no
// report of another thread is left; a slot that deletes the keeper from
// within the report (in the same thread) is not waited for, and the report
// stops there.
class ZuThreadKeeperState
{
public:
    explicit ZuThreadKeeperState(ZuThreadKeeper *pKeeper) : q(pKeeper) {}

    // Registers the calling thread, as pQThread when given. bFromSignal:
    // called from the QThread's own start or loop, which counts only while
    // the QThread is still watched (removeThread() may have come first).
    ZuPinResult addCurrent(QThread *pQThread, bool bFromSignal, QVector<ZuPinResult> &vecFailures);
    // Registers an opened thread (the ref is taken over) with the identity
    // it had when opened; the pin checks that identity when bOtherThread.
    ZuPinResult addOpenedLocked(ZuPlatform::ThreadRef ref, std::uint64_t nIdentity, QThread *pQThread,
                                bool bOtherThread, QVector<ZuPinResult> &vecFailures);
    // Unregisters an opened thread, and closes the ref.
    bool removeOpened(ZuPlatform::ThreadRef ref);
    // Drops the entry of a QThread; with bForget it is no longer watched
    // either, and its connections are handed out to be cut (outside the
    // mutex). True when it had an entry.
    bool dropQThreadLocked(QThread *pQThread, bool bForget, std::vector<QMetaObject::Connection> *pConnections);

    // Pins one entry to the set, only while its ref names the thread that
    // registered (with the mutex held).
    PinOutcome pinLocked(KeptThread &thread, const ZuProcessorSet &available, QVector<ZuPinResult> &vecFailures);
    // A new entry, in the lowest free place of the spread; its number.
    quint64 newEntryLocked(ZuPlatform::ThreadRef ref, std::uint64_t nIdentity, QThread *pQThread);
    // Drops an entry and closes its ref (with the mutex held).
    void dropLocked(quint64 nEntry);
    // The entry of the thread the ref names, or 0. An entry of the same key
    // but of another identity is of a thread that ended, whose id the
    // system gave again: it is dropped on the way.
    quint64 findLocked(ZuPlatform::ThreadRef ref, std::uint64_t nIdentity);

    // Emits the failures, as long as the keeper lives (without the mutex).
    static void report(const std::shared_ptr<ZuThreadKeeperState> &state, const QVector<ZuPinResult> &vecFailures);

    ZuThreadKeeper *const q;
    // A standard mutex (the system's): the race detectors of the sanitizer
    // builds see what it orders, which they do not for Qt's own mutex,
    // whose slow path lives in Qt's library.
    mutable std::mutex mutex;
    bool bAlive = true;
    int nReporting = 0;                    // reports emitting now
    std::condition_variable reportsDone;   // nReporting went down
    // The entries by their number, which grows with each registration.
    std::map<quint64, KeptThread> mapThreads;
    quint64 nNextEntry = 1;
    // The entries that have a ref, by ZuPlatform::threadKey(): a
    // registration finds its thread without a system call per entry.
    std::unordered_map<std::uintptr_t, quint64> mapByKey;
    std::unordered_map<QThread *, WatchedQThread> mapQThreads;
    // The places of the spread below nNextSpread that no entry holds: the
    // lowest free place is the first of them, or nNextSpread, so that a
    // thread that replaces one that stopped takes its group.
    std::set<int> setFreeSpread;
    int nNextSpread = 0;
    ZuProcessorSet processors;
};

namespace {

// The reports that run in this thread, innermost first: a keeper destroyed
// from within one of its own reports does not wait for that one. Plain
// pointers, so that the thread-local needs no destructor.
struct ReportMark
{
    const ZuThreadKeeperState *pState;
    const ReportMark *pOuter;
};
thread_local const ReportMark *t_pReports = nullptr;

int reportsInThisThread(const ZuThreadKeeperState *pState)
{
    int nCount = 0;
    for (const ReportMark *pMark = t_pReports; pMark; pMark = pMark->pOuter)
        nCount += pMark->pState == pState ? 1 : 0;
    return nCount;
}

} // namespace

class ZuThreadKeeperPrivate
{
public:
    std::shared_ptr<ZuThreadKeeperState> state;
    QTimer timer;
    ZuSelectionFollower follower;
};

PinOutcome ZuThreadKeeperState::pinLocked(KeptThread &thread, const ZuProcessorSet &available,
                                          QVector<ZuPinResult> &vecFailures)
{
    const ZuPinResult result =
        ZuThreadAffinityPrivate::pin(thread.ref, processors, available, thread.nSpread, &thread.nIdentity);
    if (result.error() == ZuPinResult::ThreadFinished)
        return Ended;
    if (!result.isPinned()) {
        vecFailures.append(result);
        return NotPinned;
    }
    thread.applied = result.applied();
    return Pinned;
}

quint64 ZuThreadKeeperState::newEntryLocked(ZuPlatform::ThreadRef ref, std::uint64_t nIdentity, QThread *pQThread)
{
    int nSpread = nNextSpread;
    if (!setFreeSpread.empty()) {
        nSpread = *setFreeSpread.begin();
        setFreeSpread.erase(setFreeSpread.begin());
    } else {
        ++nNextSpread;
    }
    const quint64 nEntry = nNextEntry++;
    mapThreads.emplace(nEntry, KeptThread{ ref, nIdentity, pQThread, nSpread, ZuProcessorSet() });
    if (ref != 0)
        mapByKey[ZuPlatform::threadKey(ref)] = nEntry;
    return nEntry;
}

void ZuThreadKeeperState::dropLocked(quint64 nEntry)
{
    const auto it = mapThreads.find(nEntry);
    if (it == mapThreads.end())
        return;
    KeptThread &thread = it->second;
    if (thread.ref != 0) {
        const auto itKey = mapByKey.find(ZuPlatform::threadKey(thread.ref));
        if (itKey != mapByKey.end() && itKey->second == nEntry)
            mapByKey.erase(itKey);
        ZuPlatform::closeThread(thread.ref);
    }
    if (thread.pQThread) {
        const auto itWatched = mapQThreads.find(thread.pQThread);
        if (itWatched != mapQThreads.end() && itWatched->second.nEntry == nEntry)
            itWatched->second.nEntry = 0;
    }
    // The place is free again; the free places at the top go back to the
    // count, so that the set holds no more than the holes below it.
    setFreeSpread.insert(thread.nSpread);
    while (!setFreeSpread.empty() && *setFreeSpread.rbegin() == nNextSpread - 1) {
        setFreeSpread.erase(std::prev(setFreeSpread.end()));
        --nNextSpread;
    }
    mapThreads.erase(it);
}

quint64 ZuThreadKeeperState::findLocked(ZuPlatform::ThreadRef ref, std::uint64_t nIdentity)
{
    const auto itKey = mapByKey.find(ZuPlatform::threadKey(ref));
    if (itKey == mapByKey.end())
        return 0;
    const quint64 nEntry = itKey->second;
    const KeptThread &thread = mapThreads.at(nEntry);
    if (thread.nIdentity == nIdentity && ZuPlatform::sameThread(thread.ref, ref))
        return nEntry;
    dropLocked(nEntry);
    return 0;
}

ZuPinResult ZuThreadKeeperState::addCurrent(QThread *pQThread, bool bFromSignal, QVector<ZuPinResult> &vecFailures)
{
    ZuPlatform::ThreadRef ref = 0;
    const ZuPlatform::ThreadResult opened = ZuPlatform::openCurrentThread(&ref);
    if (opened != ZuPlatform::ThreadOk)
        return ZuThreadAffinityPrivate::openFailure(opened, ZuProcessorSet());
    std::uint64_t nIdentity = 0;
    const ZuPlatform::ThreadResult identified = ZuPlatform::threadIdentity(ref, &nIdentity);
    std::unique_lock<std::mutex> locker(mutex);
    if (identified != ZuPlatform::ThreadOk || !bAlive || (bFromSignal && !mapQThreads.count(pQThread))) {
        ZuPlatform::closeThread(ref);
        return ZuThreadAffinityPrivate::openFailure(identified == ZuPlatform::ThreadOk ? ZuPlatform::ThreadFinished
                                                                                       : identified,
                                                    processors);
    }
    return addOpenedLocked(ref, nIdentity, pQThread, false, vecFailures);
}

ZuPinResult ZuThreadKeeperState::addOpenedLocked(ZuPlatform::ThreadRef ref, std::uint64_t nIdentity,
                                                 QThread *pQThread, bool bOtherThread,
                                                 QVector<ZuPinResult> &vecFailures)
{
    quint64 nEntry = findLocked(ref, nIdentity);
    const auto itWatched = pQThread ? mapQThreads.find(pQThread) : mapQThreads.end();
    // A QThread that waited to be reached takes its entry, unless it
    // registered itself already by another form.
    quint64 nWaiting = 0;
    if (itWatched != mapQThreads.end() && itWatched->second.nEntry != 0
        && mapThreads.at(itWatched->second.nEntry).ref == 0)
        nWaiting = itWatched->second.nEntry;
    if (nEntry != 0) {
        ZuPlatform::closeThread(ref);
        if (nWaiting != 0)
            dropLocked(nWaiting);
    } else if (nWaiting != 0) {
        nEntry = nWaiting;
        KeptThread &waiting = mapThreads.at(nEntry);
        waiting.ref = ref;
        waiting.nIdentity = nIdentity;
        mapByKey[ZuPlatform::threadKey(ref)] = nEntry;
    } else {
        nEntry = newEntryLocked(ref, nIdentity, pQThread);
    }
    KeptThread &thread = mapThreads.at(nEntry);
    if (itWatched != mapQThreads.end()) {
        thread.pQThread = pQThread;
        itWatched->second.nEntry = nEntry;
    }
    if (processors.isEmpty())
        return ZuThreadAffinityPrivate::failure(ZuPinResult::EmptySet, processors);
    // The calling thread is the one it names; another thread is checked.
    const ZuPinResult result = ZuThreadAffinityPrivate::pin(thread.ref, processors,
                                                            ZuThreadAffinityPrivate::availableNow(), thread.nSpread,
                                                            bOtherThread ? &thread.nIdentity : nullptr);
    if (result.isPinned())
        thread.applied = result.applied();
    else if (result.error() == ZuPinResult::ThreadFinished)
        dropLocked(nEntry);
    else
        vecFailures.append(result);
    return result;
}

bool ZuThreadKeeperState::removeOpened(ZuPlatform::ThreadRef ref)
{
    std::uint64_t nIdentity = 0;
    const ZuPlatform::ThreadResult identified = ZuPlatform::threadIdentity(ref, &nIdentity);
    std::unique_lock<std::mutex> locker(mutex);
    // A thread that is not the registered one any more (or has ended) is
    // dropped by findLocked(), but was not what the caller meant.
    const quint64 nEntry = identified == ZuPlatform::ThreadOk ? findLocked(ref, nIdentity) : 0;
    ZuPlatform::closeThread(ref);
    if (nEntry == 0)
        return false;
    dropLocked(nEntry);
    return true;
}

bool ZuThreadKeeperState::dropQThreadLocked(QThread *pQThread, bool bForget,
                                            std::vector<QMetaObject::Connection> *pConnections)
{
    const auto itWatched = mapQThreads.find(pQThread);
    if (itWatched == mapQThreads.end())
        return false;
    const quint64 nEntry = itWatched->second.nEntry;
    if (nEntry != 0)
        dropLocked(nEntry);
    if (bForget) {
        if (pConnections)
            pConnections->swap(itWatched->second.vecConnections);
        mapQThreads.erase(itWatched);
    }
    return nEntry != 0;
}

void ZuThreadKeeperState::report(const std::shared_ptr<ZuThreadKeeperState> &state,
                                 const QVector<ZuPinResult> &vecFailures)
{
    for (const ZuPinResult &result : vecFailures) {
        {
            std::unique_lock<std::mutex> locker(state->mutex);
            if (!state->bAlive)
                return;
            ++state->nReporting;
        }
        const ReportMark mark{ state.get(), t_pReports };
        t_pReports = &mark;
        emit state->q->pinFailed(result);
        t_pReports = mark.pOuter;
        std::unique_lock<std::mutex> locker(state->mutex);
        --state->nReporting;
        state->reportsDone.notify_all();
    }
}

ZuThreadKeeper::ZuThreadKeeper(QObject *parent) : QObject(parent), d(new ZuThreadKeeperPrivate)
{
    qRegisterMetaType<ZuPinResult>();
    d->state = std::make_shared<ZuThreadKeeperState>(this);
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &ZuThreadKeeper::checkThreads);
    d->timer.start();
}

ZuThreadKeeper::~ZuThreadKeeper()
{
    ZuThreadKeeperState *const pState = d->state.get();
    std::vector<QMetaObject::Connection> vecConnections;
    {
        std::unique_lock<std::mutex> locker(pState->mutex);
        pState->bAlive = false;
        for (const auto &entry : pState->mapThreads)
            ZuPlatform::closeThread(entry.second.ref);
        pState->mapThreads.clear();
        pState->mapByKey.clear();
        for (auto &watched : pState->mapQThreads) {
            for (const QMetaObject::Connection &connection : watched.second.vecConnections)
                vecConnections.push_back(connection);
        }
        pState->mapQThreads.clear();
        // A report that another thread emits now still reads this object.
        const int nOwn = reportsInThisThread(pState);
        while (pState->nReporting > nOwn)
            pState->reportsDone.wait(locker);
    }
    // The functions that hold the state go with their connections; one
    // that runs now finds the keeper gone.
    for (const QMetaObject::Connection &connection : vecConnections)
        QObject::disconnect(connection);
    delete d;
}

void ZuThreadKeeper::follow(const ZuProcessorSelection *pSelection)
{
    d->follower.follow(pSelection, this, [this](const ZuProcessorSet &enabled) { setProcessors(enabled); });
}

ZuProcessorSet ZuThreadKeeper::processors() const
{
    std::unique_lock<std::mutex> locker(d->state->mutex);
    return d->state->processors;
}

int ZuThreadKeeper::threadCount() const
{
    std::unique_lock<std::mutex> locker(d->state->mutex);
    return int(d->state->mapThreads.size());
}

ZuPinResult ZuThreadKeeper::addCurrentThread()
{
    const std::shared_ptr<ZuThreadKeeperState> state = d->state;
    QVector<ZuPinResult> vecFailures;
    const ZuPinResult result = state->addCurrent(nullptr, false, vecFailures);
    ZuThreadKeeperState::report(state, vecFailures);
    return result;
}

bool ZuThreadKeeper::addThread(QThread *pThread)
{
    if (!pThread || pThread->isFinished())
        return false;
    const std::shared_ptr<ZuThreadKeeperState> state = d->state;
    {
        std::unique_lock<std::mutex> locker(state->mutex);
        if (state->mapQThreads.count(pThread))
            return false;
        state->mapQThreads[pThread];
    }
    std::vector<QMetaObject::Connection> vecConnections;
    // Emitted by the thread itself as it ends, while its id still names it.
    vecConnections.push_back(connect(
        pThread, &QThread::finished, pThread,
        [state, pThread]() {
            std::unique_lock<std::mutex> locker(state->mutex);
            if (state->bAlive)
                state->dropQThreadLocked(pThread, false, nullptr);
        },
        Qt::DirectConnection));
    vecConnections.push_back(connect(
        pThread, &QObject::destroyed, pThread,
        [state, pThread]() {
            std::unique_lock<std::mutex> locker(state->mutex);
            if (state->bAlive)
                state->dropQThreadLocked(pThread, true, nullptr);
        },
        Qt::DirectConnection));
    // Emitted in the new thread, before it runs anything of its own; at
    // each start, so that a QThread that starts again is kept again.
    vecConnections.push_back(connect(
        pThread, &QThread::started, pThread,
        [state, pThread]() {
            QVector<ZuPinResult> vecFailures;
            state->addCurrent(pThread, true, vecFailures);
            ZuThreadKeeperState::report(state, vecFailures);
        },
        Qt::DirectConnection));
    {
        std::unique_lock<std::mutex> locker(state->mutex);
        const auto itWatched = state->mapQThreads.find(pThread);
        if (itWatched != state->mapQThreads.end())
            itWatched->second.vecConnections = vecConnections;
    }
    if (pThread == QThread::currentThread()) {
        QVector<ZuPinResult> vecFailures;
        state->addCurrent(pThread, true, vecFailures);
        ZuThreadKeeperState::report(state, vecFailures);
        return true;
    }
    {
        std::unique_lock<std::mutex> locker(state->mutex);
        const auto itWatched = state->mapQThreads.find(pThread);
        if (itWatched != state->mapQThreads.end() && itWatched->second.nEntry == 0)
            itWatched->second.nEntry = state->newEntryLocked(0, 0, pThread);
    }
    // A thread that finished before its waiting entry was made would keep
    // it: its finished() found nothing to drop.
    if (pThread->isFinished()) {
        std::unique_lock<std::mutex> locker(state->mutex);
        state->dropQThreadLocked(pThread, false, nullptr);
        return true;
    }
    // Not running yet: started() reaches it. It may have started since the
    // connection was made, or before; then its loop does it below (twice
    // does no harm: the second finds the entry).
    if (!pThread->isRunning())
        return true;
    QObject *pContext = new QObject;
    pContext->moveToThread(pThread);
    connect(pThread, &QThread::finished, pContext, &QObject::deleteLater);
    QMetaObject::invokeMethod(
        pContext,
        [state, pThread, pContext]() {
            QVector<ZuPinResult> vecFailures;
            state->addCurrent(pThread, true, vecFailures);
            ZuThreadKeeperState::report(state, vecFailures);
            delete pContext;
        },
        Qt::QueuedConnection);
    return true;
}

ZuPinResult ZuThreadKeeper::addNativeThread(ZuNativeThread hThread)
{
    const std::shared_ptr<ZuThreadKeeperState> state = d->state;
    ZuPlatform::ThreadRef ref = 0;
    ZuPlatform::ThreadResult opened = ZuPlatform::openThread(std::uintptr_t(hThread), &ref);
    // The identity it has now is the one every later pin checks.
    std::uint64_t nIdentity = 0;
    if (opened == ZuPlatform::ThreadOk) {
        opened = ZuPlatform::threadIdentity(ref, &nIdentity);
        if (opened != ZuPlatform::ThreadOk)
            ZuPlatform::closeThread(ref);
    }
    if (opened != ZuPlatform::ThreadOk)
        return ZuThreadAffinityPrivate::openFailure(opened, processors());
    QVector<ZuPinResult> vecFailures;
    ZuPinResult result;
    {
        std::unique_lock<std::mutex> locker(state->mutex);
        result = state->addOpenedLocked(ref, nIdentity, nullptr, true, vecFailures);
    }
    ZuThreadKeeperState::report(state, vecFailures);
    return result;
}

bool ZuThreadKeeper::removeCurrentThread()
{
    ZuPlatform::ThreadRef ref = 0;
    if (ZuPlatform::openCurrentThread(&ref) != ZuPlatform::ThreadOk)
        return false;
    return d->state->removeOpened(ref);
}

bool ZuThreadKeeper::removeThread(QThread *pThread)
{
    if (!pThread)
        return false;
    std::vector<QMetaObject::Connection> vecConnections;
    bool bRemoved = false;
    {
        std::unique_lock<std::mutex> locker(d->state->mutex);
        bRemoved = d->state->dropQThreadLocked(pThread, true, &vecConnections);
    }
    for (const QMetaObject::Connection &connection : vecConnections)
        QObject::disconnect(connection);
    return bRemoved;
}

bool ZuThreadKeeper::removeNativeThread(ZuNativeThread hThread)
{
    ZuPlatform::ThreadRef ref = 0;
    if (ZuPlatform::openThread(std::uintptr_t(hThread), &ref) != ZuPlatform::ThreadOk)
        return false;
    return d->state->removeOpened(ref);
}

int ZuThreadKeeper::checkInterval() const
{
    return d->timer.isActive() ? d->timer.interval() : 0;
}

void ZuThreadKeeper::setCheckInterval(int nMilliseconds)
{
    if (nMilliseconds <= 0) {
        d->timer.stop();
        return;
    }
    d->timer.start(nMilliseconds);
}

void ZuThreadKeeper::setProcessors(const ZuProcessorSet &processors)
{
    const std::shared_ptr<ZuThreadKeeperState> state = d->state;
    QVector<ZuPinResult> vecFailures;
    {
        std::unique_lock<std::mutex> locker(state->mutex);
        state->processors = processors;
        // While there is no set the threads keep their affinity.
        if (processors.isEmpty())
            return;
        const ZuProcessorSet available = ZuThreadAffinityPrivate::availableNow();
        std::vector<quint64> vecEnded;
        for (auto &entry : state->mapThreads) {
            KeptThread &thread = entry.second;
            if (thread.ref != 0 && state->pinLocked(thread, available, vecFailures) == Ended)
                vecEnded.push_back(entry.first);
        }
        for (quint64 nEntry : vecEnded)
            state->dropLocked(nEntry);
    }
    ZuThreadKeeperState::report(state, vecFailures);
}

int ZuThreadKeeper::checkThreads()
{
    const std::shared_ptr<ZuThreadKeeperState> state = d->state;
    QVector<ZuPinResult> vecFailures;
    int nRepinned = 0;
    {
        std::unique_lock<std::mutex> locker(state->mutex);
        if (state->mapThreads.empty())
            return 0;
        const bool bPinning = !state->processors.isEmpty();
        const ZuProcessorSet available = bPinning ? ZuThreadAffinityPrivate::availableNow() : ZuProcessorSet();
        std::vector<quint64> vecEnded;
        std::vector<int> vecIds;
        for (auto &entry : state->mapThreads) {
            KeptThread &thread = entry.second;
            if (thread.ref == 0)
                continue;
            // Ended, or its id passed to another thread (on Linux): dropped
            // also while there is no set to keep it on.
            std::uint64_t nIdentity = 0;
            if (ZuPlatform::threadIdentity(thread.ref, &nIdentity) != ZuPlatform::ThreadOk
                || nIdentity != thread.nIdentity) {
                vecEnded.push_back(entry.first);
                continue;
            }
            if (!bPinning)
                continue;
            const ZuPlatform::ThreadResult read = ZuPlatform::threadAffinity(thread.ref, &vecIds);
            if (read == ZuPlatform::ThreadFinished) {
                vecEnded.push_back(entry.first);
                continue;
            }
            if (read != ZuPlatform::ThreadOk || thread.applied.isEmpty())
                continue;
            // Moved onto a processor it was not given, or off one it was
            // given that can be used now.
            const ZuProcessorSet actual = ZuThreadAffinityPrivate::toSet(vecIds);
            const bool bDrifted = !actual.subtracted(thread.applied).isEmpty()
                                  || !thread.applied.intersected(available).subtracted(actual).isEmpty();
            if (!bDrifted)
                continue;
            // The pin checks the identity again, right before it sets; a
            // refusal is signalled and not counted.
            switch (state->pinLocked(thread, available, vecFailures)) {
            case Pinned:
                ++nRepinned;
                break;
            case NotPinned:
                break;
            case Ended:
                vecEnded.push_back(entry.first);
                break;
            }
        }
        for (quint64 nEntry : vecEnded)
            state->dropLocked(nEntry);
    }
    ZuThreadKeeperState::report(state, vecFailures);
    return nRepinned;
}
