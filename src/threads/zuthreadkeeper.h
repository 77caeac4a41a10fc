#ifndef ZUTHREADKEEPER_H
#define ZUTHREADKEEPER_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"
#include "zuthreadaffinity.h"

#include <QtCore/QObject>

class QThread;
class ZuProcessorSelection;
class ZuThreadKeeperPrivate;

//! Keeps threads on a processor set as it changes: every registered thread
//! is pinned when it registers and re-pinned whenever the set changes. The
//! set is the enabled set of a ZuProcessorSelection that the keeper
//! follows (it re-pins at each ZuProcessorSelection::enabledSetChanged():
//! every change of the set, by the user, by the host's calls of the panel,
//! by a restore of the exact choice, or with the available processors in
//! the refresh that sees them change), or any set the host gives to
//! setProcessors().
//!
//! Every checkInterval() milliseconds, and at each call of checkThreads(),
//! the keeper reads the real affinity of each thread (one system call a
//! thread) and re-pins one that was moved from outside (by `taskset -p`,
//! say) onto a processor it should not use or off one it should.
//!
//! Registering and unregistering are safe from any thread; the keeper itself
//! lives in the thread that owns the selection (the user-interface thread).
//! A thread that ends is dropped: a QThread when it finishes, any other at
//! the next check (also while the set is empty). A thread is only ever
//! pinned while the keeper's reference still names the thread that
//! registered: on Linux, where the id of an ended thread passes to new
//! threads of any process, the id must name a thread of this process with
//! the start time it had when it registered (checked right before each
//! pin; one that fails is dropped as ended); on Windows the keeper holds a
//! handle of the thread object itself. Which forms work from where:
//! - addCurrentThread(): from inside the thread, any kind of thread
//!   (std::thread, QThread, a pool worker);
//! - addThread(QThread *): from any thread; a QThread that has not started
//!   yet is pinned as it starts, a running one from inside its event loop
//!   (Qt gives no native handle of another thread), so a running QThread
//!   without an event loop registers itself with addCurrentThread();
//! - addNativeThread(): from any thread, by the handle of a thread that has
//!   not been joined (a pthread_t on Linux) or closed (a HANDLE on Windows).
//!
//! On Windows, where a thread runs in one processor group, the threads
//! spread across the groups that hold enabled processors, in the order in
//! which they registered (see ZuThreadAffinity).
class ZUCPUINFO_EXPORT ZuThreadKeeper : public QObject
{
    Q_OBJECT
    //! Milliseconds between two checks of the threads' real affinity; 0 for
    //! none but those of checkThreads(). 1000 at the start.
    Q_PROPERTY(int checkInterval READ checkInterval WRITE setCheckInterval)

public:
    //! A keeper with no threads and an empty set (threads that register
    //! before there is a set keep their affinity).
    explicit ZuThreadKeeper(QObject *parent = nullptr);
    //! Leaves every thread with the affinity it has. Safe at any moment
    //! relative to the registered threads: what the keeper does in them
    //! (a QThread's start, end or loop) does nothing once it is gone. It
    //! waits for a pinFailed() that another thread emits right then, so a
    //! slot connected directly must not wait for the thread that destroys
    //! the keeper.
    ~ZuThreadKeeper() override;

    //! Follows the enabled processors of the selection: takes its enabled
    //! set now and at every change of it, whoever made it
    //! (ZuProcessorSelection::enabledSetChanged()). Null stops following
    //! and keeps the set.
    void follow(const ZuProcessorSelection *pSelection);

    //! The set the threads are kept on.
    ZuProcessorSet processors() const;
    //! How many threads are registered (finished ones until they are dropped).
    int threadCount() const;

    //! Registers the calling thread and pins it.
    ZuPinResult addCurrentThread();
    //! Registers a QThread (see the class's note on the forms). False for
    //! null, for a thread that is already registered, and for one that has
    //! finished.
    bool addThread(QThread *pThread);
    //! Registers a thread by its native handle and pins it.
    ZuPinResult addNativeThread(ZuNativeThread hThread);

    //! Unregisters the calling thread; its affinity stays as it is. False
    //! when it was not registered.
    bool removeCurrentThread();
    //! Unregisters a QThread (also one that is only waiting to start).
    bool removeThread(QThread *pThread);
    //! Unregisters a thread by its native handle.
    bool removeNativeThread(ZuNativeThread hThread);

    //! See the checkInterval property.
    int checkInterval() const;
    //! See the checkInterval property.
    void setCheckInterval(int nMilliseconds);

public Q_SLOTS:
    //! Sets the processors and re-pins every registered thread to them.
    void setProcessors(const ZuProcessorSet &processors);
    //! Drops the threads that ended, reads every other thread's affinity
    //! and re-pins those whose affinity differs from the one they were
    //! given. Returns how many it re-pinned; one that could not be re-pinned
    //! is not counted and goes to pinFailed().
    int checkThreads();

Q_SIGNALS:
    //! A thread could not be pinned to the keeper's set (at its registration,
    //! at a change or at a check), with what was and was not done
    //! (\a result). Emitted in the thread that tried the pin.
    //! \sa ZuThreadPoolPinner::pinFailed()
    void pinFailed(const ZuPinResult &result);

private:
    ZuThreadKeeperPrivate *const d;
};

#endif // ZUTHREADKEEPER_H
