#ifndef CPULIST_H
#define CPULIST_H

// The list form in which Linux (sysfs, /proc/PID/status, taskset) and
// hwloc write processor sets: ids and ranges of ids joined by commas, in
// increasing order ("0-3,8,10-11"); the empty text is the empty set.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ZuCpuList {

// One range of ids, both ends included.
typedef std::pair<int, int> Range;

enum ErrorKind {
    NoError,
    // A character that has no place in the list: a letter, a space, a sign.
    UnexpectedCharacter,
    // Nothing between two commas, or before the first or after the last.
    EmptyElement,
    // A range whose last id comes before its first ("3-1").
    ReversedRange,
    // An id above the largest id the caller allows.
    IdAboveMaximum,
    // An id that does not fit an int.
    Overflow
};

struct Error
{
    ErrorKind kind;
    // Offset of the first character that is wrong: the character itself,
    // the start of the id that is too large, the start of the reversed range,
    // or the comma (or end) where an element is missing.
    std::size_t position;
};

// Parses nLength bytes of pszText. One line feed at the very end is allowed,
// as every list file of the kernel ends in one; nothing else is skipped.
// Ranges come back as written (the caller merges them); ids above nMaxId
// are an error. On an error ranges holds what came before it.
bool parse(const char *pszText, std::size_t nLength, int nMaxId, std::vector<Range> &ranges,
           Error &error);

// The list text of ranges that are sorted, disjoint and not adjacent.
std::string format(const std::vector<Range> &ranges);

// A short English description of an error kind, for messages.
const char *describe(ErrorKind kind);

} // namespace ZuCpuList

#endif // CPULIST_H
