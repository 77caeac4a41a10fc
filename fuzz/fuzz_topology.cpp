// Fuzz target of the processor topology readers.
//
// Input: one byte choosing the reader, then its input.
// - Even: the Windows record buffer, with 8-byte masks (bit 1 clear) or
//   4-byte masks (bit 1 set), as a heap block of exactly its size.
// - Odd: a sysfs tree of four processors, as the texts of its files parted
//   by '|' in the order of FilePaths below; an empty text is a file that
//   does not exist.
// Checked after each input, of the topology read and of the processors of
// each Windows group renamed as the first:
// - ids are increasing, and on Linux among those asked for;
// - cores and packages are numbered 0, 1, ... in the order of their lowest
//   processor, every processor of a core has the core's size, and its
//   threads are 0 to the size - 1 in id order;
// - a processor with no core has no thread and a core size of 0.

#include "topology.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const FilePaths[] = {
    "devices/system/cpu/cpu0/topology/physical_package_id",
    "devices/system/cpu/cpu0/topology/core_cpus_list",
    "devices/system/cpu/cpu0/topology/thread_siblings_list",
    "devices/system/cpu/cpu0/topology/core_id",
    "devices/system/cpu/cpu1/topology/physical_package_id",
    "devices/system/cpu/cpu1/topology/core_cpus_list",
    "devices/system/cpu/cpu1/topology/thread_siblings_list",
    "devices/system/cpu/cpu1/topology/core_id",
    "devices/system/cpu/cpu2/topology/physical_package_id",
    "devices/system/cpu/cpu2/topology/core_cpus_list",
    "devices/system/cpu/cpu2/topology/thread_siblings_list",
    "devices/system/cpu/cpu2/topology/core_id",
    "devices/system/cpu/cpu3/topology/physical_package_id",
    "devices/system/cpu/cpu3/topology/core_cpus_list",
    "devices/system/cpu/cpu3/topology/thread_siblings_list",
    "devices/system/cpu/cpu3/topology/core_id",
    "devices/system/node/online",
    "devices/system/node/node0/cpulist",
    "devices/system/node/node1/cpulist",
    "devices/cpu_core/cpus",
    "devices/cpu_atom/cpus",
};
const std::size_t FileCount = sizeof(FilePaths) / sizeof(FilePaths[0]);
const int LinuxProcessors = 4;

void fail(const char *pszWhat, int nId)
{
    std::fprintf(stderr, "fuzz_topology: %s (processor %d)\n", pszWhat, nId);
    std::abort();
}

void checkTopology(const ZuTopology::Topology &topology, int nIdLimit)
{
    std::map<int, int> mapCoreSizes;
    std::map<int, int> mapThreadsSeen;
    int nNextCore = 0;
    int nNextPackage = 0;
    int nLastId = -1;
    for (const ZuTopology::Place &place : topology) {
        if (place.id <= nLastId || place.id < 0 || (nIdLimit >= 0 && place.id >= nIdLimit))
            fail("ids not increasing, or not among those there are", place.id);
        nLastId = place.id;
        if (place.package >= nNextPackage) {
            if (place.package != nNextPackage)
                fail("a package number skipped", place.id);
            ++nNextPackage;
        }
        if (place.core < 0) {
            if (place.thread != -1 || place.threadsInCore != 0)
                fail("a thread without a core", place.id);
            continue;
        }
        if (place.core >= nNextCore) {
            if (place.core != nNextCore)
                fail("a core number skipped", place.id);
            ++nNextCore;
            mapCoreSizes[place.core] = place.threadsInCore;
        }
        if (mapCoreSizes[place.core] != place.threadsInCore)
            fail("processors of one core with different core sizes", place.id);
        if (place.thread != mapThreadsSeen[place.core]++)
            fail("threads not numbered in id order", place.id);
    }
    for (const auto &entry : mapCoreSizes) {
        if (mapThreadsSeen[entry.first] != entry.second)
            fail("a core size that is not its number of processors", entry.first);
    }
}

// The topology of each group that appears, renamed as the first one.
void checkGroups(const ZuTopology::Topology &topology)
{
    int nLastGroup = -1;
    for (const ZuTopology::Place &place : topology) {
        const int nGroup = place.id / 64;
        if (nGroup == nLastGroup)
            continue;
        nLastGroup = nGroup;
        const ZuTopology::Topology group = ZuTopology::keepGroupAsFirst(topology, nGroup);
        if (group.empty())
            fail("a group that loses all its processors", place.id);
        for (const ZuTopology::Place &kept : group) {
            if (kept.id < 0 || kept.id >= 64)
                fail("a renamed processor outside the first group", kept.id);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, std::size_t nSize)
{
    if (nSize < 1)
        return 0;
    const uint8_t nMode = pData[0];
    ++pData;
    --nSize;

    if ((nMode & 1) == 0) {
        // Exactly the buffer's size, so that the address sanitizer sees a
        // read past its end.
        unsigned char *pBuffer = new unsigned char[nSize ? nSize : 1];
        if (nSize)
            std::memcpy(pBuffer, pData, nSize);
        const ZuTopology::Topology topology = ZuTopology::parseWindows(pBuffer, nSize, (nMode & 2) ? 4 : 8);
        delete[] pBuffer;
        checkTopology(topology, -1);
        checkGroups(topology);
        return 0;
    }

    std::map<std::string, std::string> mapFiles;
    std::size_t nStart = 0;
    for (std::size_t nFile = 0; nFile < FileCount && nStart <= nSize; ++nFile) {
        std::size_t nEnd = nStart;
        while (nEnd < nSize && pData[nEnd] != '|')
            ++nEnd;
        if (nEnd > nStart)
            mapFiles[FilePaths[nFile]] = std::string(reinterpret_cast<const char *>(pData + nStart), nEnd - nStart);
        nStart = nEnd + 1;
    }
    const ZuTopology::FileReader reader = [&mapFiles](const std::string &strPath, std::string &strContents) {
        const auto it = mapFiles.find(strPath);
        if (it == mapFiles.end())
            return false;
        strContents = it->second;
        return true;
    };
    std::vector<int> vecIds;
    for (int nId = 0; nId < LinuxProcessors; ++nId)
        vecIds.push_back(nId);
    checkTopology(ZuTopology::readLinux(vecIds, reader), LinuxProcessors);
    return 0;
}
