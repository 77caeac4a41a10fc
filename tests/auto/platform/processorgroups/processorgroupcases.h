#ifndef PROCESSORGROUPCASES_H
#define PROCESSORGROUPCASES_H

// The cases of the processor group functions (platform/processorgroups.h),
// fed with buffers built byte by byte from Windows' documented layouts and
// with a stand-in for the per-group query. Qt-free and independent of the
// system, so that the same cases run in the QtTest suite on Linux and in
// the plain program that runs under wine.

#include "processorgroups.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ProcessorGroupCases {

struct Case
{
    std::string strName;
    // Runs the case: true when it passed; strDetail tells what was seen.
    std::function<bool(std::string &strDetail)> run;
};

// Layout::parse on good, odd, truncated and garbage buffers.
std::vector<Case> layoutCases();
// queryProcessorTimes over a stand-in group query.
std::vector<Case> queryCases();
// updateAvailability with the process's groups and masks.
std::vector<Case> availabilityCases();

// One PROCESSOR_GROUP_INFO.
struct GroupInfo
{
    unsigned nMaximum;
    unsigned nActive;
    uint64_t nMask;
};

// A SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX record of RelationGroup for
// these groups, with masks nMaskBytes wide.
std::vector<unsigned char> groupRecord(const std::vector<GroupInfo> &vecGroups,
                                       std::size_t nMaskBytes);

// The record of a machine with 80 processors in two groups of 40, as a
// 64-bit process reads it.
std::vector<unsigned char> eightyProcessorRecord();

// The layout's ids in list form ("0-39,64-103").
std::string idList(const ZuProcessorGroups::Layout &layout);

} // namespace ProcessorGroupCases

#endif // PROCESSORGROUPCASES_H
