#ifndef THREADPROBE_H
#define THREADPROBE_H

// Reads a thread's affinity back from the system, never from the library:
// sched_getaffinity of its kernel id and the Cpus_allowed_list line of
// /proc/self/task/TID/status, which must agree.

#include "zuprocessorset.h"

#include <QtCore/QFile>
#include <QtCore/QString>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ThreadProbe {

inline long currentTid()
{
    return long(syscall(SYS_gettid));
}

inline ZuProcessorSet schedAffinity(long nTid)
{
    ZuProcessorSet set;
    const int nCount = 8192;
    cpu_set_t *pSet = CPU_ALLOC(nCount);
    const size_t nSize = CPU_ALLOC_SIZE(nCount);
    if (sched_getaffinity(pid_t(nTid), nSize, pSet) == 0) {
        for (int i = 0; i < nCount; ++i) {
            if (CPU_ISSET_S(size_t(i), nSize, pSet))
                set.insert(i);
        }
    }
    CPU_FREE(pSet);
    return set;
}

inline ZuProcessorSet statusAffinity(long nTid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/status").arg(nTid));
    if (!file.open(QIODevice::ReadOnly))
        return ZuProcessorSet();
    const QByteArray prefix("Cpus_allowed_list:");
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return ZuProcessorSet::fromListText(QString::fromLatin1(line.mid(prefix.size()).trimmed()));
    }
    return ZuProcessorSet();
}

// The thread's affinity when both readings agree; a set holding -1 never
// happens, so an empty set says they did not.
inline ZuProcessorSet affinity(long nTid)
{
    const ZuProcessorSet sched = schedAffinity(nTid);
    return sched == statusAffinity(nTid) ? sched : ZuProcessorSet();
}

inline bool taskExists(long nTid)
{
    return QFile::exists(QStringLiteral("/proc/self/task/%1").arg(nTid));
}

// The processors this process may use: its main thread's affinity.
inline ZuProcessorSet processAffinity()
{
    return schedAffinity(long(getpid()));
}

} // namespace ThreadProbe

#endif // THREADPROBE_H
