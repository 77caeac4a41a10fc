#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

// Small helpers shared by the bench programs.

#include "alloccount.h"

#include <QtCore/QQueue>
#include <QtCore/QtGlobal>

#include <benchmark/benchmark.h>

namespace BenchSupport {

// Empties a queue without giving back its storage, as a caller that reuses
// one queue for every sample would (in Qt 5, clear() frees the storage).
inline void emptyKeepingCapacity(QQueue<float> &que)
{
    que.erase(que.begin(), que.end());
}

inline uint64_t allocationsSince(const AllocCount::Counts &start)
{
    const AllocCount::Counts end = AllocCount::now();
    return AllocCount::countsMalloc() ? end.nMalloc - start.nMalloc : end.nNew - start.nNew;
}

// Heap allocations per iteration of the loop that ran since start.
inline void reportAllocations(benchmark::State &state, const AllocCount::Counts &start,
                              const char *pszName = "allocs")
{
    const double dCalls = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters[pszName] = benchmark::Counter(double(allocationsSince(start)) / dCalls);
}

} // namespace BenchSupport

#endif // BENCHSUPPORT_H
