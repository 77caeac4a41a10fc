#include "threadname.h"

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace {

typedef HRESULT(WINAPI *SetThreadDescriptionFunction)(HANDLE thread, PCWSTR description);

} // namespace

void nameCurrentThread(const char *pszName)
{
    HMODULE hModule = GetModuleHandleW(L"kernel32.dll");
    FARPROC pfnProc = hModule ? GetProcAddress(hModule, "SetThreadDescription") : 0;
    if (!pfnProc)
        return;
    // Through the no-argument function type: the change of signature is meant.
    const SetThreadDescriptionFunction pfnSetDescription =
        reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void (*)(void)>(pfnProc));
    const std::wstring strName(pszName, pszName + std::char_traits<char>::length(pszName));
    pfnSetDescription(GetCurrentThread(), strName.c_str());
}
