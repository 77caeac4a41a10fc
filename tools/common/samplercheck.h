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

#include <cerrno>

#ifdef Q_OS_LINUX
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ZuProgram {

// Why the Linux backend refused a reading of /proc/stat, from the error
// code that the refused sample left (the sampler's failure report keeps
// it): one that lists no processor or fewer than are online, or that holds
// a malformed or cut line. Empty for any other code.
inline QString refusedReading(int nSampleError)
{
#ifdef Q_OS_LINUX
    if (nSampleError == ENODATA)
        return QStringLiteral("/proc/stat lists no times, or fewer than are online, for the processors");
    if (nSampleError == EBADMSG)
        return QStringLiteral("/proc/stat holds a malformed or cut line of processor times");
#else
    Q_UNUSED(nSampleError);
#endif
    return QString();
}

// Takes one sample into queUsage (emptied first); empty when it holds one
// load fraction per processor, else what failed, in words for the user. A
// refused sample holds one value, which on one processor is also the
// count: the error code tells the two apart.
inline QString sampleProblem(CZuCpuInfoEx &sampler, QQueue<float> &queUsage, float *pMean = nullptr)
{
    queUsage.clear();
    errno = 0;
    const float fMean = sampler.GetCpuUsage(queUsage);
    const int nSampleError = errno;
    if (pMean)
        *pMean = fMean;
    const QString strRefused = refusedReading(nSampleError);
    if (!strRefused.isEmpty())
        return strRefused;
    if (queUsage.size() != CZuCpuInfoEx::GetCpuNumber())
        return QStringLiteral("the system gave no processor times");
    return QString();
}

// Empty when a sampler gets one load fraction per processor; else what
// failed, in words for the user. The files the Linux backend reads are
// tried only where the answer is in doubt (a failed sample, or a count of
// one, which is also the answer when the count could not be read), so that
// a process near its descriptor limit that still measures is not refused.
inline QString samplerProblem()
{
    CZuCpuInfoEx probe;
    QQueue<float> queUsage;
    const QString strSample = sampleProblem(probe, queUsage);
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    if (strSample.isEmpty() && nCount > 1)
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
    if (!strSample.isEmpty())
        lstProblems << strSample;
    return lstProblems.join(QStringLiteral("; "));
}

} // namespace ZuProgram

#endif // SAMPLERCHECK_H
