// The cost of applying the choice to threads, on the real Linux backend:
// one pin against the bare system call, a keeper re-pinning 64 threads
// after a change and checking them when nothing changed, and a pinned
// pool's cost per runnable against a plain QThreadPool running the same
// small runnable.

#include "zuthreadaffinity.h"
#include "zuthreadkeeper.h"
#include "zuthreadpoolpinner.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// Two sets to go between, of the processors this process may use.
struct TwoSets
{
    ZuProcessorSet first;
    ZuProcessorSet second;
    TwoSets()
    {
        const ZuProcessorSet all = ZuThreadAffinity::currentThreadAffinity();
        first = all;
        second = all;
        if (all.count() > 1)
            second.remove(all.last());
    }
};

void BM_PinFloor(benchmark::State &state)
{
    const TwoSets sets;
    cpu_set_t first, second;
    sets.first.toCpuSet(&first, sizeof(first));
    sets.second.toCpuSet(&second, sizeof(second));
    bool bFirst = true;
    for (auto _ : state) {
        sched_setaffinity(0, sizeof(cpu_set_t), bFirst ? &first : &second);
        bFirst = !bFirst;
    }
    sched_setaffinity(0, sizeof(cpu_set_t), &first);
}
BENCHMARK(BM_PinFloor);

void BM_PinCurrentThread(benchmark::State &state)
{
    const TwoSets sets;
    bool bFirst = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZuThreadAffinity::pinCurrentThread(bFirst ? sets.first : sets.second));
        bFirst = !bFirst;
    }
    ZuThreadAffinity::pinCurrentThread(sets.first);
}
BENCHMARK(BM_PinCurrentThread);

// Threads that wait, registered with a keeper, until the bench ends.
class ParkedThreads
{
public:
    ParkedThreads(ZuThreadKeeper &keeper, int nCount)
    {
        for (int i = 0; i < nCount; ++i) {
            m_vecThreads.emplace_back([this, &keeper]() {
                keeper.addCurrentThread();
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_nReady;
                m_condition.notify_all();
                m_condition.wait(lock, [this]() { return m_bRelease; });
            });
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this, nCount]() { return m_nReady == nCount; });
    }
    ~ParkedThreads()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bRelease = true;
            m_condition.notify_all();
        }
        for (std::thread &thread : m_vecThreads)
            thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_nReady = 0;
    bool m_bRelease = false;
    std::vector<std::thread> m_vecThreads;
};

void BM_KeeperRepin64(benchmark::State &state)
{
    const TwoSets sets;
    ZuThreadKeeper keeper;
    keeper.setCheckInterval(0);
    keeper.setProcessors(sets.first);
    ParkedThreads threads(keeper, 64);
    bool bFirst = false;
    for (auto _ : state) {
        keeper.setProcessors(bFirst ? sets.first : sets.second);
        bFirst = !bFirst;
    }
    if (keeper.threadCount() != 64)
        state.SkipWithError("the threads did not all register");
}
BENCHMARK(BM_KeeperRepin64)->Unit(benchmark::kMicrosecond);

void BM_KeeperCheck64(benchmark::State &state)
{
    const TwoSets sets;
    ZuThreadKeeper keeper;
    keeper.setCheckInterval(0);
    keeper.setProcessors(sets.second);
    ParkedThreads threads(keeper, 64);
    int nRepinned = 0;
    for (auto _ : state)
        nRepinned += keeper.checkThreads();
    if (nRepinned != 0)
        state.SkipWithError("a check re-pinned a thread that had not drifted");
}
BENCHMARK(BM_KeeperCheck64)->Unit(benchmark::kMicrosecond);

// The small runnable: a few hundred nanoseconds of arithmetic.
void smallWork()
{
    unsigned int nValue = 1;
    for (int i = 0; i < 300; ++i)
        nValue = nValue * 1664525u + 1013904223u;
    benchmark::DoNotOptimize(nValue);
}

const int RunnablesPerIteration = 2000;

// Runs the small runnable RunnablesPerIteration times per iteration
// through the start function, and waits for the pool.
template <typename Start>
void runPool(benchmark::State &state, QThreadPool &pool, Start start)
{
    for (auto _ : state) {
        for (int i = 0; i < RunnablesPerIteration; ++i)
            start(std::function<void()>(smallWork));
        pool.waitForDone();
    }
    state.SetItemsProcessed(state.iterations() * RunnablesPerIteration);
}

void BM_PoolPlain(benchmark::State &state)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    runPool(state, pool, [&pool](std::function<void()> function) { pool.start(std::move(function)); });
}
BENCHMARK(BM_PoolPlain)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PoolPinned(benchmark::State &state)
{
    const TwoSets sets;
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    ZuThreadPoolPinner pinner(&pool);
    pinner.setProcessors(sets.first);
    runPool(state, pool, [&pinner](std::function<void()> function) { pinner.start(std::move(function)); });
}
BENCHMARK(BM_PoolPinned)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Plain and pinned in turn in one loop, so that both see the same state of
// the machine: the time of each, and the pinned one's over the plain one's.
void BM_PoolPinnedAgainstPlain(benchmark::State &state)
{
    const TwoSets sets;
    QThreadPool plainPool, pinnedPool;
    plainPool.setMaxThreadCount(4);
    pinnedPool.setMaxThreadCount(4);
    ZuThreadPoolPinner pinner(&pinnedPool);
    pinner.setProcessors(sets.first);
    double dPlain = 0, dPinned = 0;
    const auto batch = [](QThreadPool &pool, const std::function<void(std::function<void()>)> &start) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < RunnablesPerIteration; ++i)
            start(std::function<void()>(smallWork));
        pool.waitForDone();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    };
    const auto plain = [&]() {
        dPlain += batch(plainPool, [&plainPool](std::function<void()> f) { plainPool.start(std::move(f)); });
    };
    const auto pinned = [&]() {
        dPinned += batch(pinnedPool, [&pinner](std::function<void()> f) { pinner.start(std::move(f)); });
    };
    // Each goes first every other time, so that neither gains from the order.
    bool bPlainFirst = true;
    for (auto _ : state) {
        if (bPlainFirst) {
            plain();
            pinned();
        } else {
            pinned();
            plain();
        }
        bPlainFirst = !bPlainFirst;
    }
    const double dRunnables = double(state.iterations()) * RunnablesPerIteration;
    state.counters["plain_ns"] = dPlain / dRunnables;
    state.counters["pinned_ns"] = dPinned / dRunnables;
    state.counters["ratio"] = dPinned / dPlain;
}
BENCHMARK(BM_PoolPinnedAgainstPlain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
