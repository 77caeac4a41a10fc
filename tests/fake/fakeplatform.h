#ifndef FAKEPLATFORM_H
#define FAKEPLATFORM_H

// Control of the fake operating-system layer that the tests link in place
// of the real backend. Every setter takes effect at the next call of the
// platform function it concerns.

#include <cstdint>
#include <functional>
#include <string>

namespace FakePlatform {

// Back to the start: processor count from ZU_FAKE_CPUS (4 if unset), all
// counters 0, query present and succeeding, error code 0, component path
// "/tmp/fakecomponent/libzucpuinfo.so", call counters 0.
void reset();

void setProcessorCount(int nCount);         // what processorCount() reports
int processorCountCalls();                  // calls of processorCount() so far

void setQueryAvailable(bool bAvailable);    // findSystemQuery() returns null when false
void setQueryStatus(int32_t nStatus);       // status of every following query (0 = success)
// Replaces the query's status with a function of the query's sequence
// number (1 for the first query after reset); the records are filled only
// when it returns 0.
void setQueryStatusFunction(const std::function<int32_t(int)> &function);
int queryCalls();
uint32_t lastQueryLength();
uint32_t lastQueryClass();

// Counters of one processor, in 100 ns; processors the query is asked for
// beyond those set report 0.
void setTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser);
void addTimes(int nCpu, int64_t nIdle, int64_t nKernel, int64_t nUser);

void setLastErrorCode(unsigned long nCode);
void setComponentFilePath(const std::string &strPath);
void setPathSeparator(char cSeparator);

} // namespace FakePlatform

#endif // FAKEPLATFORM_H
