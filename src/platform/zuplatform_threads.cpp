// The real backend's thread functions: the system's own calls.

#include "threadcalls.h"

namespace ZuPlatform {

ThreadResult openCurrentThread(ThreadRef *pRef)
{
    return ZuThreadCalls::openCurrentThread(pRef);
}

ThreadResult openThread(std::uintptr_t nNativeHandle, ThreadRef *pRef)
{
    return ZuThreadCalls::openThread(nNativeHandle, pRef);
}

ThreadResult openProcessThreads(std::vector<ThreadRef> *pRefs)
{
    return ZuThreadCalls::openProcessThreads(pRefs);
}

void closeThread(ThreadRef ref)
{
    ZuThreadCalls::closeThread(ref);
}

bool threadRunning(ThreadRef ref)
{
    return ZuThreadCalls::threadRunning(ref);
}

bool sameThread(ThreadRef a, ThreadRef b)
{
    return ZuThreadCalls::sameThread(a, b);
}

std::uintptr_t threadKey(ThreadRef ref)
{
    return ZuThreadCalls::threadKey(ref);
}

ThreadResult threadIdentity(ThreadRef ref, std::uint64_t *pIdentity)
{
    return ZuThreadCalls::threadIdentity(ref, pIdentity);
}

int affinityMaskBits()
{
    return ZuThreadCalls::affinityMaskBits();
}

ThreadResult setThreadAffinity(ThreadRef ref, const std::vector<int> &vecIds, int nSpread,
                               std::vector<int> *pApplied)
{
    return ZuThreadCalls::setThreadAffinity(ref, vecIds, nSpread, pApplied);
}

ThreadResult threadAffinity(ThreadRef ref, std::vector<int> *pIds)
{
    return ZuThreadCalls::threadAffinity(ref, pIds);
}

} // namespace ZuPlatform
