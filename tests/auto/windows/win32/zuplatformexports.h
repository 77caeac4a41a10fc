#ifndef ZUPLATFORMEXPORTS_H
#define ZUPLATFORMEXPORTS_H

// Plain C entry points of the test DLL that carries the Windows backend.
// Strings cross the module boundary as caller-owned buffers, because the
// DLL and the test program each hold their own static C++ runtime.

#include <stdint.h>

#if defined(ZUPLATFORM_TEST_BUILDING_DLL)
#  define ZUPLATFORM_TEST_API extern "C" __declspec(dllexport)
#else
#  define ZUPLATFORM_TEST_API extern "C" __declspec(dllimport)
#endif

typedef int32_t (__stdcall *ZuTestSystemQuery)(uint32_t infoClass, void *buffer,
                                               uint32_t length, uint32_t *returnLength);

ZUPLATFORM_TEST_API int zuTestProcessorCount(void);
ZUPLATFORM_TEST_API ZuTestSystemQuery zuTestFindSystemQuery(void);
ZUPLATFORM_TEST_API int zuTestProcessorId(int index);
ZUPLATFORM_TEST_API unsigned long zuTestLastErrorCode(void);
// Copies the component path (UTF-8, terminated) into the buffer and
// returns its length in bytes, or -1 when the buffer is too small.
ZUPLATFORM_TEST_API int zuTestComponentFilePath(char *buffer, int size);
ZUPLATFORM_TEST_API char zuTestPathSeparator(void);
// ZuPlatform::readProcessorAvailability: 1 changed, 0 unchanged, -1 failed.
ZUPLATFORM_TEST_API int zuTestReadProcessorAvailability(unsigned char *flags, int count);

// The backend's processor topology, ZuTopologyTestFields ints per processor
// in id order (id, package, core, thread, threads in the core, node, kind
// as 0 unknown, 1 performance, 2 efficiency); returns the number of
// processors, or -1 when capacity (in ints) does not hold them.
enum { ZuTopologyTestFields = 7 };
ZUPLATFORM_TEST_API int zuTestProcessorTopology(int *values, int capacity);
ZUPLATFORM_TEST_API int zuTestHighContrastActive(void);

typedef int (*ZuTestComponentFilePathFunction)(char *buffer, int size);

#endif // ZUPLATFORMEXPORTS_H
