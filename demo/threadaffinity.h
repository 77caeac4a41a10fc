#ifndef THREADAFFINITY_H
#define THREADAFFINITY_H

#include <string>

class ZuProcessorSet;

// Restricts the calling thread, the demo's load thread number nThread
// (0, 1, 2, ...), to processors of the set, named by their ids
// (CZuCpuInfoEx::GetProcessorId).
// - Linux: to every processor of the set (a CPU_ALLOC set of any size).
// - Windows: a thread runs in one processor group, so to the set's
//   processors in one of its groups, the groups taken in turn: thread n
//   goes to the (n mod k)-th of the k groups that hold processors of the
//   set, so that the load spreads over every group the user enabled
//   processors in (see threadgroups_win32.h).
// False, with the system's reason in *pError, when the system refuses or
// no processor of the set can be given to the thread; the thread then
// keeps its previous processors.
bool pinCurrentThread(const ZuProcessorSet &processors, int nThread, std::string *pError);

// Gives the calling thread the name (ASCII) that debuggers and system tools
// show for it, and by which scripts tell the load threads apart.
// - Linux: nothing to do; Qt names a QThread after its object name.
// - Windows: the thread's description (SetThreadDescription, looked up at
//   run time as systems before Windows 10 1607 lack it), which Qt built
//   with mingw-w64 leaves unset. Nothing happens where the call is missing.
void nameCurrentThread(const char *pszName);

#endif // THREADAFFINITY_H
