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
    // The terminator takes a byte as well, so a path of 10 bytes needs a size of at least 11. The
    // sign is tested first because the cast would turn a negative size into a huge one.
    if (size <= 0 || strPath.size() >= static_cast<std::string::size_type>(size))
        return -1;
    std::memcpy(buffer, strPath.c_str(), strPath.size() + 1);
    return static_cast<int>(strPath.size());
}

char zuTestPathSeparator(void)
{
    return ZuPlatform::pathSeparator();
}

int zuTestHighContrastActive(void)
{
    return ZuPlatform::highContrastActive() ? 1 : 0;
}
