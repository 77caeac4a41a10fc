#ifndef ZUTHREADPOOLPINNER_H
#define ZUTHREADPOOLPINNER_H

#include "zucpuinfoglobal.h"
#include "zuprocessorset.h"
#include "zuthreadaffinity.h"

#include <QtCore/QObject>
#include <QtCore/QSharedPointer>

#include <functional>
#include <utility>

class QRunnable;
class QThreadPool;
class ZuProcessorSelection;
class ZuThreadPoolPinnerPrivate;

//! Keeps the work that a QThreadPool runs on a processor set as it changes.
//! The pinner starts runnables and functions on the pool and pins the
//! worker that runs one before it runs, but only when the set has changed
//! since that worker last pinned: when nothing changed, the check is one
//! atomic load. A worker keeps its pin between runnables.
//!
//! For QtConcurrent, wrap() the function:
//! `QtConcurrent::run(pinner.pool(), pinner.wrap(work))` (Qt 5.15 and Qt 6
//! take the pool as the first argument), since QtConcurrent hands its tasks
//! to the pool itself. Runnables that reach the pool without the pinner run
//! on whatever affinity their worker has.
//!
//! The set is the enabled set of a ZuProcessorSelection that the pinner
//! follows, or any set the host gives to setProcessors(); while it is empty
//! workers keep their affinity. On Windows the workers spread across the
//! processor groups of the set, in the order in which they first pin.
//! Work that runs on the application's main thread (QFuture::waitForFinished()
//! runs a task that has not started yet in the thread that waits) is not
//! pinned: the main thread's affinity is what the system reports as the
//! processors the process may use (Linux), and so what the panel offers.
//! The pinner's state lives as long as its pool, so the pinner may go before
//! the work it started has run; a wrapped function is for the pinner's own
//! pool().
class ZUCPUINFO_EXPORT ZuThreadPoolPinner : public QObject
{
    Q_OBJECT

public:
    //! A pinner for the pool (QThreadPool::globalInstance() when null), with
    //! an empty set.
    explicit ZuThreadPoolPinner(QThreadPool *pPool = nullptr, QObject *parent = nullptr);
    ~ZuThreadPoolPinner() override;

    //! The pool the pinner starts its work on.
    QThreadPool *pool() const;

    //! Follows the enabled processors of the selection: takes its enabled
    //! set now and at every change of it, whoever made it
    //! (ZuProcessorSelection::enabledSetChanged()). Null stops following
    //! and keeps the set.
    void follow(const ZuProcessorSelection *pSelection);
    //! The set the workers run on.
    ZuProcessorSet processors() const;

    //! Starts the runnable on the pool (QThreadPool::start()), pinned. The
    //! pool deletes it when it has run if its autoDelete() is set, as always.
    //! Once the pool has been destroyed nothing is started (a runnable with
    //! autoDelete() set is deleted), here and in the other forms.
    void start(QRunnable *pRunnable, int nPriority = 0);
    //! Starts the function on the pool, pinned.
    void start(std::function<void()> function, int nPriority = 0);
    //! Starts the runnable at once if the pool has a free thread
    //! (QThreadPool::tryStart()); false, and the runnable is not taken, if
    //! not.
    bool tryStart(QRunnable *pRunnable);

    //! The function, made to pin its worker first: for QtConcurrent::run()
    //! and anything else that hands work to pool(). The result is callable
    //! with the function's own arguments and returns its result.
    template <typename Function>
    auto wrap(Function function) const
    {
        ZuThreadPoolPinnerPrivate *pState = d.data();
        return [pState, function](auto &&...arguments) mutable {
            pinWorker(pState);
            return function(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    //! Pins the calling thread to the pinner's set if the set changed since
    //! this thread last pinned for this pinner (what every runnable of the
    //! pinner does first); for work that reaches the pool some other way.
    void pinCurrentWorker() const;

    //! How many times a worker pinned and the system refused, or no processor
    //! of the set could be given (the worker then kept its affinity): the
    //! pins reported by pinFailed().
    int failedPins() const;

public Q_SLOTS:
    //! Sets the processors; each worker pins to them before its next runnable.
    void setProcessors(const ZuProcessorSet &processors);

Q_SIGNALS:
    //! A worker could not be pinned to the pinner's set, with what was and
    //! was not done (\a result); the worker keeps its affinity and runs its
    //! work. Emitted in the worker, before its work runs, once failedPins()
    //! counts the failure; the worker tries again only after the set
    //! changes. The destructor waits for a pinFailed() that a worker emits
    //! right then, so a slot connected directly must not wait for the
    //! thread that destroys the pinner.
    //! \sa ZuThreadKeeper::pinFailed()
    void pinFailed(const ZuPinResult &result);

private:
    static void pinWorker(ZuThreadPoolPinnerPrivate *pState);
    friend class ZuPinningRunnable;

    // Shared with the pool, which may run the pinner's work after it is
    // gone. The QObjects' form is a const pointer to the private class; this
    // one keeps the shared pointer for its layout (two pointers wide),
    // which the inline wrap() of hosts built against earlier releases reads.
    QSharedPointer<ZuThreadPoolPinnerPrivate> const d;
};

#endif // ZUTHREADPOOLPINNER_H
