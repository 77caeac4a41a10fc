#ifndef THREADGROUPS_WIN32_H
#define THREADGROUPS_WIN32_H

// The Windows backend's thread pinning, free of Qt so that it is tested on
// its own under wine. A thread runs in one processor group at a
// time, and its affinity is a mask over that group's processors; the
// width of that mask is the pointer's, so a 32-bit process can name only
// processors 0 to 31 of each group.

#include <cstdint>
#include <string>
#include <vector>

namespace ThreadGroups {

// Processors of one group: the group's number and bit n for its processor n.
struct GroupMask
{
    unsigned short nGroup;
    std::uint64_t nMask;
};

// The place in vecGroups of the group that thread nThread (0, 1, 2, ...)
// goes to: of the groups that keep a processor once their masks are cut
// to nMaskBits bits, the (nThread mod k)-th of those k, so that threads
// started one after the other go round the groups; -1 when no group
// keeps a processor.
int chooseGroup(const std::vector<GroupMask> &vecGroups, int nThread, int nMaskBits);

// Pins the thread hThread (a HANDLE with the right to set its
// information) to the processors of the group that chooseGroup() picks,
// with SetThreadGroupAffinity. Where the system lacks that call (it came
// with processor groups, in Windows 7), does what pinInGroupZero() does.
// False, with the reason in *pError, when the system refuses or no group
// keeps a processor; the thread then keeps its processors. On success
// *pApplied, when given, holds the group and the mask the thread got.
bool pinThread(void *hThread, const std::vector<GroupMask> &vecGroups, int nThread, std::string *pError,
               GroupMask *pApplied = nullptr);
// pinThread() for the calling thread.
bool pinCurrentThread(const std::vector<GroupMask> &vecGroups, int nThread, std::string *pError);

// Pins the thread to the processors of group 0 alone with
// SetThreadAffinityMask, the call that systems without groups have; the
// other groups are left out. False, with the reason in *pError, as above.
bool pinInGroupZero(void *hThread, const std::vector<GroupMask> &vecGroups, std::string *pError,
                    GroupMask *pApplied = nullptr);
// pinInGroupZero() for the calling thread.
bool pinInGroupZero(const std::vector<GroupMask> &vecGroups, std::string *pError);

// The width of an affinity mask in this process: 64, or 32 in a 32-bit one.
int maskBits();

} // namespace ThreadGroups

#endif // THREADGROUPS_WIN32_H
