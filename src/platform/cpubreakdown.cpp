#include "cpubreakdown.h"

namespace ZuBreakdown {

namespace {

// The fields of a "cpuN" line of /proc/stat, in the order the line lists them.
enum LineField { LUser, LNice, LSystem, LIdle, LIoWait, LIrq, LSoftIrq, LSteal, LGuest, LGuestNice,
                 LineFieldCount };

const int MinimumFields = 4;
// Larger numbers count as this many ticks: no sum or product below overflows.
const uint64_t MaxTicks = uint64_t(1) << 40;
const std::size_t MaxProcessors = 65536;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

uint64_t toHundredNs(uint64_t nTicks, long nTicksPerSecond)
{
    return nTicks * (10000000u / uint64_t(nTicksPerSecond))
           + nTicks * (10000000u % uint64_t(nTicksPerSecond)) / uint64_t(nTicksPerSecond);
}

uint64_t less(uint64_t nA, uint64_t nB) { return nA > nB ? nA - nB : 0; }

int64_t readSigned64(const unsigned char *p)
{
    uint64_t n = 0;
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | p[i];
    return int64_t(n);
}

uint64_t nonNegative(int64_t n) { return n > 0 ? uint64_t(n) : 0; }

} // namespace

unsigned linuxKinds()
{
    return (1u << User) | (1u << Nice) | (1u << System) | (1u << Irq) | (1u << SoftIrq)
           | (1u << IoWait) | (1u << Steal) | (1u << Guest) | (1u << Idle);
}

unsigned windowsKinds()
{
    return (1u << User) | (1u << System) | (1u << Dpc) | (1u << Interrupt) | (1u << Idle);
}

std::size_t parseLinux(const char *pText, std::size_t nLength, long nTicksPerSecond,
                       Counters *pCounters, unsigned char *pbSeen, std::size_t nProcessors)
{
    if (nTicksPerSecond <= 0 || nTicksPerSecond > 10000000)
        nTicksPerSecond = 100;
    std::size_t nUsed = 0;
    const char *p = pText;
    const char *const pEnd = pText + nLength;
    while (p < pEnd) {
        const char *pLineEnd = p;
        while (pLineEnd < pEnd && *pLineEnd != '\n')
            ++pLineEnd;
        const char *q = p;
        p = pLineEnd < pEnd ? pLineEnd + 1 : pEnd;
        if (pLineEnd - q < 4 || q[0] != 'c' || q[1] != 'p' || q[2] != 'u' || !isDigit(q[3]))
            continue;
        q += 3;
        std::size_t nCpu = 0;
        bool bTooLarge = false;
        for (; q < pLineEnd && isDigit(*q); ++q) {
            nCpu = nCpu * 10 + std::size_t(*q - '0');
            if (nCpu >= MaxProcessors)
                bTooLarge = true;
        }
        if (bTooLarge || nCpu >= nProcessors || q >= pLineEnd || !isBlank(*q))
            continue;
        uint64_t anField[LineFieldCount] = {};
        int nFields = 0;
        bool bMalformed = false;
        while (q < pLineEnd) {
            while (q < pLineEnd && isBlank(*q))
                ++q;
            if (q >= pLineEnd)
                break;
            if (!isDigit(*q)) {
                bMalformed = true;
                break;
            }
            uint64_t n = 0;
            for (; q < pLineEnd && isDigit(*q); ++q) {
                if (n < MaxTicks)
                    n = n * 10 + uint64_t(*q - '0');
            }
            if (q < pLineEnd && !isBlank(*q)) {
                bMalformed = true;
                break;
            }
            if (nFields < LineFieldCount)
                anField[nFields] = n < MaxTicks ? n : MaxTicks;
            ++nFields;
        }
        if (bMalformed || nFields < MinimumFields)
            continue;
        linuxCounters(anField, nTicksPerSecond, pCounters[nCpu]);
        if (pbSeen)
            pbSeen[nCpu] = 1;
        ++nUsed;
    }
    return nUsed;
}

void linuxCounters(const uint64_t *anColumns, long nTicksPerSecond, Counters &c)
{
    if (nTicksPerSecond <= 0 || nTicksPerSecond > 10000000)
        nTicksPerSecond = 100;
    uint64_t anField[LineFieldCount];
    for (int i = 0; i < LineFieldCount; ++i)
        anField[i] = anColumns[i] < MaxTicks ? anColumns[i] : MaxTicks;
    // user and nice include the time of guests' virtual processors.
    c.an[User] = toHundredNs(less(anField[LUser], anField[LGuest]), nTicksPerSecond);
    c.an[Nice] = toHundredNs(less(anField[LNice], anField[LGuestNice]), nTicksPerSecond);
    c.an[System] = toHundredNs(anField[LSystem], nTicksPerSecond);
    c.an[Idle] = toHundredNs(anField[LIdle], nTicksPerSecond);
    c.an[IoWait] = toHundredNs(anField[LIoWait], nTicksPerSecond);
    c.an[Irq] = toHundredNs(anField[LIrq], nTicksPerSecond);
    c.an[SoftIrq] = toHundredNs(anField[LSoftIrq], nTicksPerSecond);
    c.an[Steal] = toHundredNs(anField[LSteal], nTicksPerSecond);
    c.an[Guest] = toHundredNs(anField[LGuest] + anField[LGuestNice], nTicksPerSecond);
    c.an[Dpc] = 0;
    c.an[Interrupt] = 0;
}

void parseWindows(const unsigned char *pRecords, std::size_t nRecords, Counters *pCounters)
{
    for (std::size_t i = 0; i < nRecords; ++i) {
        const unsigned char *pRecord = pRecords + i * WindowsRecordSize;
        const uint64_t nIdle = nonNegative(readSigned64(pRecord));
        const uint64_t nKernel = nonNegative(readSigned64(pRecord + 8));
        const uint64_t nUser = nonNegative(readSigned64(pRecord + 16));
        const uint64_t nDpc = nonNegative(readSigned64(pRecord + 24));
        const uint64_t nInterrupt = nonNegative(readSigned64(pRecord + 32));
        Counters &c = pCounters[i];
        for (int k = 0; k < KindCount; ++k)
            c.an[k] = 0;
        c.an[User] = nUser;
        c.an[Idle] = nIdle;
        c.an[Dpc] = nDpc;
        c.an[Interrupt] = nInterrupt;
        c.an[System] = less(nKernel, nIdle + nDpc + nInterrupt);
    }
}

} // namespace ZuBreakdown
