#ifndef ZUTHREADAFFINITY_H
#define ZUTHREADAFFINITY_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"

#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

class QThread;

//! A thread as the system's thread library names it, as an integer: what
//! std::thread::native_handle() gives with glibc (a pthread_t) on Linux, a
//! thread HANDLE on Windows (with a mingw-w64 std::thread of the POSIX
//! thread model, pthread_gethandle() of its native handle). Make one with a
//! cast: `ZuNativeThread(thread.native_handle())`.
typedef quintptr ZuNativeThread;

class ZuPinResultData;

//! What pinning a thread (or the threads of the process) did: the
//! processors the thread was given, the ones of the request it was not
//! given and why, or why nothing was done. A thread is never left with an
//! empty affinity: when no processor of the request can be given, the
//! thread keeps the processors it had.
class ZUCPUINFO_EXPORT ZuPinResult
{
public:
    //! Why a pin did not happen.
    enum Error {
        NoError,              //!< the thread runs on applied() now
        EmptySet,             //!< the request named no processor
        NoAvailableProcessor, //!< no processor of the request is online and allowed to the process
        NoReachableProcessor, //!< every available processor of the request is beyond a 32-bit process's reach
        ThreadFinished,       //!< the thread has ended, or the handle names no thread
        ForeignThread,        //!< the thread belongs to another process
        ThreadUnreachable,    //!< a QThread of another thread that ran no event loop in time
        SystemRefused         //!< the system refused; systemError() tells its code
    };

    //! A result of no pin: error() NoError, every set empty.
    ZuPinResult();
    //! A copy of other; results are values, shared until one is changed.
    ZuPinResult(const ZuPinResult &other);
    //! Makes this result a copy of other.
    ZuPinResult &operator=(const ZuPinResult &other);
    ~ZuPinResult();
    //! Exchanges this result with \a other; never fails.
    void swap(ZuPinResult &other) noexcept { d.swap(other.d); }

    //! True when the thread was pinned (to applied(), which is not empty).
    bool isPinned() const;
    //! True when the thread was pinned to every processor of the request.
    bool isComplete() const;
    //! Why nothing was pinned; NoError when the thread was pinned.
    Error error() const;
    //! The system's error code for SystemRefused (errno, GetLastError()).
    unsigned long systemError() const;

    //! The processors asked for.
    ZuProcessorSet requested() const;
    //! The processors the thread may run on now (empty unless pinned).
    ZuProcessorSet applied() const;
    //! The processors of the request that the thread was not given: the
    //! union of the three sets below.
    ZuProcessorSet notApplied() const;
    //! Processors of the request that are not available now (offline, or
    //! outside what the process may run on).
    ZuProcessorSet unavailable() const;
    //! Available processors of the request that a 32-bit Windows process
    //! cannot name: those numbered 32 to 63 within their group.
    ZuProcessorSet beyondReach() const;
    //! On Windows, where a thread runs in one processor group: available
    //! processors of the request in the groups that this thread was not given.
    ZuProcessorSet otherGroups() const;

    //! For the threads of the process: how many were pinned (1 or 0 for one thread).
    int pinnedThreads() const;
    //! For the threads of the process: how many could not be pinned.
    int failedThreads() const;

    //! A sentence in English that says what was not done and why; empty
    //! when the request was applied in full.
    QString errorString() const;

private:
    friend class ZuThreadAffinity;
    friend class ZuThreadAffinityPrivate;

    QSharedDataPointer<ZuPinResultData> d;
};

ZUCPUINFO_DECLARE_SHARED(ZuPinResult)
Q_DECLARE_METATYPE(ZuPinResult)

//! Pins threads to processor sets, named by processor ids as
//! ZuProcessorSet holds them (CZuCpuInfoEx::GetProcessorId()): the sets a
//! ZuProcessorSelection reports.
//!
//! - Linux: a thread is given every available processor of the set, in a
//!   CPU_ALLOC set sized for the highest id.
//! - Windows: a thread runs in one processor group, so it is given the
//!   available processors of the set in one group; nSpread picks which: of
//!   the k groups that hold such processors, the (nSpread mod k)-th, so that
//!   threads numbered 0, 1, 2, ... spread over every group. A 32-bit process
//!   reaches processors 0 to 31 of each group only (beyondReach()).
//!
//! Every function reads which processors are available at the call; the
//! processors that are not are left out and reported. Safe to call from any
//! thread.
class ZUCPUINFO_EXPORT ZuThreadAffinity
{
public:
    //! Pins the calling thread.
    static ZuPinResult pinCurrentThread(const ZuProcessorSet &processors, int nSpread = 0);
    //! Pins a QThread. The calling thread's own QThread is pinned at once;
    //! another running QThread is pinned from inside its event loop (Qt
    //! gives no native handle of another thread), and the call waits up to
    //! nTimeoutMs for that: a thread that runs no event loop, or is busy
    //! past the timeout, gives ThreadUnreachable and is pinned later, when
    //! its loop gets to it. A QThread that does not run gives ThreadFinished.
    static ZuPinResult pinThread(QThread *pThread, const ZuProcessorSet &processors, int nSpread = 0,
                                 int nTimeoutMs = 5000);
    //! Pins a thread of this process by its native handle, from any thread.
    //! The handle must be that of a thread that has not been joined (Linux)
    //! or closed (Windows).
    static ZuPinResult pinNativeThread(ZuNativeThread hThread, const ZuProcessorSet &processors,
                                       int nSpread = 0);
    //! Pins every thread the process has now, spread as threads 0, 1, 2, ...
    //! On Linux the main thread is left out unless bIncludeMainThread: its
    //! affinity is what the system reports as the processors the process may
    //! run on (`taskset -p`), and so what the panel reads as available.
    //! Threads started later inherit the affinity of the thread that starts
    //! them on Linux, the process's on Windows.
    static ZuPinResult pinProcessThreads(const ZuProcessorSet &processors, bool bIncludeMainThread = false);

    //! The processors the calling thread may run on, as the system reports
    //! them (Windows: those of its group).
    static ZuProcessorSet currentThreadAffinity();
    //! The processors a thread of this process may run on, by its native
    //! handle; empty when it cannot be read.
    static ZuProcessorSet nativeThreadAffinity(ZuNativeThread hThread);

    //! The processors of a group that a thread's affinity can name: 64, or 32
    //! in a 32-bit Windows process; 0 where there is no such limit (Linux).
    static int groupReach();

private:
    ZuThreadAffinity();
};

#endif // ZUTHREADAFFINITY_H
