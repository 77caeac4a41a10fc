#include "zuthreadkeeper.h"
#include "zuthreadaffinity_p.h"

#include "zuselectionfollower.h"

#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QVector>

#include <algorithm>
#include <vector>

namespace {

// One registered thread.
struct KeptThread
{
    ZuPlatform::ThreadRef ref;    // 0 while a QThread waits to be reached
    QThread *pQThread;            // the QThread it registered as, or null
    int nSpread;                  // its place in the spread over processor groups
    std::vector<int> vecApplied;  // what it was given last; empty before its first pin
};

// Whether the increasing ids hold nId.
bool holds(const std::vector<int> &vecIds, int nId)
{
    std::size_t nLow = 0, nHigh = vecIds.size();
    while (nLow < nHigh) {
        const std::size_t nMiddle = nLow + (nHigh - nLow) / 2;
        if (vecIds[nMiddle] < nId)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle;
    }
    return nLow < vecIds.size() && vecIds[nLow] == nId;
}

} // namespace

class ZuThreadKeeperPrivate
{
public:
    explicit ZuThreadKeeperPrivate(ZuThreadKeeper *pKeeper) : q(pKeeper) {}

    // Pins one thread to the set (with the mutex held); false when it ended.
    bool pinLocked(KeptThread &thread, const ZuProcessorSet &available, QVector<ZuPinResult> &vecFailures);
    // Drops the entries at the given places (with the mutex held).
    void dropLocked(std::vector<std::size_t> &vecPlaces);
    // The lowest place in the spread that no registered thread holds, so
    // that a thread that replaces one that stopped takes its group (with
    // the mutex held).
    int freeSpreadLocked() const;
    // The place of the calling thread's entry, or -1 (with the mutex held).
    int findCurrentLocked(ZuPlatform::ThreadRef ref) const;
    // Registers the calling thread, as pQThread when given.
    ZuPinResult addCurrent(QThread *pQThread);
    // Unregisters a thread as its opening went, and closes it.
    bool removeOpened(ZuPlatform::ThreadResult opened, ZuPlatform::ThreadRef ref);
    void removeQThread(QThread *pQThread);
    void report(const QVector<ZuPinResult> &vecFailures);

    ZuThreadKeeper *const q;
    mutable QMutex mutex;
    std::vector<KeptThread> vecThreads;
    ZuProcessorSet processors;
    QTimer timer;
    ZuSelectionFollower follower;
};

bool ZuThreadKeeperPrivate::pinLocked(KeptThread &thread, const ZuProcessorSet &available,
                                      QVector<ZuPinResult> &vecFailures)
{
    const ZuPinResult result = ZuThreadAffinityPrivate::pin(thread.ref, processors, available, thread.nSpread);
    if (result.error() == ZuPinResult::ThreadFinished)
        return false;
    if (result.isPinned())
        thread.vecApplied = ZuThreadAffinityPrivate::toIds(result.applied());
    else
        vecFailures.append(result);
    return true;
}

void ZuThreadKeeperPrivate::dropLocked(std::vector<std::size_t> &vecPlaces)
{
    std::sort(vecPlaces.rbegin(), vecPlaces.rend());
    for (std::size_t nPlace : vecPlaces) {
        ZuPlatform::closeThread(vecThreads[nPlace].ref);
        vecThreads.erase(vecThreads.begin() + std::ptrdiff_t(nPlace));
    }
}

int ZuThreadKeeperPrivate::freeSpreadLocked() const
{
    std::vector<bool> vecUsed(vecThreads.size() + 1, false);
    for (const KeptThread &thread : vecThreads) {
        if (thread.nSpread >= 0 && std::size_t(thread.nSpread) < vecUsed.size())
            vecUsed[std::size_t(thread.nSpread)] = true;
    }
    return int(std::find(vecUsed.begin(), vecUsed.end(), false) - vecUsed.begin());
}

int ZuThreadKeeperPrivate::findCurrentLocked(ZuPlatform::ThreadRef ref) const
{
    for (std::size_t i = 0; i < vecThreads.size(); ++i) {
        if (vecThreads[i].ref != 0 && ZuPlatform::sameThread(vecThreads[i].ref, ref))
            return int(i);
    }
    return -1;
}

ZuPinResult ZuThreadKeeperPrivate::addCurrent(QThread *pQThread)
{
    ZuPlatform::ThreadRef ref = 0;
    const ZuPlatform::ThreadResult opened = ZuPlatform::openCurrentThread(&ref);
    if (opened != ZuPlatform::ThreadOk)
        return ZuThreadAffinityPrivate::openFailure(opened, ZuProcessorSet());
    QVector<ZuPinResult> vecFailures;
    ZuPinResult result;
    {
        QMutexLocker locker(&mutex);
        int nPlace = findCurrentLocked(ref);
        if (nPlace >= 0) {
            ZuPlatform::closeThread(ref);
        } else {
            // A QThread that waited to be reached takes its entry.
            for (std::size_t i = 0; pQThread && nPlace < 0 && i < vecThreads.size(); ++i) {
                if (vecThreads[i].pQThread == pQThread && vecThreads[i].ref == 0)
                    nPlace = int(i);
            }
            if (nPlace < 0) {
                vecThreads.push_back(KeptThread{ 0, pQThread, freeSpreadLocked(), std::vector<int>() });
                nPlace = int(vecThreads.size()) - 1;
            }
            vecThreads[std::size_t(nPlace)].ref = ref;
        }
        KeptThread &thread = vecThreads[std::size_t(nPlace)];
        if (pQThread)
            thread.pQThread = pQThread;
        if (processors.isEmpty())
            return ZuThreadAffinityPrivate::failure(ZuPinResult::EmptySet, processors);
        result = ZuThreadAffinityPrivate::pin(thread.ref, processors, ZuThreadAffinityPrivate::availableNow(),
                                              thread.nSpread);
        if (result.isPinned())
            thread.vecApplied = ZuThreadAffinityPrivate::toIds(result.applied());
        else
            vecFailures.append(result);
    }
    report(vecFailures);
    return result;
}

bool ZuThreadKeeperPrivate::removeOpened(ZuPlatform::ThreadResult opened, ZuPlatform::ThreadRef ref)
{
    if (opened != ZuPlatform::ThreadOk)
        return false;
    QMutexLocker locker(&mutex);
    const int nPlace = findCurrentLocked(ref);
    ZuPlatform::closeThread(ref);
    if (nPlace < 0)
        return false;
    std::vector<std::size_t> vecPlaces(1, std::size_t(nPlace));
    dropLocked(vecPlaces);
    return true;
}

void ZuThreadKeeperPrivate::removeQThread(QThread *pQThread)
{
    QMutexLocker locker(&mutex);
    std::vector<std::size_t> vecPlaces;
    for (std::size_t i = 0; i < vecThreads.size(); ++i) {
        if (vecThreads[i].pQThread == pQThread)
            vecPlaces.push_back(i);
    }
    dropLocked(vecPlaces);
}

void ZuThreadKeeperPrivate::report(const QVector<ZuPinResult> &vecFailures)
{
    for (const ZuPinResult &result : vecFailures)
        emit q->pinFailed(result);
}

ZuThreadKeeper::ZuThreadKeeper(QObject *parent) : QObject(parent), d(new ZuThreadKeeperPrivate(this))
{
    qRegisterMetaType<ZuPinResult>();
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &ZuThreadKeeper::checkThreads);
    d->timer.start();
}

ZuThreadKeeper::~ZuThreadKeeper()
{
    QMutexLocker locker(&d->mutex);
    for (const KeptThread &thread : d->vecThreads)
        ZuPlatform::closeThread(thread.ref);
    d->vecThreads.clear();
}

void ZuThreadKeeper::follow(const ZuProcessorSelection *pSelection)
{
    d->follower.follow(pSelection, this, [this](const ZuProcessorSet &enabled) { setProcessors(enabled); });
}

ZuProcessorSet ZuThreadKeeper::processors() const
{
    QMutexLocker locker(&d->mutex);
    return d->processors;
}

int ZuThreadKeeper::threadCount() const
{
    QMutexLocker locker(&d->mutex);
    return int(d->vecThreads.size());
}

ZuPinResult ZuThreadKeeper::addCurrentThread()
{
    return d->addCurrent(nullptr);
}

bool ZuThreadKeeper::addThread(QThread *pThread)
{
    if (!pThread || pThread->isFinished())
        return false;
    {
        QMutexLocker locker(&d->mutex);
        for (const KeptThread &thread : d->vecThreads) {
            if (thread.pQThread == pThread)
                return false;
        }
    }
    ZuThreadKeeperPrivate *const pPrivate = d.get();
    // Emitted by the thread itself as it ends, while its id still names it.
    connect(pThread, &QThread::finished, this, [pPrivate, pThread]() { pPrivate->removeQThread(pThread); },
            Qt::DirectConnection);
    connect(pThread, &QObject::destroyed, this, [pPrivate, pThread]() { pPrivate->removeQThread(pThread); },
            Qt::DirectConnection);
    if (pThread == QThread::currentThread()) {
        d->addCurrent(pThread);
        return true;
    }
    {
        QMutexLocker locker(&d->mutex);
        d->vecThreads.push_back(KeptThread{ 0, pThread, d->freeSpreadLocked(), std::vector<int>() });
    }
    if (!pThread->isRunning()) {
        // Emitted in the new thread, before it runs anything of its own.
        connect(pThread, &QThread::started, this, [pPrivate, pThread]() { pPrivate->addCurrent(pThread); },
                Qt::DirectConnection);
        // It may have started in the meantime; then its loop does it below.
        if (!pThread->isRunning())
            return true;
    }
    QObject *pContext = new QObject;
    pContext->moveToThread(pThread);
    connect(pThread, &QThread::finished, pContext, &QObject::deleteLater);
    QPointer<ZuThreadKeeper> keeper(this);
    QMetaObject::invokeMethod(
        pContext,
        [keeper, pPrivate, pThread, pContext]() {
            if (keeper)
                pPrivate->addCurrent(pThread);
            delete pContext;
        },
        Qt::QueuedConnection);
    return true;
}

ZuPinResult ZuThreadKeeper::addNativeThread(ZuNativeThread hThread)
{
    ZuPlatform::ThreadRef ref = 0;
    const ZuPlatform::ThreadResult opened = ZuPlatform::openThread(std::uintptr_t(hThread), &ref);
    if (opened != ZuPlatform::ThreadOk)
        return ZuThreadAffinityPrivate::openFailure(opened, processors());
    QVector<ZuPinResult> vecFailures;
    ZuPinResult result;
    {
        QMutexLocker locker(&d->mutex);
        int nPlace = d->findCurrentLocked(ref);
        if (nPlace >= 0) {
            ZuPlatform::closeThread(ref);
        } else {
            d->vecThreads.push_back(KeptThread{ ref, nullptr, d->freeSpreadLocked(), std::vector<int>() });
            nPlace = int(d->vecThreads.size()) - 1;
        }
        if (d->processors.isEmpty())
            return ZuThreadAffinityPrivate::failure(ZuPinResult::EmptySet, d->processors);
        KeptThread &thread = d->vecThreads[std::size_t(nPlace)];
        result = ZuThreadAffinityPrivate::pin(thread.ref, d->processors, ZuThreadAffinityPrivate::availableNow(),
                                              thread.nSpread);
        if (result.isPinned())
            thread.vecApplied = ZuThreadAffinityPrivate::toIds(result.applied());
        else
            vecFailures.append(result);
    }
    d->report(vecFailures);
    return result;
}

bool ZuThreadKeeper::removeCurrentThread()
{
    ZuPlatform::ThreadRef ref = 0;
    const ZuPlatform::ThreadResult opened = ZuPlatform::openCurrentThread(&ref);
    return d->removeOpened(opened, ref);
}

bool ZuThreadKeeper::removeThread(QThread *pThread)
{
    if (!pThread)
        return false;
    disconnect(pThread, nullptr, this, nullptr);
    const int nBefore = threadCount();
    d->removeQThread(pThread);
    return threadCount() < nBefore;
}

bool ZuThreadKeeper::removeNativeThread(ZuNativeThread hThread)
{
    ZuPlatform::ThreadRef ref = 0;
    const ZuPlatform::ThreadResult opened = ZuPlatform::openThread(std::uintptr_t(hThread), &ref);
    return d->removeOpened(opened, ref);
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
    QVector<ZuPinResult> vecFailures;
    {
        QMutexLocker locker(&d->mutex);
        d->processors = processors;
        // While there is no set the threads keep their affinity.
        if (processors.isEmpty())
            return;
        const ZuProcessorSet available = ZuThreadAffinityPrivate::availableNow();
        std::vector<std::size_t> vecEnded;
        for (std::size_t i = 0; i < d->vecThreads.size(); ++i) {
            KeptThread &thread = d->vecThreads[i];
            if (thread.ref != 0 && !d->pinLocked(thread, available, vecFailures))
                vecEnded.push_back(i);
        }
        d->dropLocked(vecEnded);
    }
    d->report(vecFailures);
}

int ZuThreadKeeper::checkThreads()
{
    QVector<ZuPinResult> vecFailures;
    int nRepinned = 0;
    {
        QMutexLocker locker(&d->mutex);
        if (d->vecThreads.empty() || d->processors.isEmpty())
            return 0;
        const ZuProcessorSet available = ZuThreadAffinityPrivate::availableNow();
        std::vector<std::size_t> vecEnded;
        std::vector<int> vecIds;
        for (std::size_t i = 0; i < d->vecThreads.size(); ++i) {
            KeptThread &thread = d->vecThreads[i];
            if (thread.ref == 0)
                continue;
            const ZuPlatform::ThreadResult read = ZuPlatform::threadAffinity(thread.ref, &vecIds);
            if (read == ZuPlatform::ThreadFinished) {
                vecEnded.push_back(i);
                continue;
            }
            if (read != ZuPlatform::ThreadOk || thread.vecApplied.empty())
                continue;
            // Moved onto a processor it was not given, or off one it was
            // given that can be used now.
            bool bDrifted = false;
            for (int nId : vecIds)
                bDrifted = bDrifted || !holds(thread.vecApplied, nId);
            for (int nId : thread.vecApplied) {
                bDrifted = bDrifted
                           || (available.contains(nId) && !holds(vecIds, nId));
            }
            if (!bDrifted)
                continue;
            // Only a thread that still runs in this process is pinned again:
            // a Linux thread id may have been given to another thread since.
            if (!ZuPlatform::threadRunning(thread.ref) || !d->pinLocked(thread, available, vecFailures))
                vecEnded.push_back(i);
            else
                ++nRepinned;
        }
        d->dropLocked(vecEnded);
    }
    d->report(vecFailures);
    return nRepinned;
}
