// The thread functions of zuplatform.h on Linux, by the system's own calls:
// a ThreadRef is the kernel's thread id.

#include "zuplatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
namespace {

// True when the thread id names a running thread of this process: tgkill
// with no signal checks both at once.
bool isOwnThread(long nTid)
{
    return nTid > 0 && syscall(SYS_tgkill, long(getpid()), nTid, 0) == 0;
}

// The start time of this process's thread nTid, in clock ticks after boot:
// field 22 of /proc/self/task/TID/stat. False when that file cannot be
// read, which is also the answer for a thread of another process (the
// folder lists this process's threads alone) and for an ended one.
bool readStartTime(long nTid, std::uint64_t *pStart)
{
    char szPath[64];
    std::snprintf(szPath, sizeof(szPath), "/proc/self/task/%ld/stat", nTid);
    const int nFile = open(szPath, O_RDONLY | O_CLOEXEC);
    if (nFile < 0)
        return false;
    // The name in parentheses (field 2) may hold anything, also spaces and
    // ')', but at most 64 bytes; the fields after it are numbers.
    char szStat[1024];
    std::size_t nLength = 0;
    for (;;) {
        const ssize_t nRead = read(nFile, szStat + nLength, sizeof(szStat) - 1 - nLength);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            break;
        nLength += std::size_t(nRead);
        if (nLength == sizeof(szStat) - 1)
            break;
    }
    close(nFile);
    szStat[nLength] = '\0';
    const char *pField = nullptr;
    for (std::size_t i = 0; i < nLength; ++i) {
        if (szStat[i] == ')')
            pField = szStat + i + 1;
    }
    if (!pField)
        return false;
    // Past the name comes field 3; field 22 is 19 fields on.
    for (int nField = 3; nField < 22; ++nField) {
        while (*pField == ' ')
            ++pField;
        while (*pField && *pField != ' ')
            ++pField;
    }
    while (*pField == ' ')
        ++pField;
    if (*pField < '0' || *pField > '9')
        return false;
    std::uint64_t nStart = 0;
    for (; *pField >= '0' && *pField <= '9'; ++pField)
        nStart = nStart * 10 + std::uint64_t(*pField - '0');
    *pStart = nStart;
    return true;
}

} // namespace

namespace ZuPlatform {

ThreadResult openCurrentThread(ThreadRef *pRef)
{
    *pRef = ThreadRef(syscall(SYS_gettid));
    return ThreadOk;
}

ThreadResult openThread(std::uintptr_t nNativeHandle, ThreadRef *pRef)
{
    // The thread's processor-time clock carries its kernel id, encoded as
    // the kernel's clock ids are: the id, inverted, above three bits that
    // say "per thread, scheduler time" (6).
    clockid_t clock;
    const int nError = pthread_getcpuclockid(pthread_t(nNativeHandle), &clock);
    if (nError != 0) {
        errno = nError;
        return ThreadFinished;
    }
    if ((clock & 7) != 6) {
        errno = EINVAL;
        return ThreadRefused;
    }
    const long nTid = long(~(clock >> 3));
    if (!isOwnThread(nTid)) {
        errno = ESRCH;
        return ThreadFinished;
    }
    *pRef = ThreadRef(nTid);
    return ThreadOk;
}

ThreadResult openProcessThreads(std::vector<ThreadRef> *pRefs)
{
    pRefs->clear();
    DIR *pDir = opendir("/proc/self/task");
    if (!pDir)
        return ThreadRefused;
    while (const dirent *pEntry = readdir(pDir)) {
        char *pEnd = nullptr;
        const long nTid = std::strtol(pEntry->d_name, &pEnd, 10);
        if (nTid > 0 && pEnd && *pEnd == '\0')
            pRefs->push_back(ThreadRef(nTid));
    }
    closedir(pDir);
    return ThreadOk;
}

void closeThread(ThreadRef)
{
}

bool threadRunning(ThreadRef ref)
{
    const int nSavedErrno = errno;
    const bool bRunning = isOwnThread(long(ref));
    errno = nSavedErrno;
    return bRunning;
}

bool sameThread(ThreadRef a, ThreadRef b)
{
    return a == b;
}

std::uintptr_t threadKey(ThreadRef ref)
{
    return ref;
}

ThreadResult threadIdentity(ThreadRef ref, std::uint64_t *pIdentity)
{
    const int nSavedErrno = errno;
    std::uint64_t nStart = 0;
    ThreadResult result = ThreadOk;
    if (readStartTime(long(ref), &nStart)) {
        *pIdentity = nStart + 1;
    } else if (isOwnThread(long(ref))) {
        // A running thread of this process that /proc does not show: this
        // /proc belongs to another PID namespace, or to none.
        *pIdentity = 0;
    } else {
        result = ThreadFinished;
    }
    errno = nSavedErrno;
    return result;
}

int affinityMaskBits()
{
    return 0;
}

ThreadResult setThreadAffinity(ThreadRef ref, const std::vector<int> &vecIds, int /* nSpread */,
                               std::vector<int> *pApplied)
{
    if (vecIds.empty()) {
        errno = EINVAL;
        return ThreadRefused;
    }
    // Sized for the highest id, which may lie past the fixed CPU_SETSIZE of
    // a cpu_set_t.
    const int nCount = vecIds.back() + 1;
    cpu_set_t *pSet = CPU_ALLOC(nCount);
    if (!pSet) {
        errno = ENOMEM;
        return ThreadRefused;
    }
    const size_t nSize = CPU_ALLOC_SIZE(nCount);
    CPU_ZERO_S(nSize, pSet);
    for (int nId : vecIds)
        CPU_SET_S(size_t(nId), nSize, pSet);
    const int nResult = sched_setaffinity(pid_t(ref), nSize, pSet);
    CPU_FREE(pSet);
    if (nResult != 0)
        return errno == ESRCH ? ThreadFinished : ThreadRefused;
    if (pApplied)
        *pApplied = vecIds;
    return ThreadOk;
}

ThreadResult threadAffinity(ThreadRef ref, std::vector<int> *pIds)
{
    pIds->clear();
    // Grows until the kernel's own mask fits; the first size fits every
    // machine of up to 1024 processors, on the stack.
    unsigned long aWords[1024 / (8 * sizeof(unsigned long))];
    std::vector<unsigned long> vecWords;
    for (std::size_t nBytes = sizeof(aWords); nBytes <= (std::size_t(1) << 20); nBytes *= 2) {
        unsigned long *pWords = aWords;
        if (nBytes > sizeof(aWords)) {
            vecWords.assign(nBytes / sizeof(unsigned long), 0);
            pWords = vecWords.data();
        }
        // The raw call returns how many bytes of the mask the kernel wrote.
        const long nWritten = syscall(SYS_sched_getaffinity, pid_t(ref), nBytes, pWords);
        if (nWritten >= 0) {
            const int nBitsPerWord = int(8 * sizeof(unsigned long));
            for (std::size_t i = 0; i < std::size_t(nWritten) / sizeof(unsigned long); ++i) {
                for (unsigned long nWord = pWords[i]; nWord != 0; nWord &= nWord - 1)
                    pIds->push_back(int(i) * nBitsPerWord + __builtin_ctzl(nWord));
            }
            return ThreadOk;
        }
        if (errno != EINVAL)
            return errno == ESRCH ? ThreadFinished : ThreadRefused;
    }
    return ThreadRefused;
}

} // namespace ZuPlatform
