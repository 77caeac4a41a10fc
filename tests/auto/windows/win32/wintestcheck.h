#ifndef WINTESTCHECK_H
#define WINTESTCHECK_H

// The few check helpers the Qt-free programs run under wine share: one
// line per check, the detail shown either way so that the log tells what
// the system actually answered, and a summary that sets the exit status.

#include <cstdarg>
#include <cstdio>
#include <string>

namespace WinTest {

inline int &failures()
{
    static int s_nFailures = 0;
    return s_nFailures;
}

inline std::string format(const char *pszFormat, ...)
{
    char szBuffer[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    return szBuffer;
}

inline void check(const std::string &strName, bool bPassed, const std::string &strDetail = std::string())
{
    std::printf("%s %s%s%s\n", bPassed ? "PASS" : "FAIL", strName.c_str(),
                strDetail.empty() ? "" : ": ", strDetail.c_str());
    std::fflush(stdout);
    if (!bPassed)
        ++failures();
}

// Prints the summary line; the program's exit status.
inline int summary()
{
    std::printf("%s: %d check(s) failed\n", failures() ? "FAILED" : "OK", failures());
    return failures() == 0 ? 0 : 1;
}

} // namespace WinTest

#endif // WINTESTCHECK_H
