#include "zuprocessormodel.h"

#include "zucpuinfoex.h"
#include "zuenablestates.h"
#include "zuprocessoravailability.h"
#include "zuprocessortopology.h"

#include <QtCore/QQueue>
#include <QtCore/QTimer>
#include <QtCore/QVector>

#include <cmath>
#include <vector>

namespace {

// As the panel's text shows the mean load ("CPU:12.50%"); the percent sign
// is appended, not formatted.
const char *const s_pszMeanFormat = "CPU:%5.2f";

const QVector<int> &processorRoles()
{
    static const QVector<int> s_vecRoles = {
        ZuProcessorModel::LoadRole, ZuProcessorModel::HistoryRole, ZuProcessorModel::EnabledRole,
        ZuProcessorModel::AvailableRole, ZuProcessorModel::CanToggleRole,
    };
    return s_vecRoles;
}

} // namespace

class ZuProcessorModelPrivate
{
public:
    explicit ZuProcessorModelPrivate(ZuProcessorModel *pModel)
        : q(pModel), states(CZuCpuInfoEx::GetCpuNumber()), topology(ZuProcessorTopology::system())
    {
        const int nCount = states.processorCount();
        vecIds.reserve(nCount);
        for (int i = 0; i < nCount; ++i)
            vecIds.append(processorIdAt(i));
        vecHistory.resize(nCount);
        availability.refresh();
        states.setAvailability(availabilityVector());
        enabled = enabledSet();
        available = availability.availableSet();
    }

    // The id of the processor in the panel's place nRow. The panel's order
    // is the sampler's today; where the selection comes to own the order,
    // this is the one place to ask it.
    static int processorIdAt(int nRow) { return CZuCpuInfoEx::GetProcessorId(nRow); }

    std::vector<bool> availabilityVector() const
    {
        std::vector<bool> vecAvailable(size_t(states.processorCount()), true);
        for (int i = 0; i < states.processorCount() && i < availability.count(); ++i)
            vecAvailable[size_t(i)] = availability.isAvailable(i);
        return vecAvailable;
    }

    ZuProcessorSet enabledSet() const
    {
        return ZuProcessorSet::idsWhere(vecIds, [this](int i) { return states.isEnabled(i); });
    }

    // The one write of an enable state. Where the selection comes to own
    // the choice, this is where the write goes to it instead.
    bool writeState(int nRow, bool bEnabled)
    {
        return states.setState(nRow, bEnabled ? 1 : 0);
    }

    // Whoever changed the states: the rows' looks and toggles, then the
    // signals of a changed set.
    void finishChange(bool bByUser)
    {
        const int nCount = q->rowCount();
        if (nCount > 0)
            emit q->dataChanged(q->index(0), q->index(nCount - 1),
                                { ZuProcessorModel::EnabledRole, ZuProcessorModel::CanToggleRole });
        const ZuProcessorSet now = enabledSet();
        if (now == enabled)
            return;
        enabled = now;
        emit q->enabledSetChanged(enabled);
        if (bByUser)
            emit q->enabledProcessorsChanged(enabled);
    }

    // Entry i: processor i's id is in the set.
    std::vector<bool> rowsIn(const ZuProcessorSet &set) const
    {
        std::vector<bool> vecIn(size_t(vecIds.size()), false);
        for (int i = 0; i < vecIds.size(); ++i)
            vecIn[size_t(i)] = set.contains(vecIds.at(i));
        return vecIn;
    }

    bool chooseWhere(const std::vector<bool> &vecChosen, bool bByUser)
    {
        bool bAny = false;
        for (int i = 0; i < states.processorCount(); ++i)
            bAny = bAny || (vecChosen[size_t(i)] && states.isAvailable(i));
        if (!bAny)
            return false;
        const ZuProcessorSet before = enabled;
        for (int i = 0; i < states.processorCount(); ++i)
            writeState(i, vecChosen[size_t(i)]);
        finishChange(bByUser);
        return enabled != before;
    }

    ZuProcessorModel *const q;
    ZuEnableStates states;
    ZuProcessorAvailability availability;
    ZuProcessorTopology topology;
    CZuCpuInfoEx sampler;
    QVector<int> vecIds;
    QVector<QQueue<float>> vecHistory;
    QQueue<float> queSample;
    QTimer timer;
    ZuProcessorSet enabled;
    ZuProcessorSet available;
    int nHistoryLength = 256;
    double dMean = 0.0;
};

ZuProcessorModel::ZuProcessorModel(QObject *parent)
    : QAbstractListModel(parent), d(new ZuProcessorModelPrivate(this))
{
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &ZuProcessorModel::refresh);
    d->timer.start();
}

ZuProcessorModel::~ZuProcessorModel()
{
    delete d;
}

int ZuProcessorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->vecIds.size();
}

QVariant ZuProcessorModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const int nRow = index.row();
    const int nId = d->vecIds.at(nRow);
    const QQueue<float> &queHistory = d->vecHistory.at(nRow);
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return tr("CPU %1").arg(nRow);
    case IdRole:
        return nId;
    case LoadRole:
        return queHistory.isEmpty() ? 0.0 : double(queHistory.last());
    case HistoryRole: {
        QVariantList lstHistory;
        lstHistory.reserve(queHistory.size());
        for (float fLoad : queHistory)
            lstHistory.append(double(fLoad));
        return lstHistory;
    }
    case EnabledRole:
        return d->states.isEnabled(nRow);
    case AvailableRole:
        return d->states.isAvailable(nRow);
    case CanToggleRole:
        return d->states.offersButton(nRow);
    case CoreRole:
        return d->topology.core(nId);
    case PackageRole:
        return d->topology.package(nId);
    case KindRole:
        return int(d->topology.kind(nId));
    case GroupRole:
        return nId / 64;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ZuProcessorModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { IdRole, "processorId" },
        { LabelRole, "label" },
        { LoadRole, "load" },
        { HistoryRole, "history" },
        { EnabledRole, "processorEnabled" },
        { AvailableRole, "available" },
        { CanToggleRole, "canToggle" },
        { CoreRole, "core" },
        { PackageRole, "package" },
        { KindRole, "kind" },
        { GroupRole, "group" },
    };
}

int ZuProcessorModel::interval() const
{
    return d->timer.interval();
}

void ZuProcessorModel::setInterval(int nMilliseconds)
{
    if (nMilliseconds <= 0 || nMilliseconds == d->timer.interval())
        return;
    d->timer.setInterval(nMilliseconds);
    emit intervalChanged();
}

bool ZuProcessorModel::isRunning() const
{
    return d->timer.isActive();
}

void ZuProcessorModel::setRunning(bool bRunning)
{
    if (bRunning == d->timer.isActive())
        return;
    if (bRunning)
        d->timer.start();
    else
        d->timer.stop();
    emit runningChanged();
}

int ZuProcessorModel::historyLength() const
{
    return d->nHistoryLength;
}

void ZuProcessorModel::setHistoryLength(int nSamples)
{
    nSamples = qMax(1, nSamples);
    if (nSamples == d->nHistoryLength)
        return;
    d->nHistoryLength = nSamples;
    for (QQueue<float> &queHistory : d->vecHistory) {
        while (queHistory.size() > nSamples)
            queHistory.dequeue();
    }
    emit historyLengthChanged();
}

double ZuProcessorModel::meanLoad() const
{
    return d->dMean;
}

QString ZuProcessorModel::meanText() const
{
    return QString::asprintf(s_pszMeanFormat, d->dMean) + QLatin1Char('%');
}

int ZuProcessorModel::enabledCount() const
{
    return d->enabled.count();
}

ZuProcessorSet ZuProcessorModel::enabledProcessors() const
{
    return d->enabled;
}

QString ZuProcessorModel::enabledText() const
{
    return d->enabled.toListText();
}

ZuProcessorSet ZuProcessorModel::availableProcessors() const
{
    return d->available;
}

int ZuProcessorModel::rowOfId(int nId) const
{
    return d->vecIds.indexOf(nId);
}

bool ZuProcessorModel::setProcessorEnabled(int nRow, bool bEnabled)
{
    if (nRow < 0 || nRow >= rowCount() || !d->states.offersButton(nRow)
        || d->states.isEnabled(nRow) == bEnabled)
        return false;
    d->writeState(nRow, bEnabled);
    d->finishChange(true);
    return true;
}

bool ZuProcessorModel::toggle(int nRow)
{
    if (nRow < 0 || nRow >= rowCount())
        return false;
    return setProcessorEnabled(nRow, !d->states.isEnabled(nRow));
}

bool ZuProcessorModel::enableOnly(const ZuProcessorSet &processors)
{
    return d->chooseWhere(d->rowsIn(processors), true);
}

bool ZuProcessorModel::enableOnlyRow(int nRow)
{
    if (nRow < 0 || nRow >= rowCount())
        return false;
    ZuProcessorSet one;
    one.insert(d->vecIds.at(nRow));
    return enableOnly(one);
}

bool ZuProcessorModel::enableAll()
{
    return d->chooseWhere(std::vector<bool>(size_t(rowCount()), true), true);
}

bool ZuProcessorModel::setEnabledText(const QString &strList)
{
    bool bOk = false;
    const ZuProcessorSet chosen = ZuProcessorSet::fromListText(strList, &bOk, ZuProcessorSet::MaxId);
    if (!bOk)
        return false;
    d->chooseWhere(d->rowsIn(chosen), false);
    return d->enabled == chosen.intersected(d->available);
}

void ZuProcessorModel::setEnabledProcessors(const ZuProcessorSet &enabled)
{
    d->chooseWhere(d->rowsIn(enabled), false);
}

void ZuProcessorModel::refresh()
{
    d->queSample.clear();
    d->dMean = double(d->sampler.GetCpuUsage(d->queSample));
    const bool bAvailabilityChanged = d->availability.refresh();
    if (bAvailabilityChanged)
        d->states.setAvailability(d->availabilityVector());

    // A failed sample holds fewer values than there are rows; those rows
    // skip this refresh, as the panel's meters do.
    const int nCount = qMin(rowCount(), d->queSample.size());
    for (int i = 0; i < nCount; ++i) {
        QQueue<float> &queHistory = d->vecHistory[i];
        queHistory.enqueue(d->queSample.at(i));
        while (queHistory.size() > d->nHistoryLength)
            queHistory.dequeue();
    }
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), processorRoles());

    if (bAvailabilityChanged) {
        const ZuProcessorSet available = d->availability.availableSet();
        if (available != d->available) {
            d->available = available;
            emit availableSetChanged(available);
        }
        const ZuProcessorSet now = d->enabledSet();
        if (now != d->enabled) {
            d->enabled = now;
            emit enabledSetChanged(now);
        }
    }
    emit refreshed();
}
