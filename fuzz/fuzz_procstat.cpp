// Fuzz target of the /proc/stat parser of the Linux backend.
//
// Input: one byte choosing the number of processors, one byte choosing the
// clock tick rate, then two successive readings of the file, parted by a
// line "====" (without it, the text is cut in the middle). Both readings
// go through the same held counters, as the backend does, and are turned
// into records. Checked after each input:
// - no tick field and no counter made from them is lower after the second
//   reading than after the first, and kernel time always holds idle time;
// - every field stays capped, every counter is a non-negative count;
// - the records carry exactly those counters, with zeros after them;
// - the number of lines used is at most the number of lines given.
// Every array the parser and the encoder get is a heap block of exactly
// the size they are told, and the text is one too, without a terminating
// NUL, so the address sanitizer sees any access outside them.

#include "procstat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Beyond 32 (the bits of a mask) and beyond the 33 processors one line
// group of a seed may list, so that lines past the arrays are common.
const std::size_t MaxFuzzProcessors = 70;

const long TickRates[] = {100, 0, -1, 1, 250, 1000, 1000000000L, 2000000000L};

void fail(const char *pszWhat, std::size_t nProcessor)
{
    std::fprintf(stderr, "fuzz_procstat: %s (processor %zu)\n", pszWhat, nProcessor);
    std::abort();
}

int64_t readCounter(const unsigned char *p)
{
    uint64_t n = 0;
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | p[i];
    return int64_t(n);
}

// The text as a heap block of its exact size, no terminator.
struct Text
{
    Text(const uint8_t *pData, std::size_t nSize)
        : p(new char[nSize ? nSize : 1]), n(nSize)
    {
        if (nSize)
            std::memcpy(p, pData, nSize);
    }
    ~Text() { delete[] p; }
    char *p;
    std::size_t n;
};

std::size_t lineCount(const Text &text)
{
    std::size_t nLines = text.n ? 1 : 0;
    for (std::size_t i = 0; i < text.n; ++i) {
        if (text.p[i] == '\n' && i + 1 < text.n)
            ++nLines;
    }
    return nLines;
}

void hold(const Text &text, ProcStat::ProcessorTicks *pHeld, std::size_t nProcessors)
{
    const std::size_t nUsed = ProcStat::holdProcessorTicks(text.p, text.n, pHeld, nProcessors);
    if (nUsed > lineCount(text))
        fail("more lines used than the text holds", 0);
    // A reading the check takes as complete is one the holder uses: each
    // processor line it counted is a line holdProcessorTicks applies.
    for (std::size_t nExpected = 0; nExpected <= nUsed + 1; ++nExpected) {
        const ProcStat::ReadingProblem problem = ProcStat::checkReading(text.p, text.n, nProcessors, nExpected);
        if (problem == ProcStat::ReadingComplete && (nUsed == 0 || nUsed < nExpected))
            fail("a reading taken as complete with fewer lines than expected", nExpected);
        if (problem == ProcStat::NoProcessorLines && nUsed > 0 && text.n > 0 && text.p[text.n - 1] == '\n')
            fail("lines used in a reading taken as holding none", nUsed);
    }
}

void checkRecords(const ProcStat::ProcessorTicks *pHeld, std::size_t nProcessors, long nRate,
                  std::vector<ProcStat::ProcessorTimes> &vecTimes)
{
    unsigned char *pRecords = new unsigned char[nProcessors * ProcStat::RecordSize];
    std::memset(pRecords, 0xa5, nProcessors * ProcStat::RecordSize);
    ProcStat::encodeRecords(pHeld, nProcessors, nRate, pRecords);
    vecTimes.resize(nProcessors);
    for (std::size_t i = 0; i < nProcessors; ++i) {
        for (int f = 0; f < ProcStat::FieldCount; ++f) {
            if (pHeld[i].anTicks[f] > ProcStat::MaxTicks)
                fail("a tick field above the cap", i);
        }
        const ProcStat::ProcessorTimes times = ProcStat::processorTimes(pHeld[i], nRate);
        if (times.nIdle < 0 || times.nUser < 0 || times.nKernel < times.nIdle)
            fail("a counter out of range", i);
        const unsigned char *pRecord = pRecords + i * ProcStat::RecordSize;
        if (readCounter(pRecord) != times.nIdle || readCounter(pRecord + 8) != times.nKernel
            || readCounter(pRecord + 16) != times.nUser)
            fail("a record that does not carry its counters", i);
        for (int b = 24; b < ProcStat::RecordSize; ++b) {
            if (pRecord[b] != 0)
                fail("a record whose unused bytes are not zero", i);
        }
        vecTimes[i] = times;
    }
    delete[] pRecords;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, std::size_t nSize)
{
    if (nSize < 2)
        return 0;
    const std::size_t nProcessors = 1 + pData[0] % MaxFuzzProcessors;
    const long nRate = TickRates[pData[1] % (sizeof(TickRates) / sizeof(TickRates[0]))];
    pData += 2;
    nSize -= 2;

    static const char szMarker[] = "\n====\n";
    const std::size_t nMarker = sizeof(szMarker) - 1;
    std::size_t nFirst = nSize / 2;
    std::size_t nSecondStart = nFirst;
    for (std::size_t i = 0; i + nMarker <= nSize; ++i) {
        if (std::memcmp(pData + i, szMarker, nMarker) == 0) {
            nFirst = i + 1; // the first reading keeps its last line feed
            nSecondStart = i + nMarker;
            break;
        }
    }
    const Text first(pData, nFirst);
    const Text second(pData + nSecondStart, nSize - nSecondStart);

    // Zero-initialised, as the backend starts.
    ProcStat::ProcessorTicks *pHeld = new ProcStat::ProcessorTicks[nProcessors]();
    std::vector<ProcStat::ProcessorTimes> vecBefore;
    std::vector<ProcStat::ProcessorTimes> vecAfter;

    hold(first, pHeld, nProcessors);
    checkRecords(pHeld, nProcessors, nRate, vecBefore);
    std::vector<ProcStat::ProcessorTicks> vecHeldBefore(pHeld, pHeld + nProcessors);

    hold(second, pHeld, nProcessors);
    checkRecords(pHeld, nProcessors, nRate, vecAfter);

    for (std::size_t i = 0; i < nProcessors; ++i) {
        for (int f = 0; f < ProcStat::FieldCount; ++f) {
            if (pHeld[i].anTicks[f] < vecHeldBefore[i].anTicks[f])
                fail("a tick field went down", i);
        }
        if (vecAfter[i].nIdle < vecBefore[i].nIdle || vecAfter[i].nKernel < vecBefore[i].nKernel
            || vecAfter[i].nUser < vecBefore[i].nUser)
            fail("a counter went down", i);
    }
    delete[] pHeld;
    return 0;
}
