#include "threadaffinity.h"

#include "zuprocessorset.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <cstring>

bool pinCurrentThread(const ZuProcessorSet &processors, int /* nThread */, std::string *pError)
{
    // Sized for the highest id, which may lie past the fixed CPU_SETSIZE
    // of a cpu_set_t.
    const int nCount = processors.cpuSetCount();
    cpu_set_t *pSet = CPU_ALLOC(nCount);
    if (!pSet) {
        if (pError)
            *pError = std::strerror(ENOMEM);
        return false;
    }
    const size_t nSize = CPU_ALLOC_SIZE(nCount);
    processors.toCpuSet(pSet, nSize);
    const int nResult = pthread_setaffinity_np(pthread_self(), nSize, pSet);
    CPU_FREE(pSet);
    if (nResult != 0) {
        if (pError)
            *pError = std::strerror(nResult);
        return false;
    }
    return true;
}

void nameCurrentThread(const char * /* pszName */)
{
}
