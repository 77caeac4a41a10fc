#include "threadgroups_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

namespace {

typedef BOOL(WINAPI *SetThreadGroupAffinityFunction)(HANDLE thread, const GROUP_AFFINITY *affinity,
                                                     GROUP_AFFINITY *previous);

// The bits of an affinity mask in this process.
const int MaskBits = int(sizeof(KAFFINITY) * 8);

std::uint64_t cutMask(std::uint64_t nMask, int nMaskBits)
{
    return nMaskBits >= 64 ? nMask : nMask & ((std::uint64_t(1) << nMaskBits) - 1);
}

// Looked up at run time: a program that names it would not start on a
// system without it.
SetThreadGroupAffinityFunction setThreadGroupAffinity()
{
    HMODULE hModule = GetModuleHandleW(L"kernel32.dll");
    FARPROC pfnProc = hModule ? GetProcAddress(hModule, "SetThreadGroupAffinity") : nullptr;
    // Through the no-argument function type: the change of signature is meant.
    return pfnProc ? reinterpret_cast<SetThreadGroupAffinityFunction>(reinterpret_cast<void (*)(void)>(pfnProc))
                   : nullptr;
}

bool refuse(const char *pszReason, std::string *pError)
{
    if (pError)
        *pError = pszReason;
    return false;
}

bool systemRefused(std::string *pError)
{
    if (pError) {
        char szReason[64];
        std::snprintf(szReason, sizeof(szReason), "system error %lu", GetLastError());
        *pError = szReason;
    }
    return false;
}

const char s_szNoProcessor[] = "no processor that this thread can be given";

} // namespace

namespace ThreadGroups {

int chooseGroup(const std::vector<GroupMask> &vecGroups, int nThread, int nMaskBits)
{
    std::vector<int> vecUsable;
    for (std::size_t i = 0; i < vecGroups.size(); ++i) {
        if (cutMask(vecGroups[i].nMask, nMaskBits) != 0)
            vecUsable.push_back(int(i));
    }
    if (vecUsable.empty())
        return -1;
    const int nCount = int(vecUsable.size());
    return vecUsable[std::size_t(((nThread % nCount) + nCount) % nCount)];
}

bool pinThread(void *hThread, const std::vector<GroupMask> &vecGroups, int nThread, std::string *pError,
               GroupMask *pApplied)
{
    const SetThreadGroupAffinityFunction pfnSetGroupAffinity = setThreadGroupAffinity();
    if (!pfnSetGroupAffinity)
        return pinInGroupZero(hThread, vecGroups, pError, pApplied);
    const int nChosen = chooseGroup(vecGroups, nThread, MaskBits);
    if (nChosen < 0)
        return refuse(s_szNoProcessor, pError);
    GROUP_AFFINITY affinity;
    ZeroMemory(&affinity, sizeof(affinity));
    affinity.Group = vecGroups[std::size_t(nChosen)].nGroup;
    affinity.Mask = KAFFINITY(cutMask(vecGroups[std::size_t(nChosen)].nMask, MaskBits));
    if (!pfnSetGroupAffinity(HANDLE(hThread), &affinity, nullptr))
        return systemRefused(pError);
    if (pApplied)
        *pApplied = GroupMask{ affinity.Group, std::uint64_t(affinity.Mask) };
    return true;
}

bool pinCurrentThread(const std::vector<GroupMask> &vecGroups, int nThread, std::string *pError)
{
    return pinThread(GetCurrentThread(), vecGroups, nThread, pError);
}

bool pinInGroupZero(void *hThread, const std::vector<GroupMask> &vecGroups, std::string *pError,
                    GroupMask *pApplied)
{
    std::uint64_t nMask = 0;
    for (const GroupMask &group : vecGroups) {
        if (group.nGroup == 0)
            nMask |= cutMask(group.nMask, MaskBits);
    }
    if (nMask == 0)
        return refuse(s_szNoProcessor, pError);
    if (SetThreadAffinityMask(HANDLE(hThread), DWORD_PTR(nMask)) == 0)
        return systemRefused(pError);
    if (pApplied)
        *pApplied = GroupMask{ 0, nMask };
    return true;
}

bool pinInGroupZero(const std::vector<GroupMask> &vecGroups, std::string *pError)
{
    return pinInGroupZero(GetCurrentThread(), vecGroups, pError);
}

int maskBits()
{
    return MaskBits;
}

} // namespace ThreadGroups
