#ifndef SPLITSHARE_H
#define SPLITSHARE_H

// The time split of the sampler's own reading, handed on to the split
// readers. On Linux the sampler and the time split read the same file
// (/proc/stat): while at least one split reader exists, the sampler's
// query keeps every column of the lines it parses and leaves the split
// they give here, and a split reader takes that instead of reading the
// file a second time, when it is fresh. With no split reader the query
// does nothing more than it ever did (one relaxed atomic load).
//
// Plain C++, no system call: the backends publish, the readers take.

#include "cpubreakdown.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZuSplitShare {

// A reading older than this is not taken: the reader reads for itself.
const int64_t MaxAgeNanoseconds = 50 * 1000 * 1000;

// Counted by each split reader from its construction to its destruction.
void addReader();
void removeReader();
// True while any split reader exists.
bool wanted();

// Nanoseconds of a steady clock, the stamps below.
int64_t now();

// The sampler's side: fills the split of one reading under the share's
// lock. Begin with the reading's stamp (taken before the file was read)
// and the number of processors (indexes) it covers; counters() and seen()
// then hold nProcessors entries each, seen() all 0; set seen()[i] to 1 for
// each processor whose counters the reading gave. publish() makes the
// reading the one readers take; a Publisher destroyed without publish()
// leaves nothing to take.
class Publisher
{
public:
    Publisher(int64_t nStamp, std::size_t nProcessors);
    ~Publisher();
    ZuBreakdown::Counters *counters();
    unsigned char *seen();
    void publish();

private:
    Publisher(const Publisher &);
    Publisher &operator=(const Publisher &);
    bool m_bPublished;
};

// Publishes the split of a complete Linux reading of /proc/stat from the
// columns of its lines, as the sampler's pass kept them:
// pColumns[i * ZuBreakdown::LinuxColumnCount, ...) for each processor i
// below nProcessors whose pbSeen[i] is set, made into counters as
// ZuBreakdown::parseLinux() makes them from the same line.
void publishLinux(int64_t nStamp, const uint64_t *pColumns, const unsigned char *pbSeen,
                  std::size_t nProcessors, long nTicksPerSecond);

// The reader's side: when the last published reading is newer than
// *pnLastStamp, at most MaxAgeNanoseconds old at nNow and covers every
// entry of vecIds (increasing places in the reading: on Linux the ids
// processorId() gives, which are the indexes there), writes
// pCounters[i] and pbRead[i] = 1 (when pbRead is not null) for each i
// whose processor vecIds[i] the reading gave, 0 into pbRead for the
// others, sets *pnLastStamp to the reading's stamp and returns true. False
// with nothing written otherwise, and when the reading gave none of them.
bool take(const std::vector<int> &vecIds, int64_t nNow, int64_t *pnLastStamp,
          ZuBreakdown::Counters *pCounters, unsigned char *pbRead);

// Forgets the published reading (the fake backend's reset).
void clear();

} // namespace ZuSplitShare

#endif // SPLITSHARE_H
