#ifndef ZUPLATFORM_H
#define ZUPLATFORM_H

// The operating-system layer of the component. It holds no Qt: every
// backend (one source file each, picked by the build) implements these
// functions with the same meaning.

#include <cstdint>
#include <string>

// Calling convention of the system's native entry points.
#if defined(_WIN32)
#  define ZU_SYSTEM_API __stdcall
#else
#  define ZU_SYSTEM_API
#endif

namespace ZuPlatform {

enum {
    // Information class of the per-processor times query.
    ProcessorPerformanceInformation = 8,
    // Size of one per-processor record: IdleTime, KernelTime (idle
    // included) and UserTime as little-endian signed 64-bit counts of
    // 100 ns at offsets 0, 8 and 16, then 24 bytes not used here.
    ProcessorRecordSize = 48,
    // Processors in one Windows processor group: the width of its mask.
    ProcessorsPerGroup = 64
};

// The per-processor times query: information class, buffer, buffer length
// in bytes, optional address for the length returned. Status 0 is success.
typedef int32_t (ZU_SYSTEM_API *SystemQueryFunction)(uint32_t infoClass, void *buffer,
                                                     uint32_t length, uint32_t *returnLength);

// The number of logical processors the system reports (configured, not the
// process's affinity set). Not positive when the system gives no count.
int processorCount();

// The per-processor times query, looked up at run time; null when missing.
SystemQueryFunction findSystemQuery();

// Processor identity. A processor has two names in the component:
// - its index, 0 to processorCount() - 1: the place of its record among
//   those the per-processor times query fills, and so the place of its
//   load fraction in a sample, of its meter in the panel and of its bit in
//   the panel's affinity mask;
// - its id, the number by which the system's affinity calls name it:
//   - Linux: the kernel's number, N of "cpuN" in /proc/stat and of
//     /sys/devices/system/cpu/cpuN, the bit of a cpu_set_t;
//   - Windows: group x ProcessorsPerGroup + the number within the group
//     (the two halves of a PROCESSOR_NUMBER). The backend sees one group
//     today, the one the process runs in, counted as group 0: the id is the
//     processor's bit in a thread's affinity mask.
// Ids grow with the index and may skip numbers. Everything that hands a
// processor to the system (pinning a thread, for one) goes from the index
// to the id through this function, never through an order of its own.
// -1 for a negative index and for one beyond any the backend can list.
int processorId(int nIndex);

// The calling thread's last system error code. Call it before anything
// else can change that code.
unsigned long lastErrorCode();

// Full path of the component's own module (not the host executable),
// UTF-8; empty when it cannot be found.
std::string componentFilePath();

// The separator between folder and file name in componentFilePath().
char pathSeparator();

// Whether the user has switched on the system's high-contrast setting
// (Windows: SPI_GETHIGHCONTRAST). False where the system has no such
// setting that this layer can read.
bool highContrastActive();

} // namespace ZuPlatform

#endif // ZUPLATFORM_H
