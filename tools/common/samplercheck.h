#ifndef SAMPLERCHECK_H
#define SAMPLERCHECK_H

// Whether the component's sampler can measure here, for the programs that
// show its loads (zucpuload, the demo host). The sampler answers failures
// with neutral values (one processor, load 0), which a program must not
// print as if they were measured: it says what failed and exits non-zero.

#include "zucpuinfoex.h"

#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ZuProgram {

// Empty when a sampler gets one load fraction per processor; else what
// failed, in words for the user. The files the Linux backend reads are
// tried only where the answer is in doubt (a failed sample, or a count of
// one, which is also the answer when the count could not be read), so that
// a process near its descriptor limit that still measures is not refused.
inline QString samplerProblem()
{
    CZuCpuInfoEx probe;
    QQueue<float> queUsage;
    probe.GetCpuUsage(queUsage);
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    const bool bSampled = queUsage.size() == nCount;
    if (bSampled && nCount > 1)
        return QString();
    QStringList lstProblems;
#ifdef Q_OS_LINUX
    const char *const apszFiles[] = { "/sys/devices/system/cpu/possible", "/proc/stat" };
    for (const char *pszFile : apszFiles) {
        const int nFd = ::open(pszFile, O_RDONLY | O_CLOEXEC);
        if (nFd >= 0) {
            ::close(nFd);
            continue;
        }
        lstProblems << QStringLiteral("cannot read %1 (%2)")
                           .arg(QLatin1String(pszFile), QString::fromLocal8Bit(std::strerror(errno)));
    }
#endif
    if (!bSampled)
        lstProblems << QStringLiteral("the system gave no processor times");
    return lstProblems.join(QStringLiteral("; "));
}

} // namespace ZuProgram

#endif // SAMPLERCHECK_H
