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
    ProcessorRecordSize = 48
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

// The calling thread's last system error code. Call it before anything
// else can change that code.
unsigned long lastErrorCode();

// Full path of the component's own module (not the host executable),
// UTF-8; empty when it cannot be found.
std::string componentFilePath();

// The separator between folder and file name in componentFilePath().
char pathSeparator();

} // namespace ZuPlatform

#endif // ZUPLATFORM_H
