#include "procstat.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ProcStat {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Appends a group of nDigits digits (at most 8) of value nGroup to
// nValue, which is at most MaxTicks, holding the result at MaxTicks: so a
// number is read as its value capped, without overflow.
uint64_t appendDigits(uint64_t nValue, uint64_t nGroup, int nDigits)
{
    static const uint64_t anPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    static const uint64_t anLimits[] = {
        MaxTicks, MaxTicks / 10, MaxTicks / 100, MaxTicks / 1000, MaxTicks / 10000,
        MaxTicks / 100000, MaxTicks / 1000000, MaxTicks / 10000000, MaxTicks / 100000000};
    if (nValue > anLimits[nDigits])
        return MaxTicks;
    nValue = nValue * anPowers[nDigits] + nGroup;
    return nValue > MaxTicks ? MaxTicks : nValue;
}

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The number that eight digit values (0 to 9, one a byte) make, the first
// and most significant digit in the lowest byte.
uint64_t eightDigits(uint64_t nDigits)
{
    nDigits = ((nDigits & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    nDigits = ((nDigits & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((nDigits & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}
#endif

// Reads the digits from p on (there is at least one) and returns the
// position behind them; *pnValue is their number, capped at MaxTicks.
const char *readNumber(const char *p, const char *pEnd, uint64_t *pnValue)
{
    uint64_t nValue = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight bytes at a time while eight are left: the digits at the start
    // of the word are found and converted together.
    while (pEnd - p >= 8) {
        uint64_t nWord;
        std::memcpy(&nWord, p, 8);
        const uint64_t nValues = nWord ^ 0x3030303030303030ull;
        // The high bit of each byte that is not a digit: bytes above 9
        // after the exclusive or, without carries between bytes.
        const uint64_t nOthers = (((nValues & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | nValues)
                                 & 0x8080808080808080ull;
        if (nOthers == 0) {
            nValue = appendDigits(nValue, eightDigits(nValues), 8);
            p += 8;
            continue;
        }
        const int nDigits = __builtin_ctzll(nOthers) / 8;
        if (nDigits > 0)
            nValue = appendDigits(nValue, eightDigits(nValues << (8 * (8 - nDigits))), nDigits);
        *pnValue = nValue;
        return p + nDigits;
    }
#endif
    for (; p < pEnd && isDigit(*p); ++p)
        nValue = appendDigits(nValue, uint64_t(*p - '0'), 1);
    *pnValue = nValue;
    return p;
}

// Applies one line (without its line feed); false when it is not a
// well-formed "cpuN" line of a processor below nProcessors.
bool holdLine(const char *p, const char *pEnd, ProcessorTicks *pHeld, std::size_t nProcessors)
{
    if (pEnd - p < 4 || std::memcmp(p, "cpu", 3) != 0)
        return false;
    p += 3;
    // "cpu " is the sum over all processors; anything but digits is not ours.
    if (!isDigit(*p))
        return false;
    std::size_t nIndex = 0;
    while (p < pEnd && isDigit(*p)) {
        nIndex = nIndex * 10 + std::size_t(*p - '0');
        if (nIndex >= MaxProcessors)
            return false;
        ++p;
    }
    if (nIndex >= nProcessors)
        return false;

    uint64_t anRead[FieldCount] = {};
    std::size_t nFields = 0;
    while (p < pEnd) {
        if (!isBlank(*p))
            return false;
        while (p < pEnd && isBlank(*p))
            ++p;
        if (p == pEnd)
            break;
        if (!isDigit(*p))
            return false;
        uint64_t nValue = 0;
        p = readNumber(p, pEnd, &nValue);
        if (nFields < FieldCount)
            anRead[nFields] = nValue;
        if (nFields <= FieldCount)
            ++nFields;
    }
    if (nFields < MinimumFields)
        return false;

    // Fields an older kernel does not list stay as they are (zero).
    ProcessorTicks &held = pHeld[nIndex];
    const std::size_t nKept = nFields < FieldCount ? nFields : std::size_t(FieldCount);
    for (std::size_t f = 0; f < nKept; ++f) {
        if (anRead[f] > held.anTicks[f])
            held.anTicks[f] = anRead[f];
    }
    return true;
}

const uint64_t HundredNanosecondsPerSecond = 10000000;
const uint64_t MaxCount = uint64_t(INT64_MAX);

// A tick rate as the conversion uses it: at the usual rates (100 a second
// and the like) a tick is a whole number of 100 ns units, and a count of
// ticks converts with one multiplication.
struct TickRate
{
    explicit TickRate(long nTicksPerSecond)
        : nRate(100)
        , nUnit(0)
        , nUnitLimit(0)
    {
        if (nTicksPerSecond > 0)
            nRate = uint64_t(nTicksPerSecond) > 1000000000u ? 1000000000u : uint64_t(nTicksPerSecond);
        if (HundredNanosecondsPerSecond % nRate == 0) {
            nUnit = HundredNanosecondsPerSecond / nRate;
            nUnitLimit = MaxCount / nUnit;
        }
    }

    uint64_t nRate;      // ticks a second, 1 to 10^9
    uint64_t nUnit;      // 100 ns units a tick, 0 when not a whole number
    uint64_t nUnitLimit; // the most ticks that convert below the largest count
};

// Whole seconds and the rest are converted apart, because nTicks * 10^7 could overflow. 250 ticks
// at 100 per second are 2 seconds and 50 ticks: 20000000 + 5000000 = 25000000. The rate must not
// be 0, which processorTimes ensures.
int64_t toHundredNanoseconds(uint64_t nTicks, uint64_t nTicksPerSecond)
{
    const uint64_t nSeconds = nTicks / nTicksPerSecond;
    const uint64_t nRest = nTicks % nTicksPerSecond;
    if (nSeconds > MaxCount / HundredNanosecondsPerSecond)
        return INT64_MAX;
    // nRest is below nTicksPerSecond (at most 10^9), so nRest * 10^7 fits.
    const uint64_t nCount = nSeconds * HundredNanosecondsPerSecond
                            + nRest * HundredNanosecondsPerSecond / nTicksPerSecond;
    return nCount > MaxCount ? INT64_MAX : int64_t(nCount);
}

// The same conversion: the exact product, saturating, when a tick is a
// whole number of units.
int64_t toHundredNanoseconds(uint64_t nTicks, const TickRate &rate)
{
    if (rate.nUnit == 0)
        return toHundredNanoseconds(nTicks, rate.nRate);
    return nTicks > rate.nUnitLimit ? INT64_MAX : int64_t(nTicks * rate.nUnit);
}

ProcessorTimes convertTicks(const ProcessorTicks &ticks, const TickRate &rate)
{
    const uint64_t *n = ticks.anTicks;
    // Every field is at most 2^50, so these sums cannot overflow.
    const uint64_t nIdle = n[Idle] + n[IoWait];
    const uint64_t nKernel = n[System] + n[Irq] + n[SoftIrq] + n[Steal] + nIdle;
    const uint64_t nUser = n[User] + n[Nice];

    ProcessorTimes times;
    times.nIdle = toHundredNanoseconds(nIdle, rate);
    times.nKernel = toHundredNanoseconds(nKernel, rate);
    times.nUser = toHundredNanoseconds(nUser, rate);
    return times;
}

void putCounter(unsigned char *pBytes, int64_t nValue)
{
    const uint64_t nBits = uint64_t(nValue);
    // Shifting puts the lowest byte first whatever the byte order of the machine.
    for (int i = 0; i < 8; ++i)
        pBytes[i] = (unsigned char)(nBits >> (8 * i));
}

} // namespace

std::size_t holdProcessorTicks(const char *pText, std::size_t nLength,
                               ProcessorTicks *pHeld, std::size_t nProcessors)
{
    if (!pText || !pHeld || nProcessors == 0)
        return 0;
    std::size_t nUsed = 0;
    const char *p = pText;
    const char *const pEnd = pText + nLength;
    while (p < pEnd) {
        const void *pFeed = std::memchr(p, '\n', std::size_t(pEnd - p));
        const char *pLineEnd = pFeed ? static_cast<const char *>(pFeed) : pEnd;
        // Counts lines, not processors: a processor listed twice counts twice.
        if (holdLine(p, pLineEnd, pHeld, nProcessors))
            ++nUsed;
        // A last line without a line feed has been applied by now; going on would step past the
        // end.
        if (pLineEnd == pEnd)
            break;
        p = pLineEnd + 1;
    }
    return nUsed;
}

ProcessorTimes processorTimes(const ProcessorTicks &ticks, long nTicksPerSecond)
{
    return convertTicks(ticks, TickRate(nTicksPerSecond));
}

void encodeRecord(const ProcessorTimes &times, unsigned char *pRecord)
{
    // The three counters fill the first 24 bytes; what follows them in the record stays zero.
    std::memset(pRecord, 0, RecordSize);
    putCounter(pRecord, times.nIdle);
    putCounter(pRecord + 8, times.nKernel);
    putCounter(pRecord + 16, times.nUser);
}

void encodeRecords(const ProcessorTicks *pHeld, std::size_t nRecords, long nTicksPerSecond,
                   unsigned char *pBuffer)
{
    const TickRate rate(nTicksPerSecond);
    for (std::size_t i = 0; i < nRecords; ++i)
        encodeRecord(convertTicks(pHeld[i], rate), pBuffer + i * RecordSize);
}

// The buffer starts with at least one byte, since doubling an empty one in read would leave it
// empty. The file is not opened until the first read.
FileReader::FileReader(const std::string &strPath, std::size_t nInitialCapacity)
    : m_strPath(strPath)
    , m_nDescriptor(-1)
    , m_vecBuffer(nInitialCapacity > 0 ? nInitialCapacity : 1)
    , m_nSize(0)
{
}

FileReader::~FileReader()
{
    if (m_nDescriptor >= 0)
        ::close(m_nDescriptor);
}

bool FileReader::read()
{
    // Reset first, so a failed read does not leave the size of the previous text.
    m_nSize = 0;
    if (m_nDescriptor < 0) {
        do {
            m_nDescriptor = ::open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC);
        } while (m_nDescriptor < 0 && errno == EINTR);
        if (m_nDescriptor < 0)
            return false;
    }

    std::size_t nRead = 0;
    bool bCut = false;
    for (;;) {
        // A full buffer grows even if the file ends right there, as only a pread that returns 0
        // shows the end.
        if (nRead == m_vecBuffer.size()) {
            if (m_vecBuffer.size() >= MaxFileSize) {
                bCut = true;
                break;
            }
            const std::size_t nGrown = m_vecBuffer.size() * 2;
            m_vecBuffer.resize(nGrown < MaxFileSize ? nGrown : MaxFileSize);
        }
        // The explicit offset lets each call start at the beginning of the file again on the same
        // open descriptor, with no seek.
        const ssize_t nChunk = ::pread(m_nDescriptor, &m_vecBuffer[nRead],
                                       m_vecBuffer.size() - nRead, off_t(nRead));
        if (nChunk < 0) {
            if (errno == EINTR)
                continue;
            // close may change errno, so the error of pread is put back for the caller. The
            // descriptor of -1 makes the next call open the file again.
            const int nError = errno;
            ::close(m_nDescriptor);
            m_nDescriptor = -1;
            errno = nError;
            return false;
        }
        if (nChunk == 0)
            break;
        nRead += std::size_t(nChunk);
    }

    if (bCut) {
        // Keep whole lines only: a cut line would carry cut numbers.
        while (nRead > 0 && m_vecBuffer[nRead - 1] != '\n')
            --nRead;
    }
    m_nSize = nRead;
    return true;
}

} // namespace ProcStat
