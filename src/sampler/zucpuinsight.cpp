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

struct CZuCpuBreakdown::Data
{
    ZuPlatform::TimeSplitReader reader;
    std::vector<ZuBreakdown::Counters> vecLast;
    std::vector<ZuBreakdown::Counters> vecNow;
    int nCount = 0;
    QString strError;

    bool read(std::vector<ZuBreakdown::Counters> &vec)
    {
        std::string strReason;
        if (!reader.read(vec.empty() ? 0 : &vec[0], nCount, &strReason)) {
            strError = QString::fromStdString(strReason);
            return false;
        }
        strError.clear();
        return true;
    }
};

CZuCpuBreakdown::CZuCpuBreakdown() : m_pData(new Data)
{
    m_pData->nCount = CZuCpuInfoEx::GetCpuNumber();
    m_pData->vecLast.assign(std::size_t(m_pData->nCount), ZuBreakdown::Counters());
    m_pData->vecNow = m_pData->vecLast;
    m_pData->read(m_pData->vecLast);
}

CZuCpuBreakdown::~CZuCpuBreakdown() { delete m_pData; }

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
    QVector<ZuCpuTimeSplit> vecSplits;
    m_pData->vecNow = m_pData->vecLast;
    if (!m_pData->read(m_pData->vecNow))
        return vecSplits;
    vecSplits.reserve(m_pData->nCount);
    QVector<double> vecFractions(ZuCpuTimeSplit::KindCount, 0.0);
    for (int i = 0; i < m_pData->nCount; ++i) {
        const ZuBreakdown::Counters &now = m_pData->vecNow[std::size_t(i)];
        const ZuBreakdown::Counters &last = m_pData->vecLast[std::size_t(i)];
        // A counter that went back (iowait does) counts no time.
        double adDelta[ZuBreakdown::KindCount];
        double dTotal = 0.0;
        for (int k = 0; k < ZuBreakdown::KindCount; ++k) {
            adDelta[k] = now.an[k] > last.an[k] ? double(now.an[k] - last.an[k]) : 0.0;
            dTotal += adDelta[k];
        }
        if (dTotal <= 0.0) {
            vecSplits.append(ZuCpuTimeSplit());
            continue;
        }
        for (int k = 0; k < ZuBreakdown::KindCount; ++k)
            vecFractions[k] = adDelta[k] / dTotal;
        vecSplits.append(ZuCpuTimeSplit::fromFractions(vecFractions, dTotal / 1e7));
    }
    m_pData->vecLast.swap(m_pData->vecNow);
    return vecSplits;
}

QString CZuCpuBreakdown::errorString() const { return m_pData->strError; }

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

QVector<ZuCpuClock> ZuCpuClock::read()
{
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    const std::vector<ZuClock::Clock> vecClocks = ZuPlatform::readProcessorClocks(nCount);
    QVector<ZuCpuClock> vecResult;
    vecResult.reserve(nCount);
    for (int i = 0; i < nCount; ++i) {
        if (std::size_t(i) >= vecClocks.size()) {
            vecResult.append(make(NotAvailable, 0, QStringLiteral("the system lists no such processor")));
            continue;
        }
        const ZuClock::Clock &clock = vecClocks[std::size_t(i)];
        vecResult.append(make(Source(clock.source), qint64(clock.nKHz),
                              QString::fromStdString(clock.strReason)));
    }
    return vecResult;
}

// CZuOwnShare

struct CZuOwnShare::Data
{
    ZuPlatform::OwnTimeCounters counters;
    int nCount = 0;
    std::vector<uint64_t> vecLast;
    std::vector<uint64_t> vecNow;
    std::chrono::steady_clock::time_point last;
    QString strReason;
};

CZuOwnShare::CZuOwnShare() : m_pData(new Data)
{
    m_pData->nCount = CZuCpuInfoEx::GetCpuNumber();
    std::string strReason;
    if (!m_pData->counters.open(m_pData->nCount, &strReason)) {
        m_pData->strReason = QString::fromStdString(strReason);
        return;
    }
    m_pData->vecLast.assign(std::size_t(m_pData->nCount), 0);
    m_pData->vecNow = m_pData->vecLast;
    m_pData->last = std::chrono::steady_clock::now();
    if (!m_pData->counters.read(&m_pData->vecLast[0], m_pData->nCount))
        m_pData->strReason = QStringLiteral("the counters cannot be read");
}

CZuOwnShare::~CZuOwnShare() { delete m_pData; }

bool CZuOwnShare::isAvailable() const { return m_pData->counters.isOpen(); }
QString CZuOwnShare::reason() const { return m_pData->strReason; }

QVector<double> CZuOwnShare::sample()
{
    QVector<double> vecShares;
    if (!m_pData->counters.isOpen())
        return vecShares;
    if (!m_pData->counters.read(&m_pData->vecNow[0], m_pData->nCount)) {
        m_pData->strReason = QStringLiteral("the counters cannot be read");
        return vecShares;
    }
    m_pData->strReason.clear();
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    const double dElapsed =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_pData->last).count());
    vecShares.reserve(m_pData->nCount);
    for (int i = 0; i < m_pData->nCount; ++i) {
        const uint64_t nNow = m_pData->vecNow[std::size_t(i)];
        const uint64_t nLast = m_pData->vecLast[std::size_t(i)];
        vecShares.append(dElapsed > 0.0 && nNow > nLast ? double(nNow - nLast) / dElapsed : 0.0);
    }
    m_pData->vecLast.swap(m_pData->vecNow);
    m_pData->last = now;
    return vecShares;
}

QVector<qint64> CZuOwnShare::totalNanoseconds() const
{
    QVector<qint64> vec;
    for (uint64_t n : m_pData->vecLast)
        vec.append(qint64(n));
    return vec;
}
