/*
 * Replaces the global operator new and delete and, on glibc without the address sanitizer, the C
 * allocation functions with versions that bump process-wide counters and forward to the real
 * allocator. Plain new goes through std::malloc, so where malloc is counted one such call raises
 * both counters. A caller takes now() before and after a stretch of work and subtracts. Frees are
 * not counted, so the difference tells calls made, not memory still held.
 */
#include "alloccount.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Defined as 0 rather than left undefined, so that the glibc test below cannot switch the counting
// on.
#  define ZU_BENCH_COUNT_MALLOC 0
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define ZU_BENCH_COUNT_MALLOC 0
#  endif
#endif
#if !defined(ZU_BENCH_COUNT_MALLOC) && defined(__GLIBC__)
#  define ZU_BENCH_COUNT_MALLOC 1
#endif
#if !defined(ZU_BENCH_COUNT_MALLOC)
#  define ZU_BENCH_COUNT_MALLOC 0
#endif

namespace {

// Constant-initialized, so allocations made by other files' static constructors are already
// counted.
std::atomic<uint64_t> s_nNew(0);
std::atomic<uint64_t> s_nMalloc(0);

void *countedNew(std::size_t nSize)
{
    s_nNew.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for a failure here, so a request for 0 bytes
    // asks for 1.
    void *p = std::malloc(nSize ? nSize : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void *countedNewNoThrow(std::size_t nSize) noexcept
{
    s_nNew.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(nSize ? nSize : 1);
}

void *countedAlignedNew(std::size_t nSize, std::align_val_t align)
{
    s_nNew.fetch_add(1, std::memory_order_relaxed);
    std::size_t nAlign = std::size_t(align);
    // posix_memalign rejects alignments below a pointer's size: with 8-byte pointers, a request
    // for 4 is raised to 8.
    if (nAlign < sizeof(void *))
        nAlign = sizeof(void *);
    void *p = 0;
    if (posix_memalign(&p, nAlign, nSize ? nSize : 1) != 0)
        throw std::bad_alloc();
    return p;
}

} // namespace

#if ZU_BENCH_COUNT_MALLOC
// glibc's own allocator under its internal names: the counting versions
// below forward to it, so memory from either side is freed by either.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);

void *malloc(std::size_t nSize)
{
    s_nMalloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(nSize);
}

void *calloc(std::size_t nCount, std::size_t nSize)
{
    s_nMalloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(nCount, nSize);
}

void *realloc(void *p, std::size_t nSize)
{
    s_nMalloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, nSize);
}

void free(void *p)
{
    __libc_free(p);
}
}
#endif

void *operator new(std::size_t nSize) { return countedNew(nSize); }
void *operator new[](std::size_t nSize) { return countedNew(nSize); }
void *operator new(std::size_t nSize, const std::nothrow_t &) noexcept { return countedNewNoThrow(nSize); }
void *operator new[](std::size_t nSize, const std::nothrow_t &) noexcept { return countedNewNoThrow(nSize); }
void *operator new(std::size_t nSize, std::align_val_t align) { return countedAlignedNew(nSize, align); }
void *operator new[](std::size_t nSize, std::align_val_t align) { return countedAlignedNew(nSize, align); }

// Memory from posix_memalign is released by free as well, so the aligned forms need no path of
// their own.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace AllocCount {

Counts now()
{
    Counts counts;
    // Two separate loads: while other threads allocate, the pair is not a single snapshot.
    counts.nNew = s_nNew.load(std::memory_order_relaxed);
    counts.nMalloc = s_nMalloc.load(std::memory_order_relaxed);
    return counts;
}

bool countsMalloc()
{
    return ZU_BENCH_COUNT_MALLOC != 0;
}

} // namespace AllocCount
