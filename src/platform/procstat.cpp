#include "procstat.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ProcStat {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// What one line (without its line feed) is.
enum LineKind {
    OtherLine,      // not a "cpuN" line: the total, or another of the file's lines
    MalformedLine,  // "cpu" and a digit, but not a well-formed processor line
    BeyondLine,     // a well-formed line of a processor at or above the limit
    ProcessorLine   // a well-formed line of a processor below the limit
};

// Reads one line: for a ProcessorLine, its processor's number into
// *pIndex and its first ColumnCount columns into anRead (the ones it does
// not list zero), and how many fields it lists, up to FieldCount + 1, into
// *pFields.
LineKind parseLine(const char *p, const char *pEnd, std::size_t nProcessors, std::size_t *pIndex,
                   uint64_t (&anRead)[ColumnCount], std::size_t *pFields)
{
    if (pEnd - p < 4 || std::memcmp(p, "cpu", 3) != 0)
        return OtherLine;
    p += 3;
    // "cpu " is the sum over all processors; anything but digits is not ours.
    if (!isDigit(*p))
        return OtherLine;
    std::size_t nIndex = 0;
    bool bBeyond = false;
    while (p < pEnd && isDigit(*p)) {
        nIndex = nIndex * 10 + std::size_t(*p - '0');
        if (nIndex >= MaxProcessors) {
            bBeyond = true;
            nIndex = MaxProcessors;
        }
        ++p;
    }

    std::size_t nFields = 0;
    std::size_t nColumns = 0;
    while (p < pEnd) {
        if (!isBlank(*p))
            return MalformedLine;
        while (p < pEnd && isBlank(*p))
            ++p;
        if (p == pEnd)
            break;
        if (!isDigit(*p))
            return MalformedLine;
        uint64_t nValue = 0;
        for (; p < pEnd && isDigit(*p); ++p) {
            // Below MaxTicks (2^50) one more digit cannot overflow.
            if (nValue < MaxTicks)
                nValue = nValue * 10 + uint64_t(*p - '0');
        }
        if (nValue > MaxTicks)
            nValue = MaxTicks;
        if (nColumns < ColumnCount)
            anRead[nColumns++] = nValue;
        if (nFields <= FieldCount)
            ++nFields;
    }
    if (nFields < MinimumFields)
        return MalformedLine;
    if (bBeyond || nIndex >= nProcessors)
        return BeyondLine;
    *pIndex = nIndex;
    *pFields = nFields;
    return ProcessorLine;
}

// Applies one line (without its line feed); false when it is not a
// well-formed "cpuN" line of a processor below nProcessors.
bool holdLine(const char *p, const char *pEnd, ProcessorTicks *pHeld, std::size_t nProcessors,
              uint64_t *pColumns, unsigned char *pbSeen)
{
    std::size_t nIndex = 0;
    std::size_t nFields = 0;
    uint64_t anRead[ColumnCount] = {};
    if (parseLine(p, pEnd, nProcessors, &nIndex, anRead, &nFields) != ProcessorLine)
        return false;

    // Fields an older kernel does not list stay as they are (zero).
    ProcessorTicks &held = pHeld[nIndex];
    const std::size_t nKept = nFields < FieldCount ? nFields : std::size_t(FieldCount);
    for (std::size_t f = 0; f < nKept; ++f) {
        if (anRead[f] > held.anTicks[f])
            held.anTicks[f] = anRead[f];
    }
    if (pColumns) {
        uint64_t *pLine = pColumns + nIndex * ColumnCount;
        for (std::size_t c = 0; c < ColumnCount; ++c)
            pLine[c] = anRead[c];
        pbSeen[nIndex] = 1;
    }
    return true;
}

const uint64_t HundredNanosecondsPerSecond = 10000000;
const uint64_t MaxCount = uint64_t(INT64_MAX);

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

void putCounter(unsigned char *pBytes, int64_t nValue)
{
    const uint64_t nBits = uint64_t(nValue);
    for (int i = 0; i < 8; ++i)
        pBytes[i] = (unsigned char)(nBits >> (8 * i));
}

} // namespace

std::size_t holdProcessorTicks(const char *pText, std::size_t nLength,
                               ProcessorTicks *pHeld, std::size_t nProcessors)
{
    return holdProcessorTicks(pText, nLength, pHeld, nProcessors, nullptr, nullptr);
}

std::size_t holdProcessorTicks(const char *pText, std::size_t nLength,
                               ProcessorTicks *pHeld, std::size_t nProcessors,
                               uint64_t *pColumns, unsigned char *pbSeen)
{
    if (!pColumns || !pbSeen)
        pColumns = nullptr;
    if (!pText || !pHeld || nProcessors == 0)
        return 0;
    std::size_t nUsed = 0;
    const char *p = pText;
    const char *const pEnd = pText + nLength;
    while (p < pEnd) {
        const void *pFeed = std::memchr(p, '\n', std::size_t(pEnd - p));
        const char *pLineEnd = pFeed ? static_cast<const char *>(pFeed) : pEnd;
        if (holdLine(p, pLineEnd, pHeld, nProcessors, pColumns, pbSeen))
            ++nUsed;
        if (pLineEnd == pEnd)
            break;
        p = pLineEnd + 1;
    }
    return nUsed;
}

ReadingProblem checkReading(const char *pText, std::size_t nLength, std::size_t nProcessors,
                            std::size_t nExpected)
{
    if (!pText)
        nLength = 0;
    std::size_t nLines = 0;
    std::size_t nNext = 0; // the lowest number the next processor line may carry
    const char *p = pText;
    const char *const pEnd = pText + nLength;
    while (p < pEnd) {
        const void *pFeed = std::memchr(p, '\n', std::size_t(pEnd - p));
        const char *pLineEnd = pFeed ? static_cast<const char *>(pFeed) : pEnd;
        std::size_t nIndex = 0;
        std::size_t nFields = 0;
        uint64_t anRead[ColumnCount] = {};
        const LineKind kind = parseLine(p, pLineEnd, nProcessors, &nIndex, anRead, &nFields);
        if (kind != OtherLine) {
            // The kernel ends every line with a line feed: a processor line
            // without one was cut, and its last number with it.
            if (!pFeed)
                return CutLine;
            if (kind == MalformedLine)
                return MalformedProcessorLine;
            if (kind == ProcessorLine) {
                // The kernel lists each processor once, in increasing order.
                if (nIndex < nNext)
                    return MalformedProcessorLine;
                nNext = nIndex + 1;
                ++nLines;
            }
        }
        if (!pFeed)
            break;
        p = pLineEnd + 1;
    }
    if (nLines == 0)
        return NoProcessorLines;
    if (nLines < nExpected)
        return MissingProcessorLines;
    return ReadingComplete;
}

const char *readingProblemText(ReadingProblem problem)
{
    switch (problem) {
    case NoProcessorLines:
        return "no processor times";
    case MissingProcessorLines:
        return "fewer processors' times than processors online";
    case CutLine:
        return "a processor's times cut short";
    case MalformedProcessorLine:
        return "a malformed line of processor times";
    case ReadingComplete:
        break;
    }
    return "";
}

ProcessorTimes processorTimes(const ProcessorTicks &ticks, long nTicksPerSecond)
{
    uint64_t nRate = 100;
    if (nTicksPerSecond > 0)
        nRate = uint64_t(nTicksPerSecond) > 1000000000u ? 1000000000u : uint64_t(nTicksPerSecond);

    const uint64_t *n = ticks.anTicks;
    // Every field is at most 2^50, so these sums cannot overflow.
    const uint64_t nIdle = n[Idle] + n[IoWait];
    const uint64_t nKernel = n[System] + n[Irq] + n[SoftIrq] + n[Steal] + nIdle;
    const uint64_t nUser = n[User] + n[Nice];

    ProcessorTimes times;
    times.nIdle = toHundredNanoseconds(nIdle, nRate);
    times.nKernel = toHundredNanoseconds(nKernel, nRate);
    times.nUser = toHundredNanoseconds(nUser, nRate);
    return times;
}

void encodeRecord(const ProcessorTimes &times, unsigned char *pRecord)
{
    std::memset(pRecord, 0, RecordSize);
    putCounter(pRecord, times.nIdle);
    putCounter(pRecord + 8, times.nKernel);
    putCounter(pRecord + 16, times.nUser);
}

void encodeRecords(const ProcessorTicks *pHeld, std::size_t nRecords, long nTicksPerSecond,
                   unsigned char *pBuffer)
{
    for (std::size_t i = 0; i < nRecords; ++i)
        encodeRecord(processorTimes(pHeld[i], nTicksPerSecond), pBuffer + i * RecordSize);
}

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
        if (nRead == m_vecBuffer.size()) {
            if (m_vecBuffer.size() >= MaxFileSize) {
                bCut = true;
                break;
            }
            const std::size_t nGrown = m_vecBuffer.size() * 2;
            m_vecBuffer.resize(nGrown < MaxFileSize ? nGrown : MaxFileSize);
        }
        const ssize_t nChunk = ::pread(m_nDescriptor, &m_vecBuffer[nRead],
                                       m_vecBuffer.size() - nRead, off_t(nRead));
        if (nChunk < 0) {
            if (errno == EINTR)
                continue;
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
