#include "threadaffinity.h"
#include "threadgroups_win32.h"

#include "zuprocessorset.h"

bool pinCurrentThread(const ZuProcessorSet &processors, int nThread, std::string *pError)
{
    const QVector<ZuProcessorGroupAffinity> vecAffinities = processors.toGroupAffinities();
    std::vector<ThreadGroups::GroupMask> vecGroups;
    vecGroups.reserve(std::size_t(vecAffinities.size()));
    for (const ZuProcessorGroupAffinity &affinity : vecAffinities)
        vecGroups.push_back(ThreadGroups::GroupMask{ affinity.group, affinity.mask });
    return ThreadGroups::pinCurrentThread(vecGroups, nThread, pError);
}
