#include "threadaffinity.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <cstring>

bool pinCurrentThread(const std::vector<int> &vecProcessorIds, std::string *pError)
{
    // A set sized for the highest id, which may lie past the fixed
    // CPU_SETSIZE of a cpu_set_t.
    size_t nCount = 1;
    for (size_t i = 0; i < vecProcessorIds.size(); ++i) {
        if (vecProcessorIds[i] >= 0 && size_t(vecProcessorIds[i]) >= nCount)
            nCount = size_t(vecProcessorIds[i]) + 1;
    }
    cpu_set_t *pSet = CPU_ALLOC(nCount);
    if (!pSet) {
        if (pError)
            *pError = std::strerror(ENOMEM);
        return false;
    }
    const size_t nSize = CPU_ALLOC_SIZE(nCount);
    CPU_ZERO_S(nSize, pSet);
    for (size_t i = 0; i < vecProcessorIds.size(); ++i) {
        if (vecProcessorIds[i] >= 0)
            CPU_SET_S(vecProcessorIds[i], nSize, pSet);
    }
    const int nResult = pthread_setaffinity_np(pthread_self(), nSize, pSet);
    CPU_FREE(pSet);
    if (nResult != 0) {
        if (pError)
            *pError = std::strerror(nResult);
        return false;
    }
    return true;
}
