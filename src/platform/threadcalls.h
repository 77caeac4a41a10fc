#ifndef THREADCALLS_H
#define THREADCALLS_H

// The system's thread calls behind the thread functions of zuplatform.h,
// with the same meaning: the real backend hands those functions on to
// these, and the fake backend does too unless a test asks for its own
// table of threads. One source file per system.

#include "zuplatform.h"

namespace ZuThreadCalls {

using ZuPlatform::ThreadRef;
using ZuPlatform::ThreadResult;

ThreadResult openCurrentThread(ThreadRef *pRef);
ThreadResult openThread(std::uintptr_t nNativeHandle, ThreadRef *pRef);
ThreadResult openProcessThreads(std::vector<ThreadRef> *pRefs);
void closeThread(ThreadRef ref);
bool threadRunning(ThreadRef ref);
bool sameThread(ThreadRef a, ThreadRef b);
std::uintptr_t threadKey(ThreadRef ref);
ThreadResult threadIdentity(ThreadRef ref, std::uint64_t *pIdentity);
int affinityMaskBits();
ThreadResult setThreadAffinity(ThreadRef ref, const std::vector<int> &vecIds, int nSpread,
                               std::vector<int> *pApplied);
ThreadResult threadAffinity(ThreadRef ref, std::vector<int> *pIds);

} // namespace ZuThreadCalls

#endif // THREADCALLS_H
