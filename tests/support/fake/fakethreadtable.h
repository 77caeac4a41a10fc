#ifndef FAKETHREADTABLE_H
#define FAKETHREADTABLE_H

// The fake's table of threads, which the fake machine's knobs
// (fakeplatform.h) set and reset, and which the fake thread functions
// (zuplatform_fakethreads.cpp) answer from, in the test programs that link
// them in place of the system's thread calls.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace FakeThreads {

struct FakeThread
{
    std::vector<int> vecAffinity;
    bool bFinished;
    // What threadIdentity() reads: a new one when the ref is given again.
    std::uint64_t nIdentity = 0;
    // The ref names a thread of another process now.
    bool bForeign = false;
};

struct ThreadTable
{
    std::mutex mutex;
    std::map<std::uintptr_t, FakeThread> mapThreads;
    std::uintptr_t nNext = 1;
    int nMaskBits = 0;
    bool bRefused = false;
    int nSetCalls = 0;
    int nReadCalls = 0;
    int nCalls = 0;
    std::uint64_t nNextIdentity = 1;
};

// The one table of the program.
ThreadTable &threadTable();
// Every processor id of the fake machine: a new thread's affinity.
std::vector<int> allFakeIds();

} // namespace FakeThreads

#endif // FAKETHREADTABLE_H
