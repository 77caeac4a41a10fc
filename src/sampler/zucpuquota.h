#ifndef ZUCPUQUOTA_H
#define ZUCPUQUOTA_H

//! \file zucpuquota.h
//! The processor time the application may use at most (ZuCpuQuota) and a
//! watch that tells when it changes (ZuCpuQuotaWatch).

#include "zucpuinfoglobal.h"

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

class ZuCpuQuotaWatchPrivate;

//! The CPU quota of this process, as "N.N processors' worth" with where it
//! was read: the CPU bandwidth limit of its cgroup on Linux (v2 cpu.max,
//! v1 cpu.cfs_quota_us over cpu.cfs_period_us; the tightest of the cgroup
//! and its ancestors), the hard CPU rate cap of its job object on Windows.
//! A process may see more processors than its quota lets it keep busy.
class ZUCPUINFO_EXPORT ZuCpuQuota
{
public:
    //! What was found.
    enum State {
        NotAvailable, //!< the limit could not be read; reason() says why
        Unlimited,    //!< read, and no limit applies
        Limited       //!< read: processors() is the limit
    };
    //! Where it was read.
    enum Source {
        NoSource,   //!< nothing was read
        CgroupV2,   //!< Linux cgroup v2 cpu.max
        CgroupV1,   //!< Linux cgroup v1 cpu.cfs_quota_us and cpu.cfs_period_us
        WindowsJob  //!< Windows job object CPU rate control
    };

    //! A quota that is not available, with no reason.
    ZuCpuQuota();
    //! Copies (shares) other's figures.
    ZuCpuQuota(const ZuCpuQuota &other);
    //! Copies (shares) other's figures.
    ZuCpuQuota &operator=(const ZuCpuQuota &other);
    ~ZuCpuQuota();
    //! Exchanges this quota with \a other; never fails.
    void swap(ZuCpuQuota &other) noexcept { d.swap(other.d); }

    //! What was found.
    State state() const;
    //! Where it was read; NoSource when nothing was.
    Source source() const;
    //! Limited: the processors' worth of time the limit allows (1.5: one
    //! and a half processors kept busy); 0.0 otherwise.
    double processors() const;
    //! Limited: the limit as the system states it, quota() per period()
    //! (Linux: microseconds; Windows: the rate per 10000 of all processors).
    qint64 quota() const;
    //! Limited: the period quota() is per; 0 otherwise.
    qint64 period() const;
    //! Where the limit was read: the cgroup folder ("/sys/fs/cgroup/cpu/box"),
    //! or "job object"; for Unlimited, the process's own cgroup.
    QString where() const;
    //! NotAvailable: why.
    QString reason() const;
    //! The source in words: "cgroup v1 cpu.cfs_quota_us", ...
    QString sourceText() const;
    //! One line in English: "1.5 processors' worth (cgroup v2 cpu.max of
    //! /sys/fs/cgroup/box)", "no limit (...)", "not available: ...".
    QString text() const;

    //! Whether both tell the same: state, source, limit, where and reason.
    bool operator==(const ZuCpuQuota &other) const;
    //! Whether the two differ in anything operator==() compares.
    bool operator!=(const ZuCpuQuota &other) const { return !(*this == other); }

    //! The quota of this process, read now.
    static ZuCpuQuota read();

private:
    class Data;
    QSharedDataPointer<Data> d;
    friend class ZuCpuQuotaWatch;
};

ZUCPUINFO_DECLARE_SHARED(ZuCpuQuota)
Q_DECLARE_METATYPE(ZuCpuQuota)

//! Reads the quota at construction and again at every tick (by default
//! each second, as often as the panel refreshes; refresh() reads at once),
//! and emits quotaChanged() when it differs from the one before. Reading
//! costs a few small file reads on Linux, two calls on Windows.
class ZUCPUINFO_EXPORT ZuCpuQuotaWatch : public QObject
{
    Q_OBJECT
public:
    //! Reads the quota and starts the one-second tick.
    explicit ZuCpuQuotaWatch(QObject *pParent = nullptr);
    ~ZuCpuQuotaWatch() override;

    //! The quota at the last reading.
    ZuCpuQuota quota() const;

    //! The time between readings in milliseconds; 0 reads on refresh() only.
    int interval() const;
    //! Sets the time between readings; 0 or less stops the tick.
    void setInterval(int nMilliseconds);

public Q_SLOTS:
    //! Reads the quota now; emits quotaChanged() when it changed.
    void refresh();

Q_SIGNALS:
    //! The quota changed (the limit, its source or the reason it is not
    //! available).
    void quotaChanged(const ZuCpuQuota &quota);

private:
    ZuCpuQuotaWatchPrivate *const d;
};

#endif // ZUCPUQUOTA_H
