// zuthreadprobe <window>: the threads of the process that owns the window
// (a top-level window's handle, in decimal, as the demo prints it), one line
// each, as Windows reports them:
//
//     thread <id> group <g> mask 0x<hex> name <description>
//
// The processor group and the affinity mask come from GetThreadGroupAffinity
// (Windows 7 on), the name from GetThreadDescription (empty where that is
// missing or unset). Exit 1, with a message, when the window or its threads
// cannot be read; a thread that ends while it is read is left out.

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

typedef BOOL(WINAPI *GetThreadGroupAffinityFunction)(HANDLE thread, GROUP_AFFINITY *affinity);
typedef HRESULT(WINAPI *GetThreadDescriptionFunction)(HANDLE thread, PWSTR *description);

// A kernel32 function by name, or null where this system lacks it.
template <typename Function>
Function kernelFunction(const char *pszName)
{
    HMODULE hModule = GetModuleHandleW(L"kernel32.dll");
    FARPROC pfnProc = hModule ? GetProcAddress(hModule, pszName) : 0;
    // Through the no-argument function type: the change of signature is meant.
    return pfnProc ? reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(pfnProc)) : 0;
}

int failWith(const char *pszWhat)
{
    std::fprintf(stderr, "zuthreadprobe: %s (system error %lu)\n", pszWhat, GetLastError());
    return 1;
}

// The thread's affinity: its group and mask. False when it cannot be read.
bool threadAffinity(HANDLE hThread, unsigned short *pGroup, unsigned long long *pMask)
{
    static const GetThreadGroupAffinityFunction pfnGroupAffinity =
        kernelFunction<GetThreadGroupAffinityFunction>("GetThreadGroupAffinity");
    GROUP_AFFINITY affinity;
    ZeroMemory(&affinity, sizeof(affinity));
    if (!pfnGroupAffinity || !pfnGroupAffinity(hThread, &affinity))
        return false;
    *pGroup = affinity.Group;
    *pMask = affinity.Mask;
    return true;
}

// The thread's description in ASCII ('?' for anything else), or "".
std::string threadName(HANDLE hThread)
{
    static const GetThreadDescriptionFunction pfnDescription =
        kernelFunction<GetThreadDescriptionFunction>("GetThreadDescription");
    std::string strName;
    PWSTR pszDescription = 0;
    if (pfnDescription && SUCCEEDED(pfnDescription(hThread, &pszDescription)) && pszDescription) {
        for (const wchar_t *p = pszDescription; *p; ++p)
            strName += (*p > 32 && *p < 127) ? char(*p) : '?';
        LocalFree(pszDescription);
    }
    return strName;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: zuthreadprobe <window>\n"
                    "Prints the threads of the process that owns the top-level window whose\n"
                    "handle (decimal) is given, one line each:\n"
                    "    thread <id> group <g> mask 0x<hex> name <description>\n");
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "zuthreadprobe: one argument, a window handle\n"
                             "Try 'zuthreadprobe --help' for more information.\n");
        return 2;
    }
    errno = 0;
    char *pszEnd = 0;
    const unsigned long long nHandle = std::strtoull(argv[1], &pszEnd, 10);
    if (errno != 0 || pszEnd == argv[1] || *pszEnd != '\0') {
        std::fprintf(stderr, "zuthreadprobe: not a window handle: '%s'\n"
                             "Try 'zuthreadprobe --help' for more information.\n", argv[1]);
        return 2;
    }
    const HWND hWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(nHandle));
    DWORD nProcess = 0;
    if (!IsWindow(hWindow) || GetWindowThreadProcessId(hWindow, &nProcess) == 0 || nProcess == 0)
        return failWith("no such window");

    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return failWith("cannot take a snapshot of the threads");
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != nProcess)
            continue;
        const HANDLE hThread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (!hThread)
            continue;   // ended since the snapshot
        unsigned short nGroup = 0;
        unsigned long long nMask = 0;
        if (threadAffinity(hThread, &nGroup, &nMask))
            std::printf("thread %lu group %u mask 0x%llx name %s\n", entry.th32ThreadID, unsigned(nGroup), nMask,
                        threadName(hThread).c_str());
        CloseHandle(hThread);
    }
    CloseHandle(hSnapshot);
    std::fflush(stdout);
    return 0;
}
