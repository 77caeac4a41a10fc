#ifndef THREADAFFINITY_H
#define THREADAFFINITY_H

#include <string>
#include <vector>

// Restricts the calling thread to the given processors, named by their
// 0-based index in the order in which the system lists them (the panel's
// processor index). False, with the system's reason in *pError, when the
// system refuses; the thread then keeps its previous processors.
bool pinCurrentThread(const std::vector<int> &vecProcessors, std::string *pError);

#endif // THREADAFFINITY_H
