#ifndef PROCESSORGROUPS_H
#define PROCESSORGROUPS_H

// Windows processor groups, read out of the bytes the system returns. Past
// 64 logical processors Windows splits them into groups of at most 64; a
// processor is named by its group and its number in the group, and the
// per-processor times query fills the records of one group per call.
//
// Nothing here calls the system or needs its headers: the Windows backend
// hands in what the system returned and the entry points it found, and the
// tests hand in recorded buffers and stand-ins, on any system. Every
// function accepts any bytes and writes nothing outside what it is given.

#include "zuplatform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZuProcessorGroups {

enum {
    // The most records one group's query can fill.
    MaxProcessorsPerGroup = ZuPlatform::ProcessorsPerGroup
};

// Status values of the system's native queries.
const int32_t StatusUnsuccessful = int32_t(0xC0000001u);
const int32_t StatusInvalidInfoClass = int32_t(0xC0000003u);
const int32_t StatusInfoLengthMismatch = int32_t(0xC0000004u);
const int32_t StatusAccessViolation = int32_t(0xC0000005u);

// The per-group form of the per-processor times query
// (NtQuerySystemInformationEx): information class, input (the group's
// number as a 16-bit value), input length, buffer, buffer length, optional
// address for the length returned. Status 0 is success.
typedef int32_t (ZU_SYSTEM_API *GroupQueryFunction)(uint32_t infoClass, void *input,
                                                    uint32_t inputLength, void *buffer,
                                                    uint32_t length, uint32_t *returnLength);

// The processors of the system's active groups, as the component lists
// them: group 0's first, then group 1's, and so on; in each group the
// processors whose bit is set in its active mask, in increasing number.
// Group n of the list is the system's group n (active groups are numbered
// from 0 without gaps). A group lists at most as many processors as it
// has active ones and as its mask shows: a 32-bit process reads 32-bit
// masks, so it lists at most 32 processors of each group.
class Layout
{
public:
    Layout() {}

    // One group of nCount processors, numbered 0 to nCount - 1 (at most
    // 64): the form of a system whose groups the backend cannot read.
    static Layout singleGroup(int nCount);

    // Reads the RelationGroup record out of nLength bytes of
    // SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX records (what
    // GetLogicalProcessorInformationEx returns; records of other kinds are
    // stepped over), where each active mask is nMaskBytes wide (4 or 8).
    // False, with the layout emptied, when the bytes hold no well-formed
    // group record: a record that runs past the end or is shorter than its
    // header, no active group, more active groups than the maximum or than
    // the record holds, a group of more than 64 processors or with more
    // active than maximum processors, or no processor at all.
    bool parse(const unsigned char *pBuffer, std::size_t nLength, std::size_t nMaskBytes);

    bool isEmpty() const { return m_vecIds.empty(); }
    // Active groups, listed processors of all groups.
    int groupCount() const { return int(m_vecGroups.size()); }
    int processorCount() const { return int(m_vecIds.size()); }
    // Of group g: its processors' active count as the system gives it, the
    // processors listed, and the index of the first of them.
    int activeCount(int nGroup) const;
    int listedCount(int nGroup) const;
    int firstIndex(int nGroup) const;
    // The id (group x 64 + number) of the processor at nIndex; -1 outside.
    int processorId(int nIndex) const;

private:
    struct Group
    {
        int nActiveCount;
        int nListed;
        int nFirstIndex;
        uint64_t nMask;
    };

    void addGroup(int nActiveCount, uint64_t nMask);
    // Reads one group record of nSize bytes (at least its header).
    bool parseGroupRecord(const unsigned char *pRecord, std::size_t nSize, std::size_t nMaskBytes);

    std::vector<Group> m_vecGroups;
    std::vector<int> m_vecIds;
};

// The per-processor times query over every group of the layout: fills
// consecutive records (ZuPlatform::ProcessorRecordSize bytes each) for the
// processors at index 0, 1, ... as far as nLength reaches, asking
// pfnGroupQuery once for each group that has records to give. Each group's
// answer goes into a buffer on the stack that holds a whole group, so the
// system never sees a buffer too small for its group. Behaves like the
// system's query towards its caller: another class than
// ProcessorPerformanceInformation, less than one record of room or no
// buffer are refused; so is a group that answers with fewer records than
// the layout lists for it. A refusal of the group query is handed on as it
// came. On success *pReturnLength (when given) is the number of bytes
// filled.
int32_t queryProcessorTimes(const Layout &layout, GroupQueryFunction pfnGroupQuery,
                            uint32_t infoClass, void *pBuffer, uint32_t nLength,
                            uint32_t *pReturnLength);

// The process's side of the answer, as the Windows backend reads it:
// - pGroups, nGroups: the groups in which the process has threads
//   (GetProcessGroupAffinity); nGroups 0 when not known;
// - nProcessMask: the process affinity mask (GetProcessAffinityMask),
//   which Windows gives only while the process runs in one group, and as 0
//   once it spans several.
// A process in one group whose mask leaves out some of that group's
// listed processors is confined to the mask (started with an affinity, or
// by a job that sets one): there it may run only on the processors of
// the mask, and not in any other group. Any other process may run on every
// listed processor: Windows lets a thread be given any group
// (SetThreadGroupAffinity), and from Windows 11 on a process spans all
// groups from the start.
//
// Writes processor i's availability (ZuPlatform::ProcessorAvailabilityFlag
// bits: every listed processor is online) into pFlags[i] for i from 0 to
// nCount - 1, 0 for indexes the layout does not list, and returns whether
// any byte changed.
bool updateAvailability(const Layout &layout, const uint16_t *pGroups, std::size_t nGroups,
                        uint64_t nProcessMask, unsigned char *pFlags, int nCount);

} // namespace ZuProcessorGroups

#endif // PROCESSORGROUPS_H
