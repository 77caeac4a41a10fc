// A test fixture: points one export of a module already loaded in the
// process at a function of the test's own, for as long as it lives.
//
// GetProcAddress reads a module's export table, so whoever looks the name
// up while the redirect is in place gets the replacement, exactly as the
// component gets the real entry point otherwise; the original stays
// callable through original(). Nothing in the module's code is touched.
//
// The export table holds 32-bit offsets from the module's base, so the
// replacement is reached through a small jump placed where such an offset
// can name it: anywhere on a 32-bit system (the offset wraps), within
// 4 GiB above the module on a 64-bit one.
#ifndef EXPORTREDIRECT_H
#define EXPORTREDIRECT_H

#include <windows.h>

#include <cstdint>
#include <cstring>

class ExportRedirect
{
public:
    ExportRedirect(const wchar_t *pszModule, const char *pszName, void *pReplacement)
        : m_pEntry(nullptr)
        , m_nOriginalOffset(0)
        , m_pOriginal(nullptr)
        , m_pJump(nullptr)
    {
        unsigned char *pBase = reinterpret_cast<unsigned char *>(GetModuleHandleW(pszModule));
        if (!pBase)
            return;
        const IMAGE_DOS_HEADER *pDos = reinterpret_cast<const IMAGE_DOS_HEADER *>(pBase);
        if (pDos->e_magic != IMAGE_DOS_SIGNATURE)
            return;
        const IMAGE_NT_HEADERS *pNt = reinterpret_cast<const IMAGE_NT_HEADERS *>(pBase + pDos->e_lfanew);
        const IMAGE_DATA_DIRECTORY &dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        if (dir.VirtualAddress == 0)
            return;
        const IMAGE_EXPORT_DIRECTORY *pExports =
            reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(pBase + dir.VirtualAddress);
        const DWORD *pNames = reinterpret_cast<const DWORD *>(pBase + pExports->AddressOfNames);
        const WORD *pOrdinals = reinterpret_cast<const WORD *>(pBase + pExports->AddressOfNameOrdinals);
        DWORD *pFunctions = reinterpret_cast<DWORD *>(pBase + pExports->AddressOfFunctions);
        DWORD *pEntry = nullptr;
        for (DWORD i = 0; i < pExports->NumberOfNames && !pEntry; ++i) {
            if (std::strcmp(reinterpret_cast<const char *>(pBase + pNames[i]), pszName) == 0)
                pEntry = &pFunctions[pOrdinals[i]];
        }
        if (!pEntry)
            return;
        // The table must be the one GetProcAddress reads.
        void *pOriginal = pBase + *pEntry;
        if (reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(pBase), pszName)) != pOriginal)
            return;

        unsigned char *pJump = allocateJump(pBase, pNt->OptionalHeader.SizeOfImage);
        if (!pJump)
            return;
        writeJump(pJump, pReplacement);
        DWORD nProtection = 0;
        if (!VirtualProtect(pEntry, sizeof(*pEntry), PAGE_READWRITE, &nProtection)) {
            VirtualFree(pJump, 0, MEM_RELEASE);
            return;
        }
        m_nOriginalOffset = *pEntry;
        *pEntry = DWORD(std::uintptr_t(pJump) - std::uintptr_t(pBase));
        VirtualProtect(pEntry, sizeof(*pEntry), nProtection, &nProtection);
        m_pEntry = pEntry;
        m_pOriginal = pOriginal;
        m_pJump = pJump;
    }

    ~ExportRedirect()
    {
        if (!m_pEntry)
            return;
        DWORD nProtection = 0;
        if (VirtualProtect(m_pEntry, sizeof(*m_pEntry), PAGE_READWRITE, &nProtection)) {
            *m_pEntry = m_nOriginalOffset;
            VirtualProtect(m_pEntry, sizeof(*m_pEntry), nProtection, &nProtection);
        }
        // The jump stays: a caller that looked the name up meanwhile may
        // still hold its address.
    }

    bool isActive() const { return m_pEntry != 0; }
    void *original() const { return m_pOriginal; }
    void *jump() const { return m_pJump; }

private:
    ExportRedirect(const ExportRedirect &);
    ExportRedirect &operator=(const ExportRedirect &);

    static unsigned char *allocateJump(unsigned char *pBase, DWORD nImageSize)
    {
        const DWORD nFlags = MEM_RESERVE | MEM_COMMIT;
        if (sizeof(void *) == 4)
            return static_cast<unsigned char *>(VirtualAlloc(0, 4096, nFlags, PAGE_EXECUTE_READWRITE));
        // Past the image, on the allocation granularity, until one is free.
        const std::uintptr_t nGranule = 0x10000;
        std::uintptr_t nAddress = (std::uintptr_t(pBase) + nImageSize + nGranule - 1) & ~(nGranule - 1);
        for (int i = 0; i < 4096; ++i, nAddress += nGranule) {
            void *p = VirtualAlloc(reinterpret_cast<void *>(nAddress), 4096, nFlags, PAGE_EXECUTE_READWRITE);
            if (p)
                return static_cast<unsigned char *>(p);
        }
        return 0;
    }

    // mov eax/rax, replacement; jmp eax/rax. The accumulator is free at a
    // function's entry in both calling conventions, and the arguments and
    // the return address stay where the caller put them.
    static void writeJump(unsigned char *pJump, void *pTarget)
    {
        const std::uintptr_t nTarget = std::uintptr_t(pTarget);
        unsigned char *p = pJump;
        if (sizeof(void *) == 8)
            *p++ = 0x48;
        *p++ = 0xb8;
        std::memcpy(p, &nTarget, sizeof(nTarget));
        p += sizeof(nTarget);
        *p++ = 0xff;
        *p++ = 0xe0;
        FlushInstructionCache(GetCurrentProcess(), pJump, std::size_t(p - pJump));
    }

    DWORD *m_pEntry;
    DWORD m_nOriginalOffset;
    void *m_pOriginal;
    unsigned char *m_pJump;
};

#endif // EXPORTREDIRECT_H
