// The component on the fake platform: the sampler's cost as the processor
// count grows, one meter's paint pass, the panel's whole refresh, and the
// processor list model's refresh.
//
// The processor count is cached for the whole process, so one run of this
// program sees one count: ZU_FAKE_CPUS sets it (4 when unset), and the
// bench script runs the program once per count.

#include "benchsupport.h"
#include "fakeinsight.h"
#include "fakeplatform.h"
#include "splitshare.h"
#include "zucpuinfoex.h"
#include "zucpuinsight.h"
#include "zucpuquota.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessormodel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QQueue>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

// Every processor's counters a little further on, by different amounts, so
// that the next sample has a load of its own for each of them.
void advanceCounters(int nCpus, std::mt19937 &random)
{
    std::uniform_int_distribution<int> busy(0, 100000);
    for (int i = 0; i < nCpus; ++i) {
        const int nBusy = busy(random);
        FakePlatform::addTimes(i, 100000 - nBusy, 100000 - nBusy / 2, nBusy / 2);
    }
}

void BM_SamplerFake(benchmark::State &state)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    std::mt19937 random(1);
    advanceCounters(nCpus, random);
    CZuCpuInfoEx sampler;
    // Counters that stay where they are between samples, as on a machine
    // sampled faster than its clock ticks.
    QQueue<float> que;
    que.reserve(nCpus);
    float fMean = 0.0f;
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        BenchSupport::emptyKeepingCapacity(que);
        fMean = sampler.GetCpuUsage(que);
        benchmark::DoNotOptimize(fMean);
    }
    BenchSupport::reportAllocations(state, start);
    if (que.size() != nCpus)
        state.SkipWithError("the sample did not hold one value per processor");
    state.counters["cpus"] = benchmark::Counter(nCpus);
    state.counters["ns/cpu"] = benchmark::Counter(double(nCpus) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate
                                                      | benchmark::Counter::kInvert);
}

// A meter of the given width with a full history (width + 1 samples of
// loads between 0 and 1), in the given look, with or without the hover glyph.
void BM_MeterPaint(benchmark::State &state)
{
    const int nWidth = int(state.range(0));
    const bool bEnabled = state.range(1) != 0;
    const bool bHover = state.range(2) != 0;

    ZuCpuInfoWidget meter;
    meter.setFixedWidth(nWidth);
    meter.setEnabled(bEnabled);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> load(0.0f, 1.0f);
    for (int i = 0; i <= nWidth; ++i)
        meter.addCpuInfo(load(random));
    if (bHover) {
        const QPoint pt(nWidth - 10, 10);
        QMouseEvent move(QEvent::MouseMove, QPointF(pt), QPointF(meter.mapToGlobal(pt)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&meter, &move);
    }

    QImage image(meter.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        meter.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::ClobberMemory();
    }
    BenchSupport::reportAllocations(state, start);
    state.counters["width"] = benchmark::Counter(nWidth);
}

// Fills every history, then times showCpuUsage followed by a paint of
// every meter of the shown panel.
void timeRefreshes(benchmark::State &state, ZuCpuInfoWnd &panel, int nMeterWidth)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    std::mt19937 random(4);
    QList<ZuCpuInfoWidget *> lstMeters = panel.findChildren<ZuCpuInfoWidget *>();
    if (lstMeters.size() != nCpus || lstMeters.first()->width() != nMeterWidth) {
        state.SkipWithError("the panel's meters are not as wide as they should be");
        return;
    }
    for (int i = 0; i <= nMeterWidth; ++i) {
        advanceCounters(nCpus, random);
        panel.showCpuUsage();
    }

    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Moving the counters allocates nothing once every processor has its
    // entry, so the allocations are counted over the whole loop.
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        state.PauseTiming();
        advanceCounters(nCpus, random);
        state.ResumeTiming();
        panel.showCpuUsage();
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::ClobberMemory();
    }
    BenchSupport::reportAllocations(state, start);
    state.counters["cpus"] = benchmark::Counter(nCpus);
}

// The single row, as wide as it takes for 50-pixel meters.
void BM_PanelRefresh(benchmark::State &state)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    const int nMeterWidth = 50;
    ZuCpuInfoWnd panel;
    panel.resize(nMeterWidth * nCpus + 2 * (nCpus - 1) + 2, 22);
    panel.show();
    QCoreApplication::processEvents();
    timeRefreshes(state, panel, nMeterWidth);
}

// The wrapped rows of a full-HD-wide panel with meters at least 8 pixels
// wide (192 a row at 1920 pixels, 8 pixels each, 6 rows at 1024
// processors), ordered by topology.
void BM_PanelRefreshWrapped(benchmark::State &state)
{
    const int nPanelWidth = 1920;
    ZuCpuInfoWnd panel;
    panel.setTopologyOrder(true);
    panel.setMinimumMeterWidth(8);
    panel.resize(nPanelWidth, panel.heightForWidth(nPanelWidth));
    panel.show();
    QCoreApplication::processEvents();
    panel.layout()->activate();
    timeRefreshes(state, panel, 8);
    state.counters["rows"] = benchmark::Counter((panel.height() - 2 + 2) / 22);
}

// The processor list model's refresh, which the QML panel's meters follow:
// one sample, the availability, the histories and one dataChanged over
// every row, with a receiver of it as a view would have.
void BM_ModelRefresh(benchmark::State &state)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    std::mt19937 random(1);
    ZuProcessorModel model;
    model.setRunning(false);
    model.setHistoryLength(81);
    int nChanges = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&nChanges]() { ++nChanges; });
    const AllocCount::Counts start = AllocCount::now();
    for (auto _ : state) {
        state.PauseTiming();
        advanceCounters(nCpus, random);
        state.ResumeTiming();
        model.refresh();
        benchmark::ClobberMemory();
    }
    BenchSupport::reportAllocations(state, start);
    if (nChanges != int(state.iterations()))
        state.SkipWithError("not one dataChanged per refresh");
    state.counters["cpus"] = benchmark::Counter(nCpus);
}

void meterPaintArguments(benchmark::internal::Benchmark *pBenchmark)
{
    pBenchmark->ArgNames({"width", "enabled", "hover"});
    const int anWidths[] = {20, 35, 50};
    for (int nWidth : anWidths) {
        for (int nEnabled = 1; nEnabled >= 0; --nEnabled) {
            for (int nHover = 0; nHover <= 1; ++nHover)
                pBenchmark->Args({nWidth, nEnabled, nHover});
        }
    }
}

} // namespace

// The panel's sampling with every option beyond the load on (the sampler,
// then the time split, the own share, the clocks and the quota, which its
// watch reads once a second, as often as the panel samples) against the
// sampler alone, in turn in one loop on one set of counters, so that both
// see the same machine state and the same load on the host. The counters
// move on between iterations, outside the timed parts, so that every split
// and share is a real one. The sampler alone is timed as with every option
// off: the split reader's registration is taken back while it samples, so
// that its query keeps no columns; the sampler of "every option on" keeps
// them and the split takes them, as a panel's refresh does.
void BM_SamplingAllOptionsAgainstPlain(benchmark::State &state)
{
    const int nCpus = CZuCpuInfoEx::GetCpuNumber();
    std::mt19937 random(1);
    advanceCounters(nCpus, random);
    CZuCpuInfoEx plain;
    CZuCpuInfoEx sampler;
    CZuCpuBreakdown breakdown;
    CZuOwnShare ownShare;
    QQueue<float> quePlain;
    QQueue<float> que;
    quePlain.reserve(nCpus);
    que.reserve(nCpus);
    typedef std::chrono::steady_clock Clock;
    Clock::duration plainTime(0);
    Clock::duration allTime(0);
    // Of the time with every option on, each reading's own share.
    Clock::duration partTimes[4] = { Clock::duration(0), Clock::duration(0), Clock::duration(0),
                                     Clock::duration(0) };
    // The sampler's own share of the time with every option on (its query
    // keeping the columns for the split).
    Clock::duration samplerTime(0);
    std::size_t nSplits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        advanceCounters(nCpus, random);
        for (int i = 0; i < nCpus; ++i) {
            FakeInsight::addTime(i, ZuBreakdown::User, 50000 + uint64_t(i));
            FakeInsight::addTime(i, ZuBreakdown::Idle, 50000);
            FakeInsight::addOwnTime(i, 1000);
        }
        state.ResumeTiming();
        ZuSplitShare::removeReader();
        const Clock::time_point t0 = Clock::now();
        BenchSupport::emptyKeepingCapacity(quePlain);
        benchmark::DoNotOptimize(plain.GetCpuUsage(quePlain));
        const Clock::time_point tPlainEnd = Clock::now();
        ZuSplitShare::addReader();
        const Clock::time_point t1 = Clock::now();
        BenchSupport::emptyKeepingCapacity(que);
        benchmark::DoNotOptimize(sampler.GetCpuUsage(que));
        const Clock::time_point tSplit = Clock::now();
        const QVector<ZuCpuTimeSplit> vecSplits = breakdown.sample();
        const Clock::time_point tShare = Clock::now();
        const QVector<double> vecShares = ownShare.sample();
        const Clock::time_point tClock = Clock::now();
        const QVector<ZuCpuClock> vecClocks = ZuCpuClock::read();
        const Clock::time_point tQuota = Clock::now();
        const ZuCpuQuota quota = ZuCpuQuota::read();
        benchmark::DoNotOptimize(quota);
        const Clock::time_point t2 = Clock::now();
        samplerTime += tSplit - t1;
        partTimes[0] += tShare - tSplit;
        partTimes[1] += tClock - tShare;
        partTimes[2] += tQuota - tClock;
        partTimes[3] += t2 - tQuota;
        nSplits = std::size_t(vecSplits.size()) + std::size_t(vecShares.size()) + std::size_t(vecClocks.size());
        plainTime += tPlainEnd - t0;
        allTime += t2 - t1;
    }
    const double dIterations = double(state.iterations());
    const double dPlain = std::chrono::duration<double, std::nano>(plainTime).count() / dIterations;
    const double dAll = std::chrono::duration<double, std::nano>(allTime).count() / dIterations;
    state.counters["plain_ns"] = benchmark::Counter(dPlain);
    state.counters["all_ns"] = benchmark::Counter(dAll);
    state.counters["ratio"] = benchmark::Counter(dPlain > 0 ? dAll / dPlain : 0.0);
    state.counters["cpus"] = benchmark::Counter(nCpus);
    state.counters["sampler_ns"] = benchmark::Counter(std::chrono::duration<double, std::nano>(samplerTime).count() / dIterations);
    const char *const apszParts[4] = { "split_ns", "own_ns", "clock_ns", "quota_ns" };
    for (int i = 0; i < 4; ++i)
        state.counters[apszParts[i]] = benchmark::Counter(std::chrono::duration<double, std::nano>(partTimes[i]).count() / dIterations);
    if (nSplits != std::size_t(3 * nCpus) || quePlain.size() != nCpus)
        state.SkipWithError("a reading did not give one value per processor");
}

BENCHMARK(BM_SamplerFake);
BENCHMARK(BM_SamplingAllOptionsAgainstPlain);
BENCHMARK(BM_MeterPaint)->Apply(meterPaintArguments);
BENCHMARK(BM_PanelRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelRefreshWrapped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelRefresh)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
