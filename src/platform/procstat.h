#ifndef PROCSTAT_H
#define PROCSTAT_H

// Per-processor times out of the text of /proc/stat, and the 48-byte
// per-processor records the component's sampler reads.
//
// The parsing functions allocate nothing and accept any bytes: malformed
// lines are skipped, numbers are capped, and nothing is written outside the
// arrays the caller passes. FileReader is the one part that does I/O.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ProcStat {

// The fields of a "cpuN" line that the records are made from, in the order
// the line lists them. Guest times follow them on the line but are already
// counted in User and Nice, so they are not kept.
enum Field { User, Nice, System, Idle, IoWait, Irq, SoftIrq, Steal, FieldCount };

enum {
    // Lines of processors numbered this high or higher are ignored.
    MaxProcessors = 65536,
    // A line needs at least user, nice, system and idle to be used.
    MinimumFields = 4,
    // Size of one record: idle, kernel (idle included) and user time as
    // little-endian signed 64-bit counts of 100 ns at offsets 0, 8 and 16,
    // then 24 bytes of zeros.
    RecordSize = 48
};

// Larger numbers on a line count as this many ticks (about 350 000 years
// at 100 ticks a second), so that no sum of fields can overflow.
const uint64_t MaxTicks = uint64_t(1) << 50;

// Every field of one processor, in clock ticks, at the highest value read
// so far. Zero-initialise before the first use.
struct ProcessorTicks
{
    uint64_t anTicks[FieldCount];
};

// A processor's counters in 100 ns units, as the records carry them.
struct ProcessorTimes
{
    int64_t nIdle;   // idle + iowait
    int64_t nKernel; // system + irq + softirq + steal + idle + iowait
    int64_t nUser;   // user + nice (guest time included)
};

// Reads every well-formed "cpuN" line of pText[0, nLength) whose N is below
// nProcessors and raises each field of pHeld[N] to the value on the line
// when that is higher: a field that the system reports lower than before
// (iowait does go backwards) keeps its highest value, so no counter made
// from the held fields ever decreases. Processors without a line (offline
// ones) keep what they hold. The last line needs no line feed.
// Returns the number of lines used.
std::size_t holdProcessorTicks(const char *pText, std::size_t nLength,
                               ProcessorTicks *pHeld, std::size_t nProcessors);

enum {
    // The columns of a line kept for the time split: the fields above, then
    // guest and guest nice.
    ColumnCount = 10
};

// The same, and in the same pass every column of each line used, as the
// line gives them (not held) and capped at MaxTicks, 0 for those it does
// not list, into pColumns[N * ColumnCount, (N + 1) * ColumnCount), with
// pbSeen[N] set to 1 (pColumns holds nProcessors * ColumnCount entries,
// pbSeen nProcessors; those of processors without a line are left as they
// are). Either null: exactly the function above.
std::size_t holdProcessorTicks(const char *pText, std::size_t nLength,
                               ProcessorTicks *pHeld, std::size_t nProcessors,
                               uint64_t *pColumns, unsigned char *pbSeen);

// What a whole reading of the file lacks, if anything.
enum ReadingProblem {
    ReadingComplete = 0,
    NoProcessorLines,       // no "cpuN" line at all: an empty file, only the total, other bytes
    MissingProcessorLines,  // fewer "cpuN" lines than processors expected
    CutLine,                // a "cpuN" line at the end without its line feed
    MalformedProcessorLine  // a "cpuN" line holdProcessorTicks would skip, or one out of order
};

// Checks a whole reading of /proc/stat before anything of it is held: the
// kernel writes one well-formed line for each processor that is online, in
// increasing order, each ended by a line feed. Lines of processors at or
// above nProcessors are not counted, nor are other lines looked at. A
// reading is complete when it holds at least nExpected processor lines
// below nProcessors (the processors online among them), and at least one.
// Anything else is no measurement: what a reader would hold of it would
// be counters of processors that the file left out, or cut numbers.
ReadingProblem checkReading(const char *pText, std::size_t nLength, std::size_t nProcessors,
                            std::size_t nExpected);

// A few words on what a reading lacks ("no processor times"), empty for
// ReadingComplete.
const char *readingProblemText(ReadingProblem problem);

// The counters of one processor, converted from ticks of nTicksPerSecond
// (the system's clock tick rate; 100 when not positive) to 100 ns units,
// saturating at the largest signed 64-bit count.
ProcessorTimes processorTimes(const ProcessorTicks &ticks, long nTicksPerSecond);

// Writes one record (RecordSize bytes) for the given counters.
void encodeRecord(const ProcessorTimes &times, unsigned char *pRecord);

// Writes nRecords consecutive records, processor 0 first, from pHeld.
void encodeRecords(const ProcessorTicks *pHeld, std::size_t nRecords, long nTicksPerSecond,
                   unsigned char *pBuffer);

// Reads a whole file again and again through one descriptor kept open,
// from offset 0 each time, whatever size the file claims (files under
// /proc claim 0). The buffer grows when the file does not fit, and only
// then, so repeated reads of a file of steady size allocate nothing.
class FileReader
{
public:
    // Files larger than this are cut after their last full line.
    static constexpr std::size_t MaxFileSize = std::size_t(64) << 20;

    explicit FileReader(const std::string &strPath, std::size_t nInitialCapacity = 16384);
    ~FileReader();

    // Reads the file from its start. On failure returns false with errno
    // set; the descriptor is closed and opened again by the next call.
    bool read();

    // The bytes of the last successful read.
    const char *data() const { return m_vecBuffer.empty() ? 0 : &m_vecBuffer[0]; }
    std::size_t size() const { return m_nSize; }
    std::size_t capacity() const { return m_vecBuffer.size(); }

private:
    FileReader(const FileReader &);
    FileReader &operator=(const FileReader &);

    std::string m_strPath;
    int m_nDescriptor;
    std::vector<char> m_vecBuffer;
    std::size_t m_nSize;
};

} // namespace ProcStat

#endif // PROCSTAT_H
