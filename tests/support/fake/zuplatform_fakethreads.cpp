// The thread functions of the fake backend: they answer from the fake's own
// table of threads (fakethreadtable.h) and never reach the system. A test
// program links them (zucpuinfo_fakeosthreads) in place of the system's
// thread calls, which zucpuinfo_fakeos links.

#include "fakeplatform.h"
#include "fakethreadtable.h"
#include "zuplatform.h"

#include <algorithm>

using FakeThreads::FakeThread;
using FakeThreads::ThreadTable;
using FakeThreads::allFakeIds;
using FakeThreads::threadTable;

namespace {

// Counts a call of a thread function (FakePlatform::threadCalls()).
void countCall()
{
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    ++threadTable().nCalls;
}

} // namespace

namespace FakePlatform {

std::uintptr_t currentThreadRef()
{
    ZuPlatform::ThreadRef ref = 0;
    ZuPlatform::openCurrentThread(&ref);
    return ref;
}

} // namespace FakePlatform

namespace ZuPlatform {

ThreadResult openCurrentThread(ThreadRef *pRef)
{
    countCall();
    thread_local std::uintptr_t nOwnRef = 0;
    ThreadTable &table = threadTable();
    if (nOwnRef == 0) {
        const std::vector<int> vecIds = allFakeIds();
        std::lock_guard<std::mutex> lock(table.mutex);
        nOwnRef = table.nNext++;
        FakeThread &thread = table.mapThreads[nOwnRef];
        thread = FakeThread{ vecIds, false };
        thread.nIdentity = table.nNextIdentity++;
    }
    *pRef = nOwnRef;
    return ThreadOk;
}

ThreadResult openThread(std::uintptr_t nNativeHandle, ThreadRef *pRef)
{
    countCall();
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.mapThreads.find(nNativeHandle);
    if (it == table.mapThreads.end())
        return ThreadForeign;
    if (it->second.bFinished || it->second.bForeign)
        return ThreadFinished;
    *pRef = nNativeHandle;
    return ThreadOk;
}

ThreadResult openProcessThreads(std::vector<ThreadRef> *pRefs)
{
    countCall();
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    pRefs->clear();
    for (const auto &entry : table.mapThreads) {
        if (!entry.second.bFinished && !entry.second.bForeign)
            pRefs->push_back(entry.first);
    }
    return ThreadOk;
}

void closeThread(ThreadRef ref)
{
    countCall();
}

bool threadRunning(ThreadRef ref)
{
    countCall();
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.mapThreads.find(ref);
    return it != table.mapThreads.end() && !it->second.bFinished && !it->second.bForeign;
}

bool sameThread(ThreadRef a, ThreadRef b)
{
    countCall();
    return a == b;
}

std::uintptr_t threadKey(ThreadRef ref)
{
    countCall();
    return ref;
}

ThreadResult threadIdentity(ThreadRef ref, std::uint64_t *pIdentity)
{
    countCall();
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.mapThreads.find(ref);
    if (it == table.mapThreads.end() || it->second.bFinished || it->second.bForeign)
        return ThreadFinished;
    *pIdentity = it->second.nIdentity;
    return ThreadOk;
}

int affinityMaskBits()
{
    countCall();
    std::lock_guard<std::mutex> lock(threadTable().mutex);
    return threadTable().nMaskBits;
}

ThreadResult setThreadAffinity(ThreadRef ref, const std::vector<int> &vecIds, int nSpread,
                               std::vector<int> *pApplied)
{
    countCall();
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    ++table.nSetCalls;
    const auto it = table.mapThreads.find(ref);
    if (it == table.mapThreads.end() || it->second.bFinished)
        return ThreadFinished;
    if (table.bRefused || vecIds.empty())
        return ThreadRefused;
    std::vector<int> vecApplied = vecIds;
    if (table.nMaskBits > 0) {
        std::vector<int> vecGroups;
        for (int nId : vecIds) {
            if (nId % 64 < table.nMaskBits && (vecGroups.empty() || vecGroups.back() != nId / 64))
                vecGroups.push_back(nId / 64);
        }
        if (vecGroups.empty())
            return ThreadRefused;
        const int nCount = int(vecGroups.size());
        const int nGroup = vecGroups[std::size_t(((nSpread % nCount) + nCount) % nCount)];
        vecApplied.clear();
        for (int nId : vecIds) {
            if (nId / 64 == nGroup && nId % 64 < table.nMaskBits)
                vecApplied.push_back(nId);
        }
    }
    it->second.vecAffinity = vecApplied;
    if (pApplied)
        *pApplied = vecApplied;
    return ThreadOk;
}

ThreadResult threadAffinity(ThreadRef ref, std::vector<int> *pIds)
{
    countCall();
    ThreadTable &table = threadTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    ++table.nReadCalls;
    const auto it = table.mapThreads.find(ref);
    if (it == table.mapThreads.end() || it->second.bFinished)
        return ThreadFinished;
    *pIds = it->second.vecAffinity;
    return ThreadOk;
}

} // namespace ZuPlatform

