// The thread functions of zuplatform.h on Windows, by the system's own
// calls: a ThreadRef is a thread HANDLE of
// this process's own.

#include "zuplatform.h"
#include "threadgroups_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <string>
namespace {

typedef BOOL(WINAPI *GetThreadGroupAffinityFunction)(HANDLE thread, GROUP_AFFINITY *affinity);

const DWORD ThreadRights = THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION | SYNCHRONIZE;

// Checks a handle this layer holds: a thread of this process that runs.
ZuPlatform::ThreadResult checkOwned(HANDLE hThread)
{
    if (GetProcessIdOfThread(hThread) != GetCurrentProcessId())
        return ZuPlatform::ThreadForeign;
    if (WaitForSingleObject(hThread, 0) == WAIT_OBJECT_0)
        return ZuPlatform::ThreadFinished;
    return ZuPlatform::ThreadOk;
}

ZuPlatform::ThreadResult duplicate(HANDLE hThread, ZuPlatform::ThreadRef *pRef)
{
    HANDLE hOwn = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), hThread, GetCurrentProcess(), &hOwn, ThreadRights, FALSE, 0))
        return ZuPlatform::ThreadRefused;
    const ZuPlatform::ThreadResult result = checkOwned(hOwn);
    if (result != ZuPlatform::ThreadOk) {
        const DWORD nError = result == ZuPlatform::ThreadForeign ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
        CloseHandle(hOwn);
        SetLastError(nError);
        return result;
    }
    *pRef = ZuPlatform::ThreadRef(hOwn);
    return ZuPlatform::ThreadOk;
}

} // namespace

namespace ZuPlatform {

ThreadResult openCurrentThread(ThreadRef *pRef)
{
    return duplicate(GetCurrentThread(), pRef);
}

ThreadResult openThread(std::uintptr_t nNativeHandle, ThreadRef *pRef)
{
    return duplicate(HANDLE(nNativeHandle), pRef);
}

ThreadResult openProcessThreads(std::vector<ThreadRef> *pRefs)
{
    pRefs->clear();
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return ThreadRefused;
    THREADENTRY32 entry;
    ZeroMemory(&entry, sizeof(entry));
    entry.dwSize = sizeof(entry);
    const DWORD nProcess = GetCurrentProcessId();
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != nProcess)
            continue;
        HANDLE hThread = OpenThread(ThreadRights, FALSE, entry.th32ThreadID);
        if (hThread)
            pRefs->push_back(ThreadRef(hThread));
    }
    CloseHandle(hSnapshot);
    return ThreadOk;
}

void closeThread(ThreadRef ref)
{
    if (ref)
        CloseHandle(HANDLE(ref));
}

bool threadRunning(ThreadRef ref)
{
    return WaitForSingleObject(HANDLE(ref), 0) == WAIT_TIMEOUT;
}

bool sameThread(ThreadRef a, ThreadRef b)
{
    return a == b || GetThreadId(HANDLE(a)) == GetThreadId(HANDLE(b));
}

std::uintptr_t threadKey(ThreadRef ref)
{
    return std::uintptr_t(GetThreadId(HANDLE(ref)));
}

ThreadResult threadIdentity(ThreadRef ref, std::uint64_t *pIdentity)
{
    // The handle names the thread object, not an id that may pass on: the
    // thread it was opened for is the only one it can reach.
    *pIdentity = 0;
    return threadRunning(ref) ? ThreadOk : ThreadFinished;
}

int affinityMaskBits()
{
    return ThreadGroups::maskBits();
}

ThreadResult setThreadAffinity(ThreadRef ref, const std::vector<int> &vecIds, int nSpread,
                               std::vector<int> *pApplied)
{
    // The ids as group masks, groups in increasing order.
    std::vector<ThreadGroups::GroupMask> vecGroups;
    for (int nId : vecIds) {
        const unsigned short nGroup = static_cast<unsigned short>(nId / ProcessorsPerGroup);
        if (vecGroups.empty() || vecGroups.back().nGroup != nGroup)
            vecGroups.push_back(ThreadGroups::GroupMask{ nGroup, 0 });
        vecGroups.back().nMask |= std::uint64_t(1) << (nId % ProcessorsPerGroup);
    }
    std::string strError;
    ThreadGroups::GroupMask applied = { 0, 0 };
    // Where the system has no processor groups this falls back to the plain
    // mask of group 0, the process's own group as the backend counts it.
    const bool bPinned = ThreadGroups::pinThread(HANDLE(ref), vecGroups, nSpread, &strError, &applied);
    if (!bPinned) {
        if (!threadRunning(ref))
            return ThreadFinished;
        if (GetLastError() == 0)
            SetLastError(ERROR_INVALID_PARAMETER);
        return ThreadRefused;
    }
    if (pApplied) {
        pApplied->clear();
        for (int i = 0; i < ProcessorsPerGroup; ++i) {
            if (applied.nMask & (std::uint64_t(1) << i))
                pApplied->push_back(int(applied.nGroup) * ProcessorsPerGroup + i);
        }
    }
    return ThreadOk;
}

ThreadResult threadAffinity(ThreadRef ref, std::vector<int> *pIds)
{
    pIds->clear();
    // Looked up at run time: Windows before 7 lacks it.
    static const GetThreadGroupAffinityFunction pfnGetGroupAffinity = []() {
        HMODULE hModule = GetModuleHandleW(L"kernel32.dll");
        FARPROC pfnProc = hModule ? GetProcAddress(hModule, "GetThreadGroupAffinity") : nullptr;
        // Through the no-argument function type: the change of signature is meant.
        return reinterpret_cast<GetThreadGroupAffinityFunction>(reinterpret_cast<void (*)(void)>(pfnProc));
    }();
    if (!pfnGetGroupAffinity) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return ThreadRefused;
    }
    // The handle stays valid after the thread ends, and so does its affinity.
    if (!threadRunning(ref))
        return ThreadFinished;
    GROUP_AFFINITY affinity;
    ZeroMemory(&affinity, sizeof(affinity));
    if (!pfnGetGroupAffinity(HANDLE(ref), &affinity))
        return threadRunning(ref) ? ThreadRefused : ThreadFinished;
    for (int i = 0; i < ProcessorsPerGroup; ++i) {
        if (std::uint64_t(affinity.Mask) & (std::uint64_t(1) << i))
            pIds->push_back(int(affinity.Group) * ProcessorsPerGroup + i);
    }
    return ThreadOk;
}

} // namespace ZuPlatform
