#ifndef ZUCPUINSIGHT_H
#define ZUCPUINSIGHT_H

//! \file zucpuinsight.h
//! What each processor is doing beyond its load: the split of its time by
//! kind (ZuCpuTimeSplit, read by CZuCpuBreakdown), its clock (ZuCpuClock)
//! and how much of it this process used (CZuOwnShare). Each is read only
//! by its own object: a host that makes none of them pays nothing for them,
//! and CZuCpuInfoEx measures exactly as before.

#include "zucpuinfoglobal.h"

#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QVector>

class CZuCpuBreakdownPrivate;
class CZuOwnSharePrivate;

//! How one processor spent one interval between two readings: the
//! fraction of the interval of each kind of time. The kinds a system
//! reports (CZuCpuBreakdown::kinds()) add up to the whole interval.
class ZUCPUINFO_EXPORT ZuCpuTimeSplit
{
public:
    //! The kinds of time.
    enum Kind {
        User,      //!< user mode (Linux: guest time taken out, see Guest)
        Nice,      //!< Linux: user mode at a lowered priority (guest nice taken out)
        System,    //!< kernel mode (Windows: less idle, DPC and interrupt time)
        Irq,       //!< Linux: hardware interrupts
        SoftIrq,   //!< Linux: software interrupts
        IoWait,    //!< Linux: idle while input or output was pending
        Steal,     //!< Linux: time the hypervisor gave to another virtual machine
        Guest,     //!< Linux: running a virtual processor of a guest
        Dpc,       //!< Windows: deferred procedure calls
        Interrupt, //!< Windows: interrupt service routines
        Idle,      //!< idle (Linux: without IoWait)
        KindCount  //!< the number of kinds
    };

    //! A split that measured nothing (isValid() false, every fraction 0).
    ZuCpuTimeSplit();
    //! Copies (shares) other's figures.
    ZuCpuTimeSplit(const ZuCpuTimeSplit &other);
    //! Copies (shares) other's figures.
    ZuCpuTimeSplit &operator=(const ZuCpuTimeSplit &other);
    ~ZuCpuTimeSplit();
    //! Exchanges this split with \a other; never fails.
    void swap(ZuCpuTimeSplit &other) noexcept { d.swap(other.d); }

    //! Whether the split was measured: false for a processor that counted
    //! no time in the interval (offline, or two readings within one tick).
    bool isValid() const;
    //! The fraction of the interval spent on kind, 0.0 to 1.0.
    double fraction(Kind kind) const;
    //! The fraction of the interval the processor was not idle: every kind
    //! but Idle and IoWait.
    double busy() const;
    //! The length of the interval the processor counted, in seconds.
    double seconds() const;

    //! A split of the given fractions over dSeconds; fractions of kinds
    //! beyond the vector's end are 0.
    static ZuCpuTimeSplit fromFractions(const QVector<double> &vecFractions, double dSeconds);

    //! The kind's name in English, "user", "steal", ...
    static QString kindName(Kind kind);

private:
    // The reader rewrites the splits it handed out before in place when
    // nobody else holds them any more.
    friend class CZuCpuBreakdownPrivate;
    class Data;
    QSharedDataPointer<Data> d;
};

ZUCPUINFO_DECLARE_SHARED(ZuCpuTimeSplit)

//! Reads the split of every processor's time by kind. The constructor takes
//! the first reading; each sample() then gives one ZuCpuTimeSplit per
//! processor (processor order, as CZuCpuInfoEx::GetProcessorId() numbers
//! them) for the interval since the previous reading.
//!
//! Sources: Linux /proc/stat (user, nice, system, irq, softirq, iowait,
//! steal, guest, idle); Windows the per-processor times query's records
//! (user, kernel, DPC, interrupt, idle). Meant for one thread.
class ZUCPUINFO_EXPORT CZuCpuBreakdown
{
public:
    //! Takes the first reading.
    CZuCpuBreakdown();
    ~CZuCpuBreakdown();

    //! The kinds this system reports.
    static QVector<ZuCpuTimeSplit::Kind> kinds();

    //! Reads the counters again and returns the splits since the previous
    //! successful reading, one per processor. Empty when the reading
    //! failed (errorString() says why); the next one then measures from
    //! the last successful reading.
    QVector<ZuCpuTimeSplit> sample();

    //! Why the last reading failed; empty after a successful one.
    QString errorString() const;

private:
    CZuCpuBreakdown(const CZuCpuBreakdown &);
    CZuCpuBreakdown &operator=(const CZuCpuBreakdown &);
    CZuCpuBreakdownPrivate *const d;
};

//! One processor's clock, as the system tells it now, or why it does not.
class ZUCPUINFO_EXPORT ZuCpuClock
{
public:
    //! Where the clock was read.
    enum Source {
        NotAvailable,     //!< the system tells no clock for this processor
        CpuFreq,          //!< Linux cpufreq scaling_cur_freq
        CpuInfo,          //!< Linux the "cpu MHz" of /proc/cpuinfo
        PowerInformation  //!< Windows CallNtPowerInformation(ProcessorInformation)
    };

    //! A clock that is not available, with no reason.
    ZuCpuClock();
    //! Copies (shares) other's figures.
    ZuCpuClock(const ZuCpuClock &other);
    //! Copies (shares) other's figures.
    ZuCpuClock &operator=(const ZuCpuClock &other);
    ~ZuCpuClock();
    //! Exchanges this clock with \a other; never fails.
    void swap(ZuCpuClock &other) noexcept { d.swap(other.d); }

    //! Whether the system told a clock.
    bool isAvailable() const;
    //! The clock in kHz; 0 when not available.
    qint64 kiloHertz() const;
    //! The clock in MHz; 0.0 when not available.
    double megaHertz() const;
    //! Where the clock was read; NotAvailable when it was not.
    Source source() const;
    //! Why the clock is not available; empty when it is.
    QString reason() const;

    //! The clocks of every processor (processor order), read now.
    static QVector<ZuCpuClock> read();

    //! A clock of nKiloHertz from source, or one not available for
    //! strReason (source NotAvailable).
    static ZuCpuClock make(Source source, qint64 nKiloHertz, const QString &strReason = QString());

private:
    // read() rewrites the clocks it handed out before in place when
    // nobody else holds them any more.
    friend class ZuCpuClockCache;
    class Data;
    QSharedDataPointer<Data> d;
};

ZUCPUINFO_DECLARE_SHARED(ZuCpuClock)

//! How much of each processor's time this process used: exact counts the
//! system keeps (Linux: a perf_event_open software task-clock counter per
//! processor for every thread of the process, inherited by the threads
//! started later; within what /proc/sys/kernel/perf_event_paranoid
//! allows). Where the system keeps no such count or refuses it, the share
//! is not available, with the reason; it is never estimated.
//!
//! The counters are opened by the constructor: threads started by another
//! thread while they are being opened may go uncounted. Meant for one thread.
class ZUCPUINFO_EXPORT CZuOwnShare
{
public:
    //! Opens the counters; see isAvailable().
    CZuOwnShare();
    ~CZuOwnShare();

    //! Whether the counters are open.
    bool isAvailable() const;
    //! Why the share is not available, or why the last sample failed.
    QString reason() const;

    //! The fraction of the interval since the previous sample (or since
    //! construction) that this process ran on each processor, processor
    //! order, 0.0 to 1.0 (a little more when the clocks disagree). Empty
    //! when not available or when a counter could not be read.
    QVector<double> sample();

    //! The nanoseconds this process ran on each processor since
    //! construction, as last read by sample().
    QVector<qint64> totalNanoseconds() const;

private:
    CZuOwnShare(const CZuOwnShare &);
    CZuOwnShare &operator=(const CZuOwnShare &);
    CZuOwnSharePrivate *const d;
};

#endif // ZUCPUINSIGHT_H
