#include "threadaffinity.h"

#include <windows.h>

#include <cstdio>

namespace {

// An id is group x ProcessorsPerGroup + the number within the group.
const int ProcessorsPerGroup = 64;

} // namespace

bool pinCurrentThread(const std::vector<int> &vecProcessorIds, std::string *pError)
{
    // The component sees one processor group, counted as group 0, and a
    // thread's affinity mask is one bit per number of its own group. Ids
    // of other groups and numbers beyond the mask's width are left out.
    const int nBits = int(sizeof(DWORD_PTR) * 8);
    DWORD_PTR nMask = 0;
    for (size_t i = 0; i < vecProcessorIds.size(); ++i) {
        const int nId = vecProcessorIds[i];
        if (nId < 0 || nId / ProcessorsPerGroup != 0)
            continue;
        const int nNumber = nId % ProcessorsPerGroup;
        if (nNumber < nBits)
            nMask |= DWORD_PTR(1) << nNumber;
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
