/*
 * Turns the processor set into plain group numbers and masks and hands them to ThreadGroups, which
 * picks the group and pins, so nothing of Qt goes further down. Naming looks its system call up
 * afresh each time. Both functions act on the calling thread, so a thread has to run them itself.
 */
#include "threadaffinity.h"
#include "threadgroups_win32.h"

#include "zuprocessorset.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace {

typedef HRESULT(WINAPI *SetThreadDescriptionFunction)(HANDLE thread, PCWSTR description);

} // namespace

bool pinCurrentThread(const ZuProcessorSet &processors, int nThread, std::string *pError)
{
    const QVector<ZuProcessorGroupAffinity> vecAffinities = processors.toGroupAffinities();
    std::vector<ThreadGroups::GroupMask> vecGroups;
    vecGroups.reserve(std::size_t(vecAffinities.size()));
    for (const ZuProcessorGroupAffinity &affinity : vecAffinities)
        vecGroups.push_back(ThreadGroups::GroupMask{ affinity.group, affinity.mask });
    return ThreadGroups::pinCurrentThread(vecGroups, nThread, pError);
}

void nameCurrentThread(const char *pszName)
{
    HMODULE hModule = GetModuleHandleW(L"kernel32.dll");
    FARPROC pfnProc = hModule ? GetProcAddress(hModule, "SetThreadDescription") : 0;
    if (!pfnProc)
        return;
    // Through the no-argument function type: the change of signature is meant.
    const SetThreadDescriptionFunction pfnSetDescription =
        reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void (*)(void)>(pfnProc));
    // Widens byte by byte, which holds for ASCII alone; pszName must not be null, since its length
    // is read here.
    const std::wstring strName(pszName, pszName + std::char_traits<char>::length(pszName));
    pfnSetDescription(GetCurrentThread(), strName.c_str());
}
