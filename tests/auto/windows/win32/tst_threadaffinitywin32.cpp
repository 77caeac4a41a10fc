// Checks the Windows backend's thread pinning against the real
// system services: the choice of a processor group for each thread, and
// processors given as group masks becoming exactly the bits of the
// thread's affinity mask, through SetThreadGroupAffinity and through the
// SetThreadAffinityMask fallback. There is one group here (wine), so a
// pin into any other group must be refused and leave the thread as it was.
// One line per check; the exit status is 1 when any check failed.

#include "threadgroups_win32.h"
#include "wintestcheck.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

using namespace WinTest;
using ThreadGroups::GroupMask;

namespace {

// The calling thread's affinity mask, read by setting it to the process's
// own mask (the system hands back the one it replaced); 0 when refused.
DWORD_PTR takeThreadMask(DWORD_PTR nProcessMask)
{
    return SetThreadAffinityMask(GetCurrentThread(), nProcessMask);
}

struct ChoiceRow
{
    const char *pszName;
    std::vector<GroupMask> vecGroups;
    int nThread;
    int nMaskBits;
    int nExpected;
};

void checkChoices()
{
    const std::uint64_t nHigh = std::uint64_t(1) << 40;
    const ChoiceRow rows[] = {
        { "one group, first thread", { { 0, 0x3 } }, 0, 64, 0 },
        { "one group, later thread", { { 0, 0x3 } }, 5, 64, 0 },
        { "two groups, thread 0", { { 0, 0x3 }, { 1, 0x1 } }, 0, 64, 0 },
        { "two groups, thread 1", { { 0, 0x3 }, { 1, 0x1 } }, 1, 64, 1 },
        { "two groups, thread 2 starts the round again", { { 0, 0x3 }, { 1, 0x1 } }, 2, 64, 0 },
        { "three groups, thread 5", { { 0, 0x1 }, { 2, 0x1 }, { 3, 0x1 } }, 5, 64, 2 },
        { "a group past the mask's width is passed over", { { 0, nHigh }, { 1, 0x1 } }, 0, 32, 1 },
        { "... and every thread goes to the other", { { 0, nHigh }, { 1, 0x1 } }, 1, 32, 1 },
        { "with 64 bits that group counts", { { 0, nHigh }, { 1, 0x1 } }, 1, 64, 1 },
        { "with 64 bits thread 0 goes to it", { { 0, nHigh }, { 1, 0x1 } }, 0, 64, 0 },
        { "an empty mask is passed over", { { 0, 0 }, { 1, 0x4 } }, 0, 64, 1 },
        { "no group", {}, 0, 64, -1 },
        { "only empty masks", { { 0, 0 }, { 1, 0 } }, 3, 64, -1 },
        { "only processors past the width", { { 0, nHigh } }, 0, 32, -1 },
    };
    for (const ChoiceRow &row : rows) {
        const int nChosen = ThreadGroups::chooseGroup(row.vecGroups, row.nThread, row.nMaskBits);
        check(format("choice: %s", row.pszName), nChosen == row.nExpected,
              format("place %d, expected %d", nChosen, row.nExpected));
    }
}

enum Way { GroupAffinity, GroupZeroMask };

struct PinRow
{
    const char *pszName;
    Way way;
    std::vector<GroupMask> vecGroups;
    int nThread;
    DWORD_PTR nExpectedMask; // 0: the call is refused
};

void checkPin(const PinRow &row, DWORD_PTR nProcessMask)
{
    // Start from a known mask, so that a refused call shows as unchanged.
    takeThreadMask(nProcessMask);
    std::string strError;
    const bool bPinned = row.way == GroupAffinity
                             ? ThreadGroups::pinCurrentThread(row.vecGroups, row.nThread, &strError)
                             : ThreadGroups::pinInGroupZero(row.vecGroups, &strError);
    const DWORD_PTR nMask = takeThreadMask(nProcessMask);
    const char *pszWay = row.way == GroupAffinity ? "pin" : "pin in group 0";
    if (row.nExpectedMask != 0) {
        check(format("%s: %s", pszWay, row.pszName), bPinned && nMask == row.nExpectedMask,
              format("mask 0x%lx, expected 0x%lx%s%s", static_cast<unsigned long>(nMask),
                     static_cast<unsigned long>(row.nExpectedMask), strError.empty() ? "" : ", ",
                     strError.c_str()));
    } else {
        check(format("%s: %s", pszWay, row.pszName), !bPinned && !strError.empty() && nMask == nProcessMask,
              format("mask 0x%lx kept, reason \"%s\"", static_cast<unsigned long>(nMask), strError.c_str()));
    }
}

} // namespace

int main()
{
    // Plain line feeds: the output is read on the build host.
    _setmode(_fileno(stdout), _O_BINARY);

    checkChoices();

    DWORD_PTR nProcessMask = 0, nSystemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &nProcessMask, &nSystemMask) || nProcessMask == 0) {
        check("set-up: the process's affinity mask", false, format("error %lu", GetLastError()));
        return summary();
    }
    // Without it the pins below would take the fallback, and the rows of
    // other groups would fail for that reason.
    HMODULE hKernel = GetModuleHandleW(L"kernel32.dll");
    check("set-up: the system has SetThreadGroupAffinity",
          hKernel && GetProcAddress(hKernel, "SetThreadGroupAffinity"));

    // The lowest and the highest processor the process may use.
    const int nBits = int(sizeof(DWORD_PTR) * 8);
    int nLow = -1, nHigh = -1;
    for (int i = 0; i < nBits; ++i) {
        if (nProcessMask & (DWORD_PTR(1) << i)) {
            if (nLow < 0)
                nLow = i;
            nHigh = i;
        }
    }
    const std::uint64_t nLowBit = std::uint64_t(1) << nLow;
    const std::uint64_t nHighBit = std::uint64_t(1) << nHigh;
    // Processor nBits of the group: beyond what this process's masks hold
    // when it is 32-bit; nothing to leave out in a 64-bit one.
    const std::uint64_t nPastWidth = nBits < 64 ? std::uint64_t(1) << nBits : 0;

    const PinRow rows[] = {
        { "one processor", GroupAffinity, { { 0, nLowBit } }, 0, DWORD_PTR(nLowBit) },
        { "the lowest and the highest processor", GroupAffinity, { { 0, nLowBit | nHighBit } }, 0,
          DWORD_PTR(nLowBit | nHighBit) },
        { "numbers past the mask's width are left out", GroupAffinity, { { 0, nPastWidth | nHighBit } }, 0,
          DWORD_PTR(nHighBit) },
        { "thread 0 of two groups goes to group 0", GroupAffinity, { { 0, nHighBit }, { 1, nLowBit } }, 0,
          DWORD_PTR(nHighBit) },
        { "thread 1 of two groups goes to group 1, which is not here: refused", GroupAffinity,
          { { 0, nHighBit }, { 1, nLowBit } }, 1, 0 },
        { "only a group that is not here: refused", GroupAffinity, { { 1, nLowBit } }, 0, 0 },
        { "no processor: refused", GroupAffinity, {}, 0, 0 },
        { "the lowest and the highest processor", GroupZeroMask, { { 0, nLowBit | nHighBit } }, 0,
          DWORD_PTR(nLowBit | nHighBit) },
        { "other groups are left out", GroupZeroMask, { { 0, nLowBit }, { 1, nHighBit } }, 0,
          DWORD_PTR(nLowBit) },
        { "numbers past the mask's width are left out", GroupZeroMask, { { 0, nPastWidth | nLowBit } }, 0,
          DWORD_PTR(nLowBit) },
        { "only another group: refused", GroupZeroMask, { { 1, nLowBit } }, 0, 0 },
        { "no processor: refused", GroupZeroMask, {}, 0, 0 },
    };
    for (const PinRow &row : rows)
        checkPin(row, nProcessMask);
    return summary();
}
