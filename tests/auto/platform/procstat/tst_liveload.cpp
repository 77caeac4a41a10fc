// The sampler of the shared library, with its real backend, on the machine
// the test runs on.

#include "zucpuinfoex.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QtTest>

#include <atomic>
#include <cmath>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// The highest-numbered processor this process may run on, or -1. Not the
// lowest: processor 0 is the first in any numbering, so it would not show
// a sampler that confuses a processor's place with its number.
int lastAllowedProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return -1;
    for (int i = CPU_SETSIZE - 1; i >= 0; --i) {
        if (CPU_ISSET(i, &set))
            return i;
    }
    return -1;
}

// The sampler's index of the processor with the given id, or -1.
int indexOfProcessor(int nId)
{
    for (int i = 0; i < CZuCpuInfoEx::GetCpuNumber(); ++i) {
        if (CZuCpuInfoEx::GetProcessorId(i) == nId)
            return i;
    }
    return -1;
}

// Keeps one processor busy from a thread pinned to it.
class BusyThread
{
public:
    explicit BusyThread(int nProcessor)
        : m_bStop(false)
        , m_nPinned(0)
        , m_thread(&BusyThread::run, this, nProcessor)
    {
        while (m_nPinned.load() == 0)
            std::this_thread::yield();
    }

    ~BusyThread()
    {
        m_bStop = true;
        m_thread.join();
    }

    bool pinned() const { return m_nPinned.load() > 0; }

private:
    void run(int nProcessor)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(nProcessor, &set);
        const bool bPinned = pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
        m_nPinned = bPinned ? 1 : -1;
        volatile unsigned long nSpin = 0;
        while (!m_bStop.load(std::memory_order_relaxed))
            nSpin = nSpin + 1;
    }

    std::atomic<bool> m_bStop;
    std::atomic<int> m_nPinned;
    std::thread m_thread;
};

} // namespace

class TestLiveLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void processorCountIsConfiguredCount();
    void fractionsAreFractions();
    void busyProcessorShowsLoad();
};

void TestLiveLoad::processorCountIsConfiguredCount()
{
    QCOMPARE(long(CZuCpuInfoEx::GetCpuNumber()), sysconf(_SC_NPROCESSORS_CONF));
}

void TestLiveLoad::fractionsAreFractions()
{
    CZuCpuInfoEx sampler;
    QQueue<float> queue;
    for (int nSample = 0; nSample < 20; ++nSample) {
        QTest::qWait(20);
        queue.clear();
        const float fMean = sampler.GetCpuUsage(queue);
        QCOMPARE(queue.size(), CZuCpuInfoEx::GetCpuNumber());
        QVERIFY(std::isfinite(fMean));
        QVERIFY2(fMean >= 0.0f && fMean <= 100.0f, qPrintable(QString::number(fMean)));
        for (float fFraction : queue)
            QVERIFY2(fFraction >= 0.0f && fFraction <= 1.0f, qPrintable(QString::number(fFraction)));
    }
}

void TestLiveLoad::busyProcessorShowsLoad()
{
    const int nProcessor = lastAllowedProcessor();
    const int nIndex = indexOfProcessor(nProcessor);
    if (nProcessor < 0 || nIndex < 0)
        QSKIP("no processor of the affinity set is among the sampled ones");
    BusyThread busy(nProcessor);
    if (!busy.pinned())
        QSKIP("cannot pin a thread to a processor here");

    // Each window is about a second of one processor kept busy by the
    // thread; a sampler that reads the wrong processor or the wrong
    // counters sees well under half of it. A machine too busy to let the
    // thread run gets several tries before the test gives up.
    CZuCpuInfoEx sampler;
    float fBest = -1.0f;
    QElapsedTimer deadline;
    deadline.start();
    while (fBest <= 0.5f && deadline.elapsed() < 15000) {
        QTest::qWait(1000);
        QQueue<float> queue;
        sampler.GetCpuUsage(queue);
        QCOMPARE(queue.size(), CZuCpuInfoEx::GetCpuNumber());
        fBest = qMax(fBest, queue.at(nIndex));
    }
    QVERIFY2(fBest > 0.5f, qPrintable(QStringLiteral("processor %1 (index %2) showed at most %3")
                                          .arg(nProcessor).arg(nIndex).arg(fBest)));
}

QTEST_GUILESS_MAIN(TestLiveLoad)

#include "tst_liveload.moc"
