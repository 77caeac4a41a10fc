#include "zuthreadaffinity.h"
#include "zuthreadaffinity_p.h"

#include "zuprocessoravailability.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QSemaphore>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>
#include <QtCore/QThread>


#if !defined(Q_OS_WIN)
#  include <pthread.h>
static_assert(sizeof(pthread_t) <= sizeof(ZuNativeThread), "a pthread_t fits a ZuNativeThread");
#endif

// What a ZuPinResult holds, shared between its copies.
class ZuPinResultData : public QSharedData
{
public:
    ZuPinResult::Error m_error = ZuPinResult::NoError;
    unsigned long m_nSystemError = 0;
    int m_nPinned = 0;
    int m_nFailed = 0;
    ZuProcessorSet m_requested;
    ZuProcessorSet m_applied;
    ZuProcessorSet m_unavailable;
    ZuProcessorSet m_beyondReach;
    ZuProcessorSet m_otherGroups;
};

ZuPinResult::ZuPinResult() : d(new ZuPinResultData) {}
ZuPinResult::ZuPinResult(const ZuPinResult &other) = default;
ZuPinResult &ZuPinResult::operator=(const ZuPinResult &other) = default;
ZuPinResult::~ZuPinResult() = default;

bool ZuPinResult::isPinned() const { return d->m_error == NoError; }
bool ZuPinResult::isComplete() const { return isPinned() && notApplied().isEmpty(); }
ZuPinResult::Error ZuPinResult::error() const { return d->m_error; }
unsigned long ZuPinResult::systemError() const { return d->m_nSystemError; }
ZuProcessorSet ZuPinResult::requested() const { return d->m_requested; }
ZuProcessorSet ZuPinResult::applied() const { return d->m_applied; }
ZuProcessorSet ZuPinResult::notApplied() const { return d->m_unavailable.united(d->m_beyondReach).united(d->m_otherGroups); }
ZuProcessorSet ZuPinResult::unavailable() const { return d->m_unavailable; }
ZuProcessorSet ZuPinResult::beyondReach() const { return d->m_beyondReach; }
ZuProcessorSet ZuPinResult::otherGroups() const { return d->m_otherGroups; }
int ZuPinResult::pinnedThreads() const { return d->m_nPinned; }
int ZuPinResult::failedThreads() const { return d->m_nFailed; }

QString ZuPinResult::errorString() const
{
    QStringList lstParts;
    switch (d->m_error) {
    case NoError:
        break;
    case EmptySet:
        lstParts << QStringLiteral("no processor was asked for");
        break;
    case NoAvailableProcessor:
        lstParts << QStringLiteral("none of the processors %1 is available").arg(d->m_requested.toListText());
        break;
    case NoReachableProcessor:
        lstParts << QStringLiteral("the processors %1 are beyond the reach of a 32-bit process")
                        .arg(d->m_beyondReach.toListText());
        break;
    case ThreadFinished:
        lstParts << QStringLiteral("the thread has finished");
        break;
    case ForeignThread:
        lstParts << QStringLiteral("the thread belongs to another process");
        break;
    case ThreadUnreachable:
        lstParts << QStringLiteral("the thread ran no event loop in time");
        break;
    case SystemRefused:
        lstParts << QStringLiteral("the system refused (error %1)").arg(d->m_nSystemError);
        break;
    }
    if (d->m_error != NoError && d->m_error != NoReachableProcessor && d->m_nFailed == 0)
        return lstParts.join(QStringLiteral("; "));
    if (!d->m_unavailable.isEmpty() && d->m_error != NoAvailableProcessor)
        lstParts << QStringLiteral("%1 not available").arg(d->m_unavailable.toListText());
    if (!d->m_beyondReach.isEmpty() && d->m_error != NoReachableProcessor)
        lstParts << QStringLiteral("%1 beyond the reach of a 32-bit process").arg(d->m_beyondReach.toListText());
    if (!d->m_otherGroups.isEmpty())
        lstParts << QStringLiteral("%1 in processor groups this thread was not given").arg(d->m_otherGroups.toListText());
    if (d->m_nFailed > 0)
        lstParts << QStringLiteral("%1 of %2 threads not pinned").arg(d->m_nFailed).arg(d->m_nFailed + d->m_nPinned);
    return lstParts.join(QStringLiteral("; "));
}

ZuProcessorSet ZuThreadAffinityPrivate::availableNow()
{
    ZuProcessorAvailability availability;
    availability.refresh();
    return availability.availableProcessors();
}

ZuProcessorSet ZuThreadAffinityPrivate::toSet(const std::vector<int> &vecIds)
{
    ZuProcessorSet set;
    for (int nId : vecIds)
        set.insert(nId);
    return set;
}

std::vector<int> ZuThreadAffinityPrivate::toIds(const ZuProcessorSet &processors)
{
    std::vector<int> vecIds;
    vecIds.reserve(std::size_t(processors.count()));
    for (int nId : processors)
        vecIds.push_back(nId);
    return vecIds;
}

ZuPinResult ZuThreadAffinityPrivate::failure(ZuPinResult::Error error, const ZuProcessorSet &requested,
                                             unsigned long nSystemError)
{
    ZuPinResult result;
    result.d->m_error = error;
    result.d->m_requested = requested;
    result.d->m_nSystemError = nSystemError;
    result.d->m_nFailed = 1;
    return result;
}

ZuPinResult ZuThreadAffinityPrivate::openFailure(ZuPlatform::ThreadResult result, const ZuProcessorSet &requested)
{
    switch (result) {
    case ZuPlatform::ThreadFinished:
        return failure(ZuPinResult::ThreadFinished, requested);
    case ZuPlatform::ThreadForeign:
        return failure(ZuPinResult::ForeignThread, requested);
    default:
        return failure(ZuPinResult::SystemRefused, requested, ZuPlatform::lastErrorCode());
    }
}

ZuPinResult ZuThreadAffinityPrivate::pin(ZuPlatform::ThreadRef ref, const ZuProcessorSet &processors,
                                         const ZuProcessorSet &available, int nSpread,
                                         const std::uint64_t *pIdentity)
{
    if (processors.isEmpty())
        return failure(ZuPinResult::EmptySet, processors);
    ZuPinResult result;
    result.d->m_requested = processors;
    result.d->m_unavailable = processors.subtracted(available);
    ZuProcessorSet usable = processors.intersected(available);
    if (usable.isEmpty()) {
        ZuPinResult refused = failure(ZuPinResult::NoAvailableProcessor, processors);
        refused.d->m_unavailable = result.d->m_unavailable;
        return refused;
    }
    const int nReach = ZuPlatform::affinityMaskBits();
    if (nReach > 0 && nReach < ZuPlatform::ProcessorsPerGroup) {
        for (int nId : usable) {
            if (nId % ZuPlatform::ProcessorsPerGroup >= nReach)
                result.d->m_beyondReach.insert(nId);
        }
        usable = usable.subtracted(result.d->m_beyondReach);
        if (usable.isEmpty()) {
            ZuPinResult refused = failure(ZuPinResult::NoReachableProcessor, processors);
            refused.d->m_unavailable = result.d->m_unavailable;
            refused.d->m_beyondReach = result.d->m_beyondReach;
            return refused;
        }
    }
    const std::vector<int> vecUsable = toIds(usable);
    // The identity is read right before the change, so that the window in
    // which the thread could end and its id pass to another is as short as
    // the system allows (Linux has no call that sets the affinity of a
    // thread named by anything steadier than its id).
    if (pIdentity) {
        std::uint64_t nNow = 0;
        if (ZuPlatform::threadIdentity(ref, &nNow) != ZuPlatform::ThreadOk || nNow != *pIdentity) {
            ZuPinResult ended = failure(ZuPinResult::ThreadFinished, processors);
            ended.d->m_unavailable = result.d->m_unavailable;
            ended.d->m_beyondReach = result.d->m_beyondReach;
            return ended;
        }
    }
    std::vector<int> vecApplied;
    const ZuPlatform::ThreadResult set = ZuPlatform::setThreadAffinity(ref, vecUsable, nSpread, &vecApplied);
    if (set != ZuPlatform::ThreadOk) {
        ZuPinResult refused = openFailure(set, processors);
        refused.d->m_unavailable = result.d->m_unavailable;
        refused.d->m_beyondReach = result.d->m_beyondReach;
        return refused;
    }
    result.d->m_applied = toSet(vecApplied);
    result.d->m_otherGroups = usable.subtracted(result.d->m_applied);
    result.d->m_nPinned = 1;
    return result;
}

ZuPinResult ZuThreadAffinityPrivate::pinOpened(ZuPlatform::ThreadResult opened, ZuPlatform::ThreadRef ref,
                                               const ZuProcessorSet &processors, int nSpread)
{
    if (processors.isEmpty())
        return failure(ZuPinResult::EmptySet, processors);
    if (opened != ZuPlatform::ThreadOk)
        return openFailure(opened, processors);
    const ZuPinResult result = pin(ref, processors, availableNow(), nSpread);
    ZuPlatform::closeThread(ref);
    return result;
}

void ZuThreadAffinityPrivate::addThread(ZuPinResult &total, const ZuPinResult &one)
{
    total.d->m_nPinned += one.d->m_nPinned;
    total.d->m_nFailed += one.d->m_nFailed;
    total.d->m_applied = total.d->m_applied.united(one.d->m_applied);
    total.d->m_unavailable = total.d->m_unavailable.united(one.d->m_unavailable);
    total.d->m_beyondReach = total.d->m_beyondReach.united(one.d->m_beyondReach);
    // A processor that one thread was not given but another was is applied.
    total.d->m_otherGroups = total.d->m_otherGroups.united(one.d->m_otherGroups).subtracted(total.d->m_applied);
    if (one.d->m_error != ZuPinResult::NoError && total.d->m_nPinned == 0) {
        total.d->m_error = one.d->m_error;
        total.d->m_nSystemError = one.d->m_nSystemError;
    } else if (total.d->m_nPinned > 0) {
        total.d->m_error = ZuPinResult::NoError;
    }
}

ZuPinResult ZuThreadAffinity::pinCurrentThread(const ZuProcessorSet &processors, int nSpread)
{
    ZuPlatform::ThreadRef ref = 0;
    const ZuPlatform::ThreadResult opened =
        processors.isEmpty() ? ZuPlatform::ThreadOk : ZuPlatform::openCurrentThread(&ref);
    return ZuThreadAffinityPrivate::pinOpened(opened, ref, processors, nSpread);
}

ZuPinResult ZuThreadAffinity::pinThread(QThread *pThread, const ZuProcessorSet &processors, int nSpread,
                                        int nTimeoutMs)
{
    if (pThread == QThread::currentThread())
        return pinCurrentThread(processors, nSpread);
    if (processors.isEmpty())
        return ZuThreadAffinityPrivate::failure(ZuPinResult::EmptySet, processors);
    if (!pThread || !pThread->isRunning())
        return ZuThreadAffinityPrivate::failure(ZuPinResult::ThreadFinished, processors);
    // The answer comes back through a state that outlives a timed-out wait.
    struct Exchange
    {
        QSemaphore done;
        ZuPinResult result;
    };
    const QSharedPointer<Exchange> exchange(new Exchange);
    QObject *pContext = new QObject;
    pContext->moveToThread(pThread);
    QObject::connect(pThread, &QThread::finished, pContext, &QObject::deleteLater);
    const bool bQueued = QMetaObject::invokeMethod(
        pContext,
        [pContext, exchange, processors, nSpread]() {
            exchange->result = pinCurrentThread(processors, nSpread);
            exchange->done.release();
            delete pContext;
        },
        Qt::QueuedConnection);
    if (!bQueued) {
        delete pContext;
        return ZuThreadAffinityPrivate::failure(ZuPinResult::ThreadUnreachable, processors);
    }
    if (!exchange->done.tryAcquire(1, nTimeoutMs))
        return ZuThreadAffinityPrivate::failure(ZuPinResult::ThreadUnreachable, processors);
    return exchange->result;
}

ZuPinResult ZuThreadAffinity::pinNativeThread(ZuNativeThread hThread, const ZuProcessorSet &processors, int nSpread)
{
    ZuPlatform::ThreadRef ref = 0;
    const ZuPlatform::ThreadResult opened =
        processors.isEmpty() ? ZuPlatform::ThreadOk : ZuPlatform::openThread(std::uintptr_t(hThread), &ref);
    return ZuThreadAffinityPrivate::pinOpened(opened, ref, processors, nSpread);
}

ZuPinResult ZuThreadAffinity::pinProcessThreads(const ZuProcessorSet &processors, bool bIncludeMainThread)
{
    if (processors.isEmpty())
        return ZuThreadAffinityPrivate::failure(ZuPinResult::EmptySet, processors);
    std::vector<ZuPlatform::ThreadRef> vecRefs;
    const ZuPlatform::ThreadResult listed = ZuPlatform::openProcessThreads(&vecRefs);
    if (listed != ZuPlatform::ThreadOk)
        return ZuThreadAffinityPrivate::openFailure(listed, processors);
    // Each thread's identity, read as close to the list as can be: a
    // thread that ends while the others are pinned, and whose id the system
    // gives to another (Linux), is not pinned in its place.
    std::vector<std::uint64_t> vecIdentities(vecRefs.size(), 0);
    std::vector<bool> vecListed(vecRefs.size(), false);
    for (std::size_t i = 0; i < vecRefs.size(); ++i)
        vecListed[i] = ZuPlatform::threadIdentity(vecRefs[i], &vecIdentities[i]) == ZuPlatform::ThreadOk;
    const ZuProcessorSet available = ZuThreadAffinityPrivate::availableNow();
    ZuPinResult total;
    total.d->m_requested = processors;
    int nSpread = 0;
    for (std::size_t i = 0; i < vecRefs.size(); ++i) {
        const ZuPlatform::ThreadRef ref = vecRefs[i];
        if (!vecListed[i]) {
            ZuPlatform::closeThread(ref);
            continue;
        }
#if !defined(Q_OS_WIN)
        if (!bIncludeMainThread && ref == ZuPlatform::ThreadRef(QCoreApplication::applicationPid()))
            continue;
#else
        Q_UNUSED(bIncludeMainThread);
#endif
        const ZuPinResult one =
            ZuThreadAffinityPrivate::pin(ref, processors, available, nSpread++, &vecIdentities[i]);
        // A thread that ended since the list was taken is no failure.
        if (one.error() != ZuPinResult::ThreadFinished)
            ZuThreadAffinityPrivate::addThread(total, one);
        ZuPlatform::closeThread(ref);
    }
    return total;
}

ZuProcessorSet ZuThreadAffinity::currentThreadAffinity()
{
    ZuPlatform::ThreadRef ref = 0;
    if (ZuPlatform::openCurrentThread(&ref) != ZuPlatform::ThreadOk)
        return ZuProcessorSet();
    std::vector<int> vecIds;
    ZuPlatform::threadAffinity(ref, &vecIds);
    ZuPlatform::closeThread(ref);
    return ZuThreadAffinityPrivate::toSet(vecIds);
}

ZuProcessorSet ZuThreadAffinity::nativeThreadAffinity(ZuNativeThread hThread)
{
    ZuPlatform::ThreadRef ref = 0;
    if (ZuPlatform::openThread(std::uintptr_t(hThread), &ref) != ZuPlatform::ThreadOk)
        return ZuProcessorSet();
    std::vector<int> vecIds;
    ZuPlatform::threadAffinity(ref, &vecIds);
    ZuPlatform::closeThread(ref);
    return ZuThreadAffinityPrivate::toSet(vecIds);
}

int ZuThreadAffinity::groupReach()
{
    return ZuPlatform::affinityMaskBits();
}
