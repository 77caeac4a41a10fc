#include "zucpuinsight.h"

#include "zucpuinfoex.h"
#include "zuinsight.h"
#include "zuplatform.h"

#include <chrono>
#include <vector>

static_assert(int(ZuCpuTimeSplit::KindCount) == int(ZuBreakdown::KindCount),
              "the public kinds are the platform's, in the same order");
static_assert(int(ZuCpuTimeSplit::Idle) == int(ZuBreakdown::Idle)
                  && int(ZuCpuTimeSplit::Steal) == int(ZuBreakdown::Steal)
                  && int(ZuCpuTimeSplit::Dpc) == int(ZuBreakdown::Dpc),
              "the public kinds are the platform's, in the same order");
static_assert(int(ZuCpuClock::CpuFreq) == int(ZuClock::CpuFreq)
                  && int(ZuCpuClock::PowerInformation) == int(ZuClock::PowerInformation),
              "the public clock sources are the platform's");

// ZuCpuTimeSplit

class ZuCpuTimeSplit::Data : public QSharedData
{
public:
    Data() : bValid(false), dSeconds(0.0)
    {
        for (double &d : adFraction)
            d = 0.0;
    }
    bool bValid;
    double dSeconds;
    double adFraction[KindCount];
};

ZuCpuTimeSplit::ZuCpuTimeSplit() : d(new Data) {}
ZuCpuTimeSplit::ZuCpuTimeSplit(const ZuCpuTimeSplit &other) = default;
ZuCpuTimeSplit &ZuCpuTimeSplit::operator=(const ZuCpuTimeSplit &other) = default;
ZuCpuTimeSplit::~ZuCpuTimeSplit() = default;

bool ZuCpuTimeSplit::isValid() const { return d->bValid; }

double ZuCpuTimeSplit::fraction(Kind kind) const
{
    return kind >= 0 && kind < KindCount ? d->adFraction[kind] : 0.0;
}

double ZuCpuTimeSplit::busy() const
{
    double dBusy = 0.0;
    for (int k = 0; k < KindCount; ++k)
        if (k != Idle && k != IoWait)
            dBusy += d->adFraction[k];
    return dBusy;
}

double ZuCpuTimeSplit::seconds() const { return d->dSeconds; }

ZuCpuTimeSplit ZuCpuTimeSplit::fromFractions(const QVector<double> &vecFractions, double dSeconds)
{
    ZuCpuTimeSplit split;
    split.d->bValid = true;
    split.d->dSeconds = dSeconds;
    for (int k = 0; k < KindCount && k < vecFractions.size(); ++k)
        split.d->adFraction[k] = vecFractions[k];
    return split;
}

QString ZuCpuTimeSplit::kindName(Kind kind)
{
    static const char *const apszNames[KindCount] = {
        "user", "nice", "system", "irq", "softirq", "iowait", "steal", "guest", "dpc", "interrupt", "idle"};
    return kind >= 0 && kind < KindCount ? QString::fromLatin1(apszNames[kind]) : QString();
}

// CZuCpuBreakdown

class CZuCpuBreakdownPrivate
{
public:
    ZuPlatform::TimeSplitReader reader;
    std::vector<ZuBreakdown::Counters> vecLast;
    std::vector<ZuBreakdown::Counters> vecNow;
    // Which processors the last read wrote into vecNow.
    std::vector<unsigned char> vecRead;
    // The splits handed out by the last sample(): rewritten in place by
    // the next one when the caller no longer holds them, made anew when it
    // does.
    QVector<ZuCpuTimeSplit> vecSplits;
    int nCount = 0;
    QString strError;

    bool read(std::vector<ZuBreakdown::Counters> &vec, unsigned char *pbRead)
    {
        std::string strReason;
        if (!reader.read(vec.empty() ? 0 : &vec[0], pbRead, nCount, &strReason)) {
            strError = QString::fromStdString(strReason);
            return false;
        }
        if (!strError.isEmpty())
            strError.clear();
        return true;
    }

    // The splits of the interval from vecLast to vecNow into vecSplits.
    void makeSplits()
    {
        if (!vecSplits.isDetached() || vecSplits.size() != nCount)
            vecSplits = QVector<ZuCpuTimeSplit>(nCount);
        ZuCpuTimeSplit *pSplits = vecSplits.data();
        for (int i = 0; i < nCount; ++i) {
            const ZuBreakdown::Counters &now = vecNow[std::size_t(i)];
            const ZuBreakdown::Counters &last = vecLast[std::size_t(i)];
            // A counter that went back (iowait does) counts no time.
            double adDelta[ZuBreakdown::KindCount];
            double dTotal = 0.0;
            for (int k = 0; k < ZuBreakdown::KindCount; ++k) {
                adDelta[k] = now.an[k] > last.an[k] ? double(now.an[k] - last.an[k]) : 0.0;
                dTotal += adDelta[k];
            }
            // Detaches the split only if someone else still holds it.
            ZuCpuTimeSplit::Data *pSplit = pSplits[i].d.data();
            if (dTotal <= 0.0) {
                pSplit->bValid = false;
                pSplit->dSeconds = 0.0;
                for (double &dFraction : pSplit->adFraction)
                    dFraction = 0.0;
                continue;
            }
            pSplit->bValid = true;
            pSplit->dSeconds = dTotal / 1e7;
            // A kind that counted no time is 0 exactly, as 0 / dTotal is:
            // most kinds count none in most intervals, and a division
            // costs more than the rest of the loop.
            for (int k = 0; k < ZuBreakdown::KindCount; ++k)
                pSplit->adFraction[k] = adDelta[k] != 0.0 ? adDelta[k] / dTotal : 0.0;
        }
    }
};

CZuCpuBreakdown::CZuCpuBreakdown() : d(new CZuCpuBreakdownPrivate)
{
    d->nCount = CZuCpuInfoEx::GetCpuNumber();
    d->vecLast.assign(std::size_t(d->nCount), ZuBreakdown::Counters());
    d->vecNow = d->vecLast;
    d->vecRead.assign(std::size_t(d->nCount), 0);
    d->read(d->vecLast, 0);
}

CZuCpuBreakdown::~CZuCpuBreakdown() { delete d; }

QVector<ZuCpuTimeSplit::Kind> CZuCpuBreakdown::kinds()
{
    QVector<ZuCpuTimeSplit::Kind> vecKinds;
    const unsigned nMask = ZuPlatform::timeSplitKinds();
    for (int k = 0; k < ZuCpuTimeSplit::KindCount; ++k)
        if (nMask & (1u << k))
            vecKinds.append(ZuCpuTimeSplit::Kind(k));
    return vecKinds;
}

QVector<ZuCpuTimeSplit> CZuCpuBreakdown::sample()
{
    // vecNow holds the reading before the last one: what the read does not
    // write (offline processors) is taken from the last one, so that such a
    // processor counts no time, as if the read had started from a copy.
    if (!d->read(d->vecNow, d->vecRead.empty() ? 0 : &d->vecRead[0]))
        return QVector<ZuCpuTimeSplit>();
    for (int i = 0; i < d->nCount; ++i)
        if (!d->vecRead[std::size_t(i)])
            d->vecNow[std::size_t(i)] = d->vecLast[std::size_t(i)];
    d->makeSplits();
    d->vecLast.swap(d->vecNow);
    return d->vecSplits;
}

QString CZuCpuBreakdown::errorString() const { return d->strError; }

// ZuCpuClock

class ZuCpuClock::Data : public QSharedData
{
public:
    Source source = NotAvailable;
    qint64 nKiloHertz = 0;
    QString strReason;
};

ZuCpuClock::ZuCpuClock() : d(new Data) {}
ZuCpuClock::ZuCpuClock(const ZuCpuClock &other) = default;
ZuCpuClock &ZuCpuClock::operator=(const ZuCpuClock &other) = default;
ZuCpuClock::~ZuCpuClock() = default;

bool ZuCpuClock::isAvailable() const { return d->source != NotAvailable; }
qint64 ZuCpuClock::kiloHertz() const { return d->nKiloHertz; }
double ZuCpuClock::megaHertz() const { return double(d->nKiloHertz) / 1000.0; }
ZuCpuClock::Source ZuCpuClock::source() const { return d->source; }
QString ZuCpuClock::reason() const { return d->strReason; }

ZuCpuClock ZuCpuClock::make(Source source, qint64 nKiloHertz, const QString &strReason)
{
    ZuCpuClock clock;
    if (source == NotAvailable || nKiloHertz <= 0) {
        clock.d->strReason = strReason;
        return clock;
    }
    clock.d->source = source;
    clock.d->nKiloHertz = nKiloHertz;
    return clock;
}

// The clocks read() handed out last, per thread, and the platform's
// figures they were made from: a clock whose figures did not change and
// that nobody holds any more is kept as it is, one that changed is
// rewritten in place, so that a steady reading allocates nothing.
class ZuCpuClockCache
{
public:
    QVector<ZuCpuClock> vecClocks;
    std::vector<ZuClock::Clock> vecRead;
    std::vector<ZuClock::Clock> vecMade;

    static void set(ZuCpuClock &clock, const ZuClock::Clock &figures)
    {
        ZuCpuClock::Data *pData = clock.d.data();
        if (figures.source == ZuClock::NotAvailable || qint64(figures.nKHz) <= 0) {
            pData->source = ZuCpuClock::NotAvailable;
            pData->nKiloHertz = 0;
            pData->strReason = QString::fromStdString(figures.strReason);
            return;
        }
        pData->source = ZuCpuClock::Source(figures.source);
        pData->nKiloHertz = qint64(figures.nKHz);
        pData->strReason.clear();
    }

    static bool same(const ZuClock::Clock &a, const ZuClock::Clock &b)
    {
        return a.source == b.source && a.nKHz == b.nKHz && a.strReason == b.strReason;
    }

    QVector<ZuCpuClock> read()
    {
        const int nCount = CZuCpuInfoEx::GetCpuNumber();
        ZuPlatform::readProcessorClocks(nCount, vecRead);
        bool bFresh = false;
        if (!vecClocks.isDetached() || vecClocks.size() != nCount) {
            vecClocks = QVector<ZuCpuClock>(nCount);
            bFresh = true;
        }
        vecMade.resize(std::size_t(nCount));
        ZuCpuClock *pClocks = vecClocks.data();
        for (int i = 0; i < nCount; ++i) {
            ZuCpuClock &clock = pClocks[i];
            if (std::size_t(i) >= vecRead.size()) {
                clock = ZuCpuClock::make(ZuCpuClock::NotAvailable, 0,
                                         QStringLiteral("the system lists no such processor"));
                vecMade[std::size_t(i)].strReason.assign(1, '\0'); // matches no reading
                continue;
            }
            const ZuClock::Clock &figures = vecRead[std::size_t(i)];
            if (!bFresh && clock.d.constData()->ref.loadRelaxed() == 1 && same(figures, vecMade[std::size_t(i)]))
                continue;
            set(clock, figures);
            vecMade[std::size_t(i)] = figures;
        }
        return vecClocks;
    }
};

QVector<ZuCpuClock> ZuCpuClock::read()
{
    static thread_local ZuCpuClockCache cache;
    return cache.read();
}

// CZuOwnShare

class CZuOwnSharePrivate
{
public:
    ZuPlatform::OwnTimeCounters counters;
    int nCount = 0;
    std::vector<uint64_t> vecLast;
    std::vector<uint64_t> vecNow;
    std::chrono::steady_clock::time_point last;
    QString strReason;
};

CZuOwnShare::CZuOwnShare() : d(new CZuOwnSharePrivate)
{
    d->nCount = CZuCpuInfoEx::GetCpuNumber();
    std::string strReason;
    if (!d->counters.open(d->nCount, &strReason)) {
        d->strReason = QString::fromStdString(strReason);
        return;
    }
    d->vecLast.assign(std::size_t(d->nCount), 0);
    d->vecNow = d->vecLast;
    d->last = std::chrono::steady_clock::now();
    if (!d->counters.read(&d->vecLast[0], d->nCount))
        d->strReason = QStringLiteral("the counters cannot be read");
}

CZuOwnShare::~CZuOwnShare() { delete d; }

bool CZuOwnShare::isAvailable() const { return d->counters.isOpen(); }
QString CZuOwnShare::reason() const { return d->strReason; }

QVector<double> CZuOwnShare::sample()
{
    QVector<double> vecShares;
    if (!d->counters.isOpen())
        return vecShares;
    if (!d->counters.read(&d->vecNow[0], d->nCount)) {
        d->strReason = QStringLiteral("the counters cannot be read");
        return vecShares;
    }
    d->strReason.clear();
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    const double dElapsed =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - d->last).count());
    vecShares.reserve(d->nCount);
    for (int i = 0; i < d->nCount; ++i) {
        const uint64_t nNow = d->vecNow[std::size_t(i)];
        const uint64_t nLast = d->vecLast[std::size_t(i)];
        vecShares.append(dElapsed > 0.0 && nNow > nLast ? double(nNow - nLast) / dElapsed : 0.0);
    }
    d->vecLast.swap(d->vecNow);
    d->last = now;
    return vecShares;
}

QVector<qint64> CZuOwnShare::totalNanoseconds() const
{
    QVector<qint64> vec;
    for (uint64_t n : d->vecLast)
        vec.append(qint64(n));
    return vec;
}
