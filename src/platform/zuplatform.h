#ifndef ZUPLATFORM_H
#define ZUPLATFORM_H

// The operating-system layer of the component. It holds no Qt: every
// backend (one source file each, picked by the build) implements these
// functions with the same meaning.

#include "topology.h"
#include "zudesktop.h"

#include <cstdint>
#include <string>
#include <vector>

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
// process's affinity set; on Windows those of every processor group the
// backend lists, see processorId). Not positive when the system gives no
// count.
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
//     (the two halves of a PROCESSOR_NUMBER). On a system of several
//     processor groups that has the per-group form of the times query, the
//     backend lists the active processors of every group, group 0's first;
//     elsewhere it sees one group, the one the process runs in, counted as
//     group 0, so that the id is the processor's bit in a thread's
//     affinity mask.
// Ids grow with the index and may skip numbers. Everything that hands a
// processor to the system (pinning a thread, for one) goes from the index
// to the id through this function, never through an order of its own.
// -1 for a negative index and for one beyond any the backend can list.
int processorId(int nIndex);

// Processor availability: one byte per processor index, a combination of
// these bits.
enum ProcessorAvailabilityFlag {
    // The system runs the processor. Linux: its id is in
    // /sys/devices/system/cpu/online. Windows: the processor is active
    // (Windows starts processors but never stops them, so every processor
    // the backend lists is online).
    ProcessorOnline = 0x01,
    // This process may run on the processor. Linux: the processor is in
    // the affinity of the process's main thread (sched_getaffinity of its
    // pid, what `taskset -p PID` shows), into which the kernel has already
    // folded the cgroup cpuset and from which it leaves offline processors
    // out. Windows: see zuplatform_win32.cpp; in short the process affinity
    // mask where the process runs in one group and that mask leaves out
    // part of it, every processor otherwise.
    ProcessorAllowed = 0x02,
    // Both: a processor the application can use.
    ProcessorAvailable = ProcessorOnline | ProcessorAllowed
};

// What readProcessorAvailability() found.
enum AvailabilityResult {
    AvailabilityUnchanged = 0, // every byte already held the answer
    AvailabilityChanged = 1,   // at least one byte was rewritten
    AvailabilityFailed = -1    // nothing was written; see lastErrorCode()
};

// Reads which processors are online and which this process may run on,
// and writes processor i's ProcessorAvailabilityFlag bits into pFlags[i]
// for every index i from 0 to nCount - 1 (processor i is the one of
// processorId(i)). The caller owns the bytes and hands the same ones in at
// every call: the answer is compared with what they hold, so the result
// tells whether anything changed since the caller's previous call (start
// them at ProcessorAvailable, say, for "nothing unavailable so far").
// Indexes that name no processor the backend lists get 0.
//
// Cheap enough for every refresh: Linux does one pread of the online list
// (kept open) and one sched_getaffinity; Windows two calls that ask the
// process's group affinity and its affinity mask, no I/O. Nothing is
// allocated while the answer keeps its size. Safe to call from any thread.
//
// On a failure (the online list unreadable or not a list, the affinity not
// readable) pFlags is left as it was, AvailabilityFailed is returned and
// lastErrorCode() tells why. A missing online list (no sysfs) means every
// processor is online.
//
// Note for hosts: the answer follows the process's own affinity, so a host
// that narrows the affinity read here (Linux: its main thread's;
// Windows: the process's) to the processors the user enabled makes the
// others not allowed. Pin worker threads instead.
AvailabilityResult readProcessorAvailability(unsigned char *pFlags, int nCount);
// Where each processor sits: package, core, node and kind, for the ids
// of processorId(), as far as the system tells (ZuTopology). Read anew on
// every call; nothing is reported when the system tells nothing.
// - Linux: sysfs, /sys/devices/system/cpu and /sys/devices/system/node,
//   and the hybrid kinds from /sys/devices/cpu_core and cpu_atom.
// - Windows: GetLogicalProcessorInformationEx(RelationAll), looked up at
//   run time; the processors of the calling thread's group, named as
//   processorId() names them.
ZuTopology::Topology processorTopology();

// The calling thread's last system error code. Call it before anything
// else can change that code.
unsigned long lastErrorCode();

// Full path of the component's own module (not the host executable),
// UTF-8; empty when it cannot be found.
std::string componentFilePath();

// The separator between folder and file name in componentFilePath().
char pathSeparator();

// Threads and their affinity. A thread as these calls take it, a
// ThreadRef, is what this layer opened and the caller closes:
// - Linux: the kernel's thread id (gettid), which stays a plain number;
// - Windows: a thread handle of this process's own (duplicated), with the
//   rights to set and query the affinity and to wait on the thread, so
//   that it stays valid after the thread ends.
typedef std::uintptr_t ThreadRef;

// What a thread call found.
enum ThreadResult {
    ThreadOk = 0,
    ThreadFinished = 1, // the thread has ended (or never was one)
    ThreadForeign = 2,  // the thread belongs to another process
    ThreadRefused = 3   // the system refused; see lastErrorCode()
};

// Opens the calling thread.
ThreadResult openCurrentThread(ThreadRef *pRef);
// Opens a thread by its native handle, as the thread library gives it: a
// pthread_t on Linux, a thread HANDLE on Windows (both as an integer). The
// handle must be that of a thread that has not been joined or closed.
ThreadResult openThread(std::uintptr_t nNativeHandle, ThreadRef *pRef);
// Opens every thread of this process; the caller closes each.
ThreadResult openProcessThreads(std::vector<ThreadRef> *pRefs);
void closeThread(ThreadRef ref);
// True while the opened thread runs.
bool threadRunning(ThreadRef ref);
// Whether two refs name the same thread.
bool sameThread(ThreadRef a, ThreadRef b);
// A number to look an opened thread up by: refs of the same thread have the
// same key (Linux: the thread id; Windows: GetThreadId, which the system
// gives no other thread while a handle of this one is open), so that a
// table of threads finds one without a system call per entry. On Linux an
// id that ended may be given again, so two refs with one key may still be
// two threads: threadIdentity() tells them apart.
std::uintptr_t threadKey(ThreadRef ref);
// What tells the opened thread from another that has, or had, the same
// ThreadRef, read now: compare two readings to know whether the ref still
// names the thread it named at the first.
// - Linux: a thread id is given again after its thread ended, to a thread
//   of any process. The identity is the thread's start time (clock ticks
//   after boot, field 22 of /proc/self/task/TID/stat); that folder lists
//   this process's threads alone, so a thread of another process is
//   ThreadFinished (as is an ended one). Where /proc does not show this
//   process's threads (not mounted, or of another PID namespace) the
//   identity is 0 and only "a running thread of this process" is checked.
// - Windows: a ThreadRef is a handle of the thread object itself, which
//   names that thread alone as long as it is open, also after it ended:
//   the identity is 0; ThreadFinished once the thread ended.
ThreadResult threadIdentity(ThreadRef ref, std::uint64_t *pIdentity);

// The width of a thread's affinity mask within one processor group:
// Windows, the pointer's (32 bits in a 32-bit process, which reaches
// processors 0 to 31 of each group only); 0 where there is no such limit
// (Linux).
int affinityMaskBits();

// Restricts the thread to the processors of vecIds (ids as processorId()
// gives them, increasing, none beyond the mask width above).
// - Linux: to all of them, in a CPU_ALLOC set sized for the highest id.
// - Windows: a thread runs in one processor group, so to the ids of one
//   group: of the k groups that hold ids, the (nSpread mod k)-th, so that
//   threads numbered 0, 1, 2, ... go round the groups. Where the system
//   lacks SetThreadGroupAffinity, to the ids of group 0 alone.
// pApplied receives the ids the thread was given. On a failure the thread
// keeps its affinity.
ThreadResult setThreadAffinity(ThreadRef ref, const std::vector<int> &vecIds, int nSpread,
                               std::vector<int> *pApplied);
// The processors the thread may run on now, as the system reports them
// (Windows: those of its group).
ThreadResult threadAffinity(ThreadRef ref, std::vector<int> *pIds);

// highContrastActive(): in zudesktop.h, included above.

} // namespace ZuPlatform

#endif // ZUPLATFORM_H
