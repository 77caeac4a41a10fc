#include "threadaffinity.h"

#include <pthread.h>
#include <sched.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The kernel numbers of the processors in the order in which /proc/stat
// lists them, which is the order of the panel's indexes. The numbers have
// gaps when processors are offline, so an index is not always the number.
std::vector<int> listedProcessorNumbers()
{
    std::vector<int> vecNumbers;
    FILE *pFile = std::fopen("/proc/stat", "r");
    if (!pFile)
        return vecNumbers;
    char szLine[512];
    while (std::fgets(szLine, sizeof(szLine), pFile)) {
        if (std::strncmp(szLine, "cpu", 3) != 0 || !std::isdigit((unsigned char)szLine[3]))
            continue;
        vecNumbers.push_back(std::atoi(szLine + 3));
    }
    std::fclose(pFile);
    return vecNumbers;
}

} // namespace

bool pinCurrentThread(const std::vector<int> &vecProcessors, std::string *pError)
{
    static const std::vector<int> vecNumbers = listedProcessorNumbers();

    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t i = 0; i < vecProcessors.size(); ++i) {
        const int nIndex = vecProcessors[i];
        if (nIndex < 0)
            continue;
        const int nNumber = size_t(nIndex) < vecNumbers.size() ? vecNumbers[nIndex] : nIndex;
        if (nNumber < CPU_SETSIZE)
            CPU_SET(nNumber, &set);
    }
    const int nResult = pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    if (nResult != 0) {
        if (pError)
            *pError = std::strerror(nResult);
        return false;
    }
    return true;
}
