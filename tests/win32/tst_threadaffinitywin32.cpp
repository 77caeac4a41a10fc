// Checks the demo's thread pinning on Windows against the real system
// services: processors named by their ids (group x 64 + number, one group
// today) become exactly the bits of the thread's affinity mask.
// One line per check; the exit status is 1 when any check failed.

#include "threadaffinity.h"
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

namespace {

// The calling thread's affinity mask, read by setting it to the process's
// own mask (the system hands back the one it replaced); 0 when refused.
DWORD_PTR takeThreadMask(DWORD_PTR nProcessMask)
{
    return SetThreadAffinityMask(GetCurrentThread(), nProcessMask);
}

struct Row
{
    const char *pszName;
    std::vector<int> vecIds;
    DWORD_PTR nExpectedMask; // 0: the call is refused
};

} // namespace

int main()
{
    // Plain line feeds: the output is read on the build host.
    _setmode(_fileno(stdout), _O_BINARY);

    DWORD_PTR nProcessMask = 0, nSystemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &nProcessMask, &nSystemMask) || nProcessMask == 0) {
        check("set-up: the process's affinity mask", false, format("error %lu", GetLastError()));
        return summary();
    }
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
    const DWORD_PTR nLowBit = DWORD_PTR(1) << nLow;
    const DWORD_PTR nHighBit = DWORD_PTR(1) << nHigh;

    const Row rows[] = {
        { "one processor", { nLow }, nLowBit },
        { "the lowest and the highest processor", { nLow, nHigh }, nLowBit | nHighBit },
        { "ids in any order, repeated", { nHigh, nLow, nHigh }, nLowBit | nHighBit },
        { "negative ids are passed over", { -1, nHigh }, nHighBit },
        { "ids of a second group are left out", { nLow, 64 + nLow, 64 + nHigh }, nLowBit },
        { "numbers past the mask's width are left out", { nBits, nHigh }, nHighBit },
        { "only ids of another group: refused", { 64 + nLow }, 0 },
        { "no processor: refused", {}, 0 },
    };
    for (const Row &row : rows) {
        // Start from a known mask, so that a refused call shows as unchanged.
        takeThreadMask(nProcessMask);
        std::string strError;
        const bool bPinned = pinCurrentThread(row.vecIds, &strError);
        const DWORD_PTR nMask = takeThreadMask(nProcessMask);
        if (row.nExpectedMask != 0) {
            check(format("pin: %s", row.pszName), bPinned && nMask == row.nExpectedMask,
                  format("mask 0x%lx, expected 0x%lx%s%s", static_cast<unsigned long>(nMask),
                         static_cast<unsigned long>(row.nExpectedMask), strError.empty() ? "" : ", ",
                         strError.c_str()));
        } else {
            check(format("pin: %s", row.pszName), !bPinned && !strError.empty() && nMask == nProcessMask,
                  format("mask 0x%lx kept, reason \"%s\"", static_cast<unsigned long>(nMask),
                         strError.c_str()));
        }
    }
    return summary();
}
