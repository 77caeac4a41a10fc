#include "zucpuinfoex.h"

#include "zulog.h"
#include "zuplatform.h"

#include <cstddef>
#include <cstdint>

namespace {

enum { UserTime, KernelTime, IdleTime, TimesPerProcessor };

// Byte offsets of the counters read in one per-processor record.
enum { IdleTimeOffset = 0, KernelTimeOffset = 8, UserTimeOffset = 16 };

uint32_t readUnsigned32(const unsigned char *pBytes)
{
    return uint32_t(pBytes[0]) | (uint32_t(pBytes[1]) << 8) | (uint32_t(pBytes[2]) << 16)
           | (uint32_t(pBytes[3]) << 24);
}

// A little-endian signed 64-bit count as a double: the signed high half
// times 2^32 plus the unsigned low half, exact for every count below 2^53.
double readCounter(const unsigned char *pBytes)
{
    const uint32_t nLow = readUnsigned32(pBytes);
    const uint32_t nHighBits = readUnsigned32(pBytes + 4);
    const int32_t nHigh = nHighBits <= 0x7fffffffu ? int32_t(nHighBits)
                                                   : -int32_t(~nHighBits) - 1;
    return double(nHigh) * 4294967296.0 + double(nLow);
}

// The number of processors the mean load is taken over, for nCount
// processors of which nStalled counted no time in the interval (pbStalled[i]
// tells which). An offline processor has no load: the mean is over the
// processors that are online, allowed to this process or not, and those
// that counted time in the interval (one that went offline during it had a
// load until then). An offline processor counts no time at all, so only an
// interval in which some processors counted none while others did can have
// one; otherwise (every processor online, or every counter still within one
// tick) the divisor is the processor count and availability is not looked
// at. A failed look leaves the previous answer in pAvailability.
int meanDivisor(unsigned char *pAvailability, const unsigned char *pbStalled, int nCount,
                int nStalled)
{
    if (nStalled == 0 || nStalled == nCount)
        return nCount;
    ZuPlatform::readProcessorAvailability(pAvailability, nCount);
    int nCounted = 0;
    for (int i = 0; i < nCount; ++i) {
        if (!pbStalled[i] || (pAvailability[i] & ZuPlatform::ProcessorOnline))
            ++nCounted;
    }
    return nCounted;
}

} // namespace

struct CZuCpuInfoEx::CpuInfoData
{
    // Processor i's user, kernel and idle time at the previous reading.
    double (*pdLastTimes)[TimesPerProcessor];
    // One system record per processor, filled by each query.
    unsigned char *pPerfInfo;
    ZuPlatform::SystemQueryFunction pfnNtQuerySystemInformation;
    // Processor i's availability flags at the last look, kept from one
    // look to the next so that a failed look leaves the previous answer.
    unsigned char *pAvailability;
    // Whether processor i counted no time in the last sample's interval.
    unsigned char *pbStalled;
    // The processor count the buffers were sized for: the sampler never
    // queries or reads more records than that, even if the process-wide
    // count is filled in after the sampler was built.
    int nCpuCount;
};

int CZuCpuInfoEx::m_nCpuNumber = 0;

CZuCpuInfoEx::CZuCpuInfoEx()
{
    GetCpuNumber();
    m_pData = nullptr;
    InitData();
}

CZuCpuInfoEx::~CZuCpuInfoEx()
{
    ReleaseData();
}

int CZuCpuInfoEx::GetCpuNumber()
{
    if (m_nCpuNumber != 0)
        return m_nCpuNumber;
    const int nCount = ZuPlatform::processorCount();
    if (nCount > 0) {
        m_nCpuNumber = nCount;
        return nCount;
    }
    LOG_FAILURE("");
    return 1;
}

float CZuCpuInfoEx::GetCpuUsage(QQueue<float> &queCpuUsage)
{
    if (!m_pData) {
        LOG_FAILURE("");
        return 0.0f;
    }
    if (!m_pData->pfnNtQuerySystemInformation) {
        LOG_FAILURE("");
        return 0.0f;
    }
    const int nCount = m_pData->nCpuCount;
    const int32_t nStatus = m_pData->pfnNtQuerySystemInformation(
        ZuPlatform::ProcessorPerformanceInformation, m_pData->pPerfInfo,
        uint32_t(nCount) * ZuPlatform::ProcessorRecordSize, 0);
    if (nStatus != 0) {
        queCpuUsage.append(0.0f);
        LOG_FAILURE("");
        return 0.0f;
    }

    double dSum = 0.0;
    int nStalled = 0;
    const unsigned char *pRecord = m_pData->pPerfInfo;
    for (int i = 0; i < nCount; ++i, pRecord += ZuPlatform::ProcessorRecordSize) {
        double *pdLast = m_pData->pdLastTimes[i];
        const double dIdle = readCounter(pRecord + IdleTimeOffset);
        const double dKernel = readCounter(pRecord + KernelTimeOffset);
        const double dUser = readCounter(pRecord + UserTimeOffset);
        const double dDeltaIdle = dIdle - pdLast[IdleTime];
        const double dDeltaKernel = dKernel - pdLast[KernelTime];
        const double dDeltaUser = dUser - pdLast[UserTime];

        // Kernel time includes idle time, so kernel + user is the whole
        // interval. An interval in which no time was counted at all (two
        // samples within one system tick) is reported as idle rather than
        // as the NaN that the division would give.
        const double dElapsed = dDeltaKernel + dDeltaUser;
        double dUsage = 0.0;
        if (dElapsed != 0.0)
            dUsage = 100.0 - (dDeltaIdle / dElapsed) * 100.0;
        m_pData->pbStalled[i] = dElapsed == 0.0;
        nStalled += m_pData->pbStalled[i];

        queCpuUsage.append(float(dUsage / 100.0));
        dSum += dUsage;
        pdLast[UserTime] = dUser;
        pdLast[KernelTime] = dKernel;
        pdLast[IdleTime] = dIdle;
    }
    // A sampler built before the processor count was known has no
    // processor to average over.
    if (nCount <= 0)
        return 0.0f;
    return float(dSum / meanDivisor(m_pData->pAvailability, m_pData->pbStalled, nCount, nStalled));
}

void CZuCpuInfoEx::InitData()
{
    m_pData = new CpuInfoData;
    const int nCount = m_nCpuNumber;
    m_pData->nCpuCount = nCount;
    // Entries start at zero: should the first reading be refused, the first
    // successful sample measures from the system's start.
    m_pData->pdLastTimes = new double[std::size_t(nCount)][TimesPerProcessor]();
    m_pData->pPerfInfo = new unsigned char[std::size_t(nCount) * ZuPlatform::ProcessorRecordSize];
    m_pData->pAvailability = new unsigned char[std::size_t(nCount)];
    m_pData->pbStalled = new unsigned char[std::size_t(nCount)]();
    for (int i = 0; i < nCount; ++i)
        m_pData->pAvailability[i] = ZuPlatform::ProcessorAvailable;
    m_pData->pfnNtQuerySystemInformation = ZuPlatform::findSystemQuery();
    if (!m_pData->pfnNtQuerySystemInformation) {
        LOG_FAILURE("");
        return;
    }
    const int32_t nStatus = m_pData->pfnNtQuerySystemInformation(
        ZuPlatform::ProcessorPerformanceInformation, m_pData->pPerfInfo,
        uint32_t(nCount) * ZuPlatform::ProcessorRecordSize, 0);
    if (nStatus != 0) {
        LOG_FAILURE("");
        return;
    }
    const unsigned char *pRecord = m_pData->pPerfInfo;
    for (int i = 0; i < nCount; ++i, pRecord += ZuPlatform::ProcessorRecordSize) {
        m_pData->pdLastTimes[i][UserTime] = readCounter(pRecord + UserTimeOffset);
        m_pData->pdLastTimes[i][KernelTime] = readCounter(pRecord + KernelTimeOffset);
        m_pData->pdLastTimes[i][IdleTime] = readCounter(pRecord + IdleTimeOffset);
    }
}

void CZuCpuInfoEx::ReleaseData()
{
    if (!m_pData)
        return;
    delete[] m_pData->pPerfInfo;
    delete[] m_pData->pAvailability;
    delete[] m_pData->pbStalled;
    delete[] m_pData->pdLastTimes;
    delete m_pData;
    m_pData = nullptr;
}

int CZuCpuInfoEx::GetProcessorId(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCpuNumber())
        return -1;
    return ZuPlatform::processorId(nIndex);
}
