#include "logfileshim.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {
int __real_open(const char *pszPath, int nFlags, ...);
int __real_rename(const char *pszOld, const char *pszNew);
int __wrap_open(const char *pszPath, int nFlags, ...);
int __wrap_rename(const char *pszOld, const char *pszNew);
}

namespace {

struct Pause
{
    bool bArmed = false;
    std::string strSuffix;
    int nSignalFd = -1;
    int nWaitFd = -1;
};

struct Keeper
{
    bool bArmed = false;
    std::string strSuffix;
    std::string strFolder;
};

Pause &pauseState()
{
    static Pause s;
    return s;
}

Keeper &keeperState()
{
    static Keeper s;
    return s;
}

bool endsWith(const char *pszText, const std::string &strSuffix)
{
    const std::string strText(pszText ? pszText : "");
    return strText.size() >= strSuffix.size()
        && strText.compare(strText.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
}

// Reading and writing single bytes, through interruptions; the caller's
// errno stays as the real call left it.
void signalAndWait(int nSignalFd, int nWaitFd)
{
    const int nSavedErrno = errno;
    const char c = 'o';
    while (::write(nSignalFd, &c, 1) < 0 && errno == EINTR) {
    }
    char cGo = 0;
    while (::read(nWaitFd, &cGo, 1) < 0 && errno == EINTR) {
    }
    errno = nSavedErrno;
}

} // namespace

namespace LogFileShim {

void pauseAfterOpen(const std::string &strSuffix, int nSignalFd, int nWaitFd)
{
    Pause &p = pauseState();
    p.strSuffix = strSuffix;
    p.nSignalFd = nSignalFd;
    p.nWaitFd = nWaitFd;
    p.bArmed = true;
}

void keepRenamed(const std::string &strSuffix, const std::string &strFolder)
{
    Keeper &k = keeperState();
    k.strSuffix = strSuffix;
    k.strFolder = strFolder;
    k.bArmed = true;
}

} // namespace LogFileShim

extern "C" int __wrap_open(const char *pszPath, int nFlags, ...)
{
    mode_t nMode = 0;
    if (nFlags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, nFlags);
        nMode = mode_t(va_arg(args, int));
        va_end(args);
    }
    const int nFd = __real_open(pszPath, nFlags, nMode);
    Pause &p = pauseState();
    if (nFd >= 0 && p.bArmed && endsWith(pszPath, p.strSuffix)) {
        p.bArmed = false;
        signalAndWait(p.nSignalFd, p.nWaitFd);
    }
    return nFd;
}

extern "C" int __wrap_rename(const char *pszOld, const char *pszNew)
{
    const Keeper &k = keeperState();
    if (k.bArmed && endsWith(pszOld, k.strSuffix)) {
        const int nSavedErrno = errno;
        struct timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        char szName[64];
        std::snprintf(szName, sizeof(szName), "/%020llu-%010ld",
                      (unsigned long long)now.tv_sec * 1000000000ull + (unsigned long long)now.tv_nsec,
                      long(::getpid()));
        // Linked before the rename: once the copy has its name, another
        // writer may fill the next log and replace the copy at any time.
        const std::string strKept = k.strFolder + szName;
        const bool bKept = ::link(pszOld, strKept.c_str()) == 0;
        errno = nSavedErrno;
        const int nResult = __real_rename(pszOld, pszNew);
        // A rename that failed leaves the log where it was, which must not
        // keep a second name.
        if (nResult != 0 && bKept) {
            const int nRenameErrno = errno;
            ::unlink(strKept.c_str());
            errno = nRenameErrno;
        }
        return nResult;
    }
    return __real_rename(pszOld, pszNew);
}
