#include "zucpuquota.h"

#include "zuinsight.h"

#include <QtCore/QTimer>

class ZuCpuQuota::Data : public QSharedData
{
public:
    ZuQuota::Quota quota;
};

ZuCpuQuota::ZuCpuQuota() : d(new Data) {}
ZuCpuQuota::ZuCpuQuota(const ZuCpuQuota &other) = default;
ZuCpuQuota &ZuCpuQuota::operator=(const ZuCpuQuota &other) = default;
ZuCpuQuota::~ZuCpuQuota() = default;

ZuCpuQuota::State ZuCpuQuota::state() const { return State(d->quota.state); }
ZuCpuQuota::Source ZuCpuQuota::source() const { return Source(d->quota.source); }
double ZuCpuQuota::processors() const { return d->quota.processors(); }
qint64 ZuCpuQuota::quota() const { return d->quota.state == ZuQuota::Limited ? d->quota.nQuota : 0; }
qint64 ZuCpuQuota::period() const { return d->quota.state == ZuQuota::Limited ? d->quota.nPeriod : 0; }

QString ZuCpuQuota::where() const
{
    const QString strWhere = QString::fromStdString(d->quota.strWhere);
    // Linux folders are named relative to the tree's root.
    if (d->quota.source == ZuQuota::CgroupV1 || d->quota.source == ZuQuota::CgroupV2)
        return QLatin1Char('/') + strWhere;
    return strWhere;
}

QString ZuCpuQuota::reason() const { return QString::fromStdString(d->quota.strReason); }

QString ZuCpuQuota::sourceText() const
{
    switch (d->quota.source) {
    case ZuQuota::CgroupV2:
        return QStringLiteral("cgroup v2 cpu.max");
    case ZuQuota::CgroupV1:
        return QStringLiteral("cgroup v1 cpu.cfs_quota_us");
    case ZuQuota::WindowsJob:
        return QStringLiteral("job object CPU rate");
    case ZuQuota::NoSource:
        break;
    }
    return QString();
}

QString ZuCpuQuota::text() const
{
    const QString strWhere = where();
    const QString strSource = strWhere.isEmpty() ? sourceText()
                                                 : sourceText() + QStringLiteral(" of ") + strWhere;
    switch (state()) {
    case Limited:
        return QStringLiteral("%1 processors' worth (%2)").arg(processors(), 0, 'f', 1).arg(strSource);
    case Unlimited:
        return strSource.isEmpty() ? QStringLiteral("no limit")
                                   : QStringLiteral("no limit (%1)").arg(strSource);
    case NotAvailable:
        break;
    }
    return QStringLiteral("not available: ") + reason();
}

bool ZuCpuQuota::operator==(const ZuCpuQuota &other) const { return d->quota == other.d->quota; }

ZuCpuQuota ZuCpuQuota::read()
{
    ZuCpuQuota quota;
    quota.d->quota = ZuPlatform::readCpuQuota();
    return quota;
}

class ZuCpuQuotaWatchPrivate
{
public:
    ZuCpuQuota quota;
    QTimer timer;
};

ZuCpuQuotaWatch::ZuCpuQuotaWatch(QObject *pParent) : QObject(pParent), d(new ZuCpuQuotaWatchPrivate)
{
    qRegisterMetaType<ZuCpuQuota>();
    d->quota = ZuCpuQuota::read();
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &ZuCpuQuotaWatch::refresh);
    d->timer.start();
}

ZuCpuQuotaWatch::~ZuCpuQuotaWatch() { delete d; }

ZuCpuQuota ZuCpuQuotaWatch::quota() const { return d->quota; }

int ZuCpuQuotaWatch::interval() const
{
    return d->timer.isActive() ? d->timer.interval() : 0;
}

void ZuCpuQuotaWatch::setInterval(int nMilliseconds)
{
    if (nMilliseconds <= 0) {
        d->timer.stop();
        return;
    }
    d->timer.start(nMilliseconds);
}

void ZuCpuQuotaWatch::refresh()
{
    const ZuCpuQuota quota = ZuCpuQuota::read();
    if (quota == d->quota)
        return;
    d->quota = quota;
    emit quotaChanged(quota);
}
