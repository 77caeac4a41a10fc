#include "threadaffinity.h"

#include <windows.h>

#include <cstdio>

bool pinCurrentThread(const std::vector<int> &vecProcessors, std::string *pError)
{
    // Without processor groups the index is the processor's bit in the
    // thread's affinity mask.
    const int nBits = int(sizeof(DWORD_PTR) * 8);
    DWORD_PTR nMask = 0;
    for (size_t i = 0; i < vecProcessors.size(); ++i) {
        const int nIndex = vecProcessors[i];
        if (nIndex >= 0 && nIndex < nBits)
            nMask |= DWORD_PTR(1) << nIndex;
    }
    if (SetThreadAffinityMask(GetCurrentThread(), nMask) == 0) {
        if (pError) {
            char szReason[64];
            std::snprintf(szReason, sizeof(szReason), "system error %lu", GetLastError());
            *pError = szReason;
        }
        return false;
    }
    return true;
}
