#ifndef ALLOCCOUNT_H
#define ALLOCCOUNT_H

// Counts the heap allocations of the whole process. The bench programs that
// compile alloccount.cpp in replace the global operator new and delete and
// the C allocation functions with counting versions; Qt's containers
// allocate through malloc and realloc, the component's own buffers through
// operator new, so between them every allocation is seen.

#include <cstdint>

namespace AllocCount {

struct Counts
{
    uint64_t nNew;    // calls of any global operator new
    uint64_t nMalloc; // calls of malloc, calloc and realloc (operator new included)
};

Counts now();

// True when the C allocation functions are counted as well (not under the
// address sanitizer, which brings its own).
bool countsMalloc();

} // namespace AllocCount

#endif // ALLOCCOUNT_H
