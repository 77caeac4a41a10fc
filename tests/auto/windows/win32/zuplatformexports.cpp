// Exports the Windows backend from a DLL of its own, so that the component
// path it reports is that of a module other than the test program.

#define ZUPLATFORM_TEST_BUILDING_DLL
#include "zuplatformexports.h"

#include "zuplatform.h"

#include <cstring>

int zuTestProcessorCount(void)
{
    return ZuPlatform::processorCount();
}

ZuTestSystemQuery zuTestFindSystemQuery(void)
{
    return ZuPlatform::findSystemQuery();
}

int zuTestProcessorId(int index)
{
    return ZuPlatform::processorId(index);
}

unsigned long zuTestLastErrorCode(void)
{
    return ZuPlatform::lastErrorCode();
}

int zuTestComponentFilePath(char *buffer, int size)
{
    const std::string strPath = ZuPlatform::componentFilePath();
    if (size <= 0 || strPath.size() >= static_cast<std::string::size_type>(size))
        return -1;
    std::memcpy(buffer, strPath.c_str(), strPath.size() + 1);
    return static_cast<int>(strPath.size());
}

char zuTestPathSeparator(void)
{
    return ZuPlatform::pathSeparator();
}

int zuTestReadProcessorAvailability(unsigned char *flags, int count)
{
    return ZuPlatform::readProcessorAvailability(flags, count);
}

int zuTestProcessorTopology(int *values, int capacity)
{
    const ZuTopology::Topology topology = ZuPlatform::processorTopology();
    if (capacity < 0 || topology.size() * ZuTopologyTestFields > static_cast<std::size_t>(capacity))
        return -1;
    for (std::size_t i = 0; i < topology.size(); ++i) {
        const ZuTopology::Place &place = topology[i];
        int *pFields = values + i * ZuTopologyTestFields;
        pFields[0] = place.id;
        pFields[1] = place.package;
        pFields[2] = place.core;
        pFields[3] = place.thread;
        pFields[4] = place.threadsInCore;
        pFields[5] = place.node;
        pFields[6] = static_cast<int>(place.kind);
    }
    return static_cast<int>(topology.size());
}

int zuTestHighContrastActive(void)
{
    return ZuPlatform::highContrastActive() ? 1 : 0;
}
