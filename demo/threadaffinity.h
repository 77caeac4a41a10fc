#ifndef THREADAFFINITY_H
#define THREADAFFINITY_H

#include <string>
#include <vector>

// Restricts the calling thread to the given processors, named by their ids
// (CZuCpuInfoEx::GetProcessorId: the kernel's numbers on Linux, group x 64
// + number on Windows); negative ids are passed over. False, with the
// system's reason in *pError, when the system refuses; the thread then
// keeps its previous processors.
bool pinCurrentThread(const std::vector<int> &vecProcessorIds, std::string *pError);

#endif // THREADAFFINITY_H
