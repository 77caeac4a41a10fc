// The sampler on the real Linux backend against the cheapest possible read
// of the same data: one pread of /proc/stat into a buffer, on a descriptor
// kept open, without parsing.

#include "benchsupport.h"
#include "procstat.h"
#include "zucpuinfoex.h"
#include "zucpuinsight.h"
#include "zuprocessoravailability.h"

#include <QtCore/QQueue>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Every benchmark of this program reports the same counters (the CSV
// output wants one set for all).
void reportCounters(benchmark::State &state, const AllocCount::Counts &start, double dBytes)
{
    BenchSupport::reportAllocations(state, start);
    state.counters["bytes"] = benchmark::Counter(dBytes);
    state.counters["cpus"] = benchmark::Counter(CZuCpuInfoEx::GetCpuNumber());
}

void BM_ProcStatFloor(benchmark::State &state)
{
    const int nDescriptor = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (nDescriptor < 0) {
        state.SkipWithError(std::strerror(errno));
        return;
    }
    std::vector<char> vecBuffer(65536);
    ssize_t nBytes = 0;
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        nBytes = ::pread(nDescriptor, &vecBuffer[0], vecBuffer.size(), 0);
        benchmark::DoNotOptimize(nBytes);
        benchmark::ClobberMemory();
    }
    reportCounters(state, start, double(nBytes));
    ::close(nDescriptor);
    if (nBytes <= 0)
        state.SkipWithError("pread of /proc/stat read nothing");
}

// The floor and a second pread at the end of the text, which finds the end
// of the file: what a reader that does not know the file's size pays at least.
void BM_ProcStatFloorAndEnd(benchmark::State &state)
{
    const int nDescriptor = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (nDescriptor < 0) {
        state.SkipWithError(std::strerror(errno));
        return;
    }
    std::vector<char> vecBuffer(65536);
    ssize_t nBytes = 0;
    ssize_t nEnd = 0;
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        nBytes = ::pread(nDescriptor, &vecBuffer[0], vecBuffer.size(), 0);
        nEnd = ::pread(nDescriptor, &vecBuffer[0] + nBytes, vecBuffer.size() - std::size_t(nBytes),
                       off_t(nBytes));
        benchmark::DoNotOptimize(nEnd);
        benchmark::ClobberMemory();
    }
    reportCounters(state, start, double(nBytes));
    ::close(nDescriptor);
    if (nBytes <= 0 || nEnd != 0)
        state.SkipWithError("pread of /proc/stat did not read the whole text");
}

// GetCpuUsage in a loop, each time followed by a refresh of pAvailability
// when there is one, as a refresh of the panel takes them.
void measureSamples(benchmark::State &state, ZuProcessorAvailability *pAvailability)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    CZuCpuInfoEx sampler;
    QQueue<float> que;
    que.reserve(nCpus);
    float fMean = 0.0f;
    bool bChanged = false;
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        BenchSupport::emptyKeepingCapacity(que);
        fMean = sampler.GetCpuUsage(que);
        benchmark::DoNotOptimize(fMean);
        if (pAvailability)
            bChanged = pAvailability->refresh() || bChanged;
    }
    reportCounters(state, start, 0.0);
    if (que.size() != nCpus)
        state.SkipWithError("the sample did not hold one value per processor");
    if (bChanged)
        state.SkipWithError("the availability changed while measured");
}

void BM_GetCpuUsage(benchmark::State &state)
{
    measureSamples(state, 0);
}

// The floor and GetCpuUsage in turn, in one loop, each timed on its own:
// both see the same state of the machine, so their ratio holds steadier
// than that of two benchmarks run one after the other.
void BM_SamplerAgainstFloor(benchmark::State &state)
{
    const int nDescriptor = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (nDescriptor < 0) {
        state.SkipWithError(std::strerror(errno));
        return;
    }
    std::vector<char> vecBuffer(65536);
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    CZuCpuInfoEx sampler;
    QQueue<float> que;
    que.reserve(nCpus);
    typedef std::chrono::steady_clock Clock;
    Clock::duration floorTime(0);
    Clock::duration sampleTime(0);
    ssize_t nBytes = 0;
    float fMean = 0.0f;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        nBytes = ::pread(nDescriptor, &vecBuffer[0], vecBuffer.size(), 0);
        benchmark::DoNotOptimize(nBytes);
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        BenchSupport::emptyKeepingCapacity(que);
        fMean = sampler.GetCpuUsage(que);
        benchmark::DoNotOptimize(fMean);
        const Clock::time_point t2 = Clock::now();
        floorTime += t1 - t0;
        sampleTime += t2 - t1;
    }
    ::close(nDescriptor);
    const double dIterations = double(state.iterations());
    const double dFloor = std::chrono::duration<double, std::nano>(floorTime).count() / dIterations;
    const double dSample = std::chrono::duration<double, std::nano>(sampleTime).count() / dIterations;
    state.counters["floor_ns"] = benchmark::Counter(dFloor);
    state.counters["sample_ns"] = benchmark::Counter(dSample);
    state.counters["ratio"] = benchmark::Counter(dFloor > 0 ? dSample / dFloor : 0.0);
    state.counters["cpus"] = benchmark::Counter(nCpus);
    if (nBytes <= 0 || que.size() != nCpus)
        state.SkipWithError("a read or a sample failed");
}

// What the backend does with the text once read: pick out every
// processor's fields and write the records, on one reading of this machine's
// /proc/stat.
void BM_ProcStatParse(benchmark::State &state)
{
    ProcStat::FileReader reader("/proc/stat");
    if (!reader.read()) {
        state.SkipWithError(std::strerror(errno));
        return;
    }
    const std::string strText(reader.data(), reader.size());
    const std::size_t nCpus = std::size_t(CZuCpuInfoEx::GetCpuNumber());
    std::vector<ProcStat::ProcessorTicks> vecHeld(nCpus, ProcStat::ProcessorTicks());
    std::vector<unsigned char> vecRecords(nCpus * ProcStat::RecordSize);
    const long nTicksPerSecond = sysconf(_SC_CLK_TCK);
    std::size_t nLines = 0;
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        nLines = ProcStat::holdProcessorTicks(strText.data(), strText.size(), &vecHeld[0], nCpus);
        ProcStat::encodeRecords(&vecHeld[0], nCpus, nTicksPerSecond, &vecRecords[0]);
        benchmark::DoNotOptimize(nLines);
        benchmark::ClobberMemory();
    }
    reportCounters(state, start, double(strText.size()));
    if (nLines != nCpus)
        state.SkipWithError("not every processor has a line");
}

// One availability refresh on a steady machine: one pread of the online
// list, one sched_getaffinity, a pass over the processors.
void BM_Availability(benchmark::State &state)
{
    ZuProcessorAvailability availability;
    availability.refresh();
    bool bChanged = false;
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state)
        bChanged = availability.refresh() || bChanged;
    reportCounters(state, start, 0.0);
    if (bChanged)
        state.SkipWithError("the availability changed while measured");
}

void BM_GetCpuUsageAndAvailability(benchmark::State &state)
{
    ZuProcessorAvailability availability;
    availability.refresh();
    measureSamples(state, &availability);
}

// The time split on the real backend, in turn in one loop: the sampler and
// the split as a panel's refresh takes them (the split taking the columns
// of the sampler's own reading of /proc/stat), then the split once more at
// once, which finds no reading newer than its last and reads the file
// itself. The sampler alone, with no split reader, is BM_GetCpuUsage.
void BM_SamplerAndSplit(benchmark::State &state)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    CZuCpuInfoEx sampler;
    CZuCpuBreakdown breakdown;
    QQueue<float> que;
    que.reserve(nCpus);
    typedef std::chrono::steady_clock Clock;
    Clock::duration sharedTime(0);
    Clock::duration ownTime(0);
    int nSplits = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        BenchSupport::emptyKeepingCapacity(que);
        benchmark::DoNotOptimize(sampler.GetCpuUsage(que));
        nSplits = breakdown.sample().size();
        const Clock::time_point t1 = Clock::now();
        nSplits += breakdown.sample().size();
        const Clock::time_point t2 = Clock::now();
        sharedTime += t1 - t0;
        ownTime += t2 - t1;
    }
    const double dIterations = double(state.iterations());
    state.counters["sample_split_ns"] = benchmark::Counter(std::chrono::duration<double, std::nano>(sharedTime).count() / dIterations);
    state.counters["own_split_ns"] = benchmark::Counter(std::chrono::duration<double, std::nano>(ownTime).count() / dIterations);
    state.counters["cpus"] = benchmark::Counter(nCpus);
    if (que.size() != nCpus || nSplits != 2 * nCpus)
        state.SkipWithError("a sample or a split failed");
}

// The clocks on the real backend: each processor's scaling_cur_freq through
// its descriptor kept open, or /proc/cpuinfo where there is no cpufreq.
void BM_Clocks(benchmark::State &state)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    int nClocks = 0;
    for (auto _ : state)
        nClocks = ZuCpuClock::read().size();
    state.counters["cpus"] = benchmark::Counter(nCpus);
    if (nClocks != nCpus)
        state.SkipWithError("not one clock per processor");
}

} // namespace

BENCHMARK(BM_ProcStatFloor);
BENCHMARK(BM_ProcStatFloorAndEnd);
BENCHMARK(BM_GetCpuUsage);
BENCHMARK(BM_ProcStatParse);
BENCHMARK(BM_SamplerAgainstFloor);
BENCHMARK(BM_Availability);
BENCHMARK(BM_GetCpuUsageAndAvailability);
BENCHMARK(BM_SamplerAndSplit);
BENCHMARK(BM_Clocks);

BENCHMARK_MAIN();
