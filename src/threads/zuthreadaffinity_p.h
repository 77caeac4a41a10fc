#ifndef ZUTHREADAFFINITY_P_H
#define ZUTHREADAFFINITY_P_H

// The pinning that every form shares, on threads as the platform layer
// opens them. Internal to the threads layer.

#include "zuthreadaffinity.h"

#include "zuplatform.h"

#include <vector>

class ZuThreadAffinityPrivate
{
public:
    // The processors the application can use now.
    static ZuProcessorSet availableNow();

    // Pins the opened thread to the processors of the request that are in
    // available and within the group reach. With pIdentity, only while the
    // ref names the thread whose ZuPlatform::threadIdentity() that was: a
    // thread that is not that one any more is ThreadFinished and keeps its
    // affinity.
    static ZuPinResult pin(ZuPlatform::ThreadRef ref, const ZuProcessorSet &processors,
                           const ZuProcessorSet &available, int nSpread,
                           const std::uint64_t *pIdentity = nullptr);

    // pin() for a thread as its opening went, against the processors
    // available now, and closes it; an empty request is refused first.
    static ZuPinResult pinOpened(ZuPlatform::ThreadResult opened, ZuPlatform::ThreadRef ref,
                                 const ZuProcessorSet &processors, int nSpread);
    // A result that pinned nothing, for the reason given.
    static ZuPinResult failure(ZuPinResult::Error error, const ZuProcessorSet &requested,
                               unsigned long nSystemError = 0);
    // A result for a thread the platform could not open.
    static ZuPinResult openFailure(ZuPlatform::ThreadResult result, const ZuProcessorSet &requested);
    // Adds one thread's result to that of several threads.
    static void addThread(ZuPinResult &total, const ZuPinResult &one);

    static ZuProcessorSet toSet(const std::vector<int> &vecIds);
    static std::vector<int> toIds(const ZuProcessorSet &processors);
};

#endif // ZUTHREADAFFINITY_P_H
