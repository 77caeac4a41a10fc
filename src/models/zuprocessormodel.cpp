#include "zuprocessormodel.h"

#include "zucpuinfoex.h"
#include "zuenablestates.h"
#include "zuprocessorselection_p.h"
#include "zuprocessortopology.h"

#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLatin1String>
#include <QtCore/QPointer>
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

// The host's store, looked up anew each time, as the panel does: the host
// may replace it.
ZuPref *hostPref()
{
    ZuApplication *pApplication = qobject_cast<ZuApplication *>(QCoreApplication::instance());
    return pApplication ? pApplication->pref() : nullptr;
}

} // namespace

class ZuProcessorModelPrivate
{
public:
    explicit ZuProcessorModelPrivate(ZuProcessorModel *pModel)
        : q(pModel), topology(ZuProcessorTopology::system())
    {
    }

    ZuProcessorSelection::Private &choice() const { return *ZuProcessorSelection::Private::get(pSelection.data()); }
    const ZuEnableStates &states() const { return choice().states; }

    ZuProcessorSelection *ownSelection()
    {
        if (!pOwn)
            pOwn = new ZuProcessorSelection(q);
        return pOwn;
    }

    // Shows pNew from now on: its processors as the rows, its sets as the
    // ones reported, its signals as the model's changes.
    void attach(ZuProcessorSelection *pNew)
    {
        for (const QMetaObject::Connection &connection : qAsConst(vecConnections))
            QObject::disconnect(connection);
        vecConnections.clear();
        pSelection = pNew;

        QVector<int> vecNewIds;
        const ZuProcessorSelection::Private &selection = choice();
        vecNewIds.reserve(selection.count());
        for (int i = 0; i < selection.count(); ++i)
            vecNewIds.append(selection.idOf(i));
        if (vecNewIds != vecIds) {
            vecIds = vecNewIds;
            vecHistory = QVector<QQueue<float>>(vecIds.size());
        }
        enabled = pNew->enabledProcessors();
        available = pNew->availableProcessors();
        shown = enabled;

        vecConnections.append(QObject::connect(pNew, &ZuProcessorSelection::enabledProcessorsChanged, q,
                                               [this]() { userChanged(); }));
        vecConnections.append(QObject::connect(pNew, &ZuProcessorSelection::enabledSetChanged, q,
                                               [this](const ZuProcessorSet &set) { enabledSetChanged(set); }));
        vecConnections.append(QObject::connect(pNew, &ZuProcessorSelection::availableProcessorsChanged, q,
                                               [this](const ZuProcessorSet &set) { availableChanged(set); }));
        if (pNew != pOwn)
            vecConnections.append(QObject::connect(pNew, &QObject::destroyed, q, [this]() { q->setSelection(nullptr); }));
    }

    void detach()
    {
        for (const QMetaObject::Connection &connection : qAsConst(vecConnections))
            QObject::disconnect(connection);
        vecConnections.clear();
    }

    // Every row's roles of the choice have changed (one dataChanged over
    // every row, as the toggles of the others may change with one).
    void showRows(const QVector<int> &vecRoles)
    {
        shown = pSelection->enabledProcessors();
        if (!vecIds.isEmpty())
            emit q->dataChanged(q->index(0), q->index(vecIds.size() - 1), vecRoles);
    }

    // The selection's signals. While the model refreshes, its refresh
    // reports what they tell, after its one dataChanged.
    void userChanged()
    {
        if (!bRefreshing)
            showRows({ ZuProcessorModel::EnabledRole, ZuProcessorModel::CanToggleRole });
    }

    void enabledSetChanged(const ZuProcessorSet &set)
    {
        if (bRefreshing)
            return;
        if (set != shown)
            showRows({ ZuProcessorModel::EnabledRole, ZuProcessorModel::CanToggleRole });
        reportSets();
    }

    void availableChanged(const ZuProcessorSet &)
    {
        if (bRefreshing)
            return;
        showRows({ ZuProcessorModel::EnabledRole, ZuProcessorModel::AvailableRole, ZuProcessorModel::CanToggleRole });
        reportSets();
    }

    // The model's signals of the sets that differ from those it last
    // reported: the available set first, as the selection does.
    void reportSets()
    {
        const QPointer<ZuProcessorModel> pGuard(q);
        const ZuProcessorSet nowAvailable = pSelection->availableProcessors();
        if (nowAvailable != available) {
            available = nowAvailable;
            emit q->availableSetChanged(available);
            if (!pGuard || !pSelection)
                return;
        }
        const ZuProcessorSet nowEnabled = pSelection->enabledProcessors();
        if (nowEnabled != enabled) {
            enabled = nowEnabled;
            emit q->enabledSetChanged(enabled);
        }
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
        ZuProcessorSelection::Private &selection = choice();
        bool bAny = false;
        for (int i = 0; i < selection.count() && i < int(vecChosen.size()); ++i)
            bAny = bAny || (vecChosen[size_t(i)] && selection.states.isAvailable(i));
        if (!bAny)
            return false;
        const ZuProcessorSet before = pSelection->enabledProcessors();
        selection.states.setEnabledWhere(vecChosen);
        // A choice that leaves the set as it was is no change by the user:
        // the view shows the states, nothing is told or written.
        if (bByUser && pSelection->enabledProcessors() != before) {
            finishUserChange();
            return true;
        }
        selection.finishHostChange();
        return pSelection && pSelection->enabledProcessors() != before;
    }

    // What follows a change by the user, as on the panel: a panel that
    // shows the selection shows it, the selection's signals go out, then
    // the model's, and the preference is written.
    void finishUserChange()
    {
        const QPointer<ZuProcessorModel> pGuard(q);
        const QPointer<ZuProcessorSelection> pSelectionGuard(pSelection);
        ZuProcessorSelection::Private &selection = choice();
        if (selection.showChange)
            selection.showChange(ZuProcessorSelection::Private::StatesSet);
        const int nCount = selection.states.enabledCount();
        selection.reportUserChange();
        // A receiver that deleted the model takes its private object with
        // it; one that deleted the selection leaves the count to write.
        if (!pGuard)
            return;
        emit q->enabledProcessorsChanged(q->enabledProcessors());
        if (!pGuard)
            return;
        ZuPref *pPref = hostPref();
        if (!pPref)
            return;
        pPref->setValue(QLatin1String("SettingCpuCoreCount"), QVariant(nCount), false);
        // A host's slot on a failed write may have deleted the selection.
        if (pSelectionGuard && !selection.strExactChoiceKey.isEmpty())
            pPref->setValue(selection.strExactChoiceKey, selection.exactChoiceToStore(), false);
    }

    ZuProcessorModel *const q;
    // The model's own selection, made when it first needs one; a child of
    // the model.
    ZuProcessorSelection *pOwn = nullptr;
    QPointer<ZuProcessorSelection> pSelection;
    QVector<QMetaObject::Connection> vecConnections;
    ZuProcessorTopology topology;
    CZuCpuInfoEx sampler;
    QVector<int> vecIds;
    QVector<QQueue<float>> vecHistory;
    QQueue<float> queSample;
    QTimer timer;
    // The sets as the model's signals last reported them, and the enabled
    // set as the rows last showed it.
    ZuProcessorSet enabled;
    ZuProcessorSet available;
    ZuProcessorSet shown;
    bool bRefreshing = false;
    int nHistoryLength = 256;
    double dMean = 0.0;
};

ZuProcessorModel::ZuProcessorModel(QObject *parent)
    : ZuProcessorModel(nullptr, parent)
{
}

ZuProcessorModel::ZuProcessorModel(ZuProcessorSelection *pSelection, QObject *parent)
    : QAbstractListModel(parent), d(new ZuProcessorModelPrivate(this))
{
    d->attach(pSelection ? pSelection : d->ownSelection());
    d->timer.setInterval(1000);
    connect(&d->timer, &QTimer::timeout, this, &ZuProcessorModel::refresh);
    d->timer.start();
}

ZuProcessorModel::~ZuProcessorModel()
{
    // The own selection, a child, goes after the private object.
    d->detach();
    delete d;
}

ZuProcessorSelection *ZuProcessorModel::selection() const
{
    return d->pSelection;
}

void ZuProcessorModel::setSelection(ZuProcessorSelection *pSelection)
{
    ZuProcessorSelection *pNew = pSelection ? pSelection : d->ownSelection();
    if (pNew == d->pSelection)
        return;
    beginResetModel();
    d->attach(pNew);
    endResetModel();
    emit selectionChanged();
    emit enabledSetChanged(d->enabled);
    emit availableSetChanged(d->available);
}

void ZuProcessorModel::setExactChoiceKey(const QString &strKey)
{
    const ZuPref *pPref = strKey.isEmpty() ? nullptr : hostPref();
    const QPointer<ZuProcessorModel> pGuard(this);
    d->choice().restoreExactChoice(strKey, pPref ? pPref->value(strKey) : QVariant());
    if (pGuard)
        emit exactChoiceKeyChanged();
}

QString ZuProcessorModel::exactChoiceKey() const
{
    return d->choice().strExactChoiceKey;
}

QString ZuProcessorModel::exactChoiceProblem() const
{
    return d->choice().strExactChoiceProblem;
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
        return d->states().isEnabled(nRow);
    case AvailableRole:
        return d->states().isAvailable(nRow);
    case CanToggleRole:
        return d->states().offersButton(nRow);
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
    return enabledProcessors().count();
}

ZuProcessorSet ZuProcessorModel::enabledProcessors() const
{
    return d->pSelection->enabledProcessors();
}

QString ZuProcessorModel::enabledText() const
{
    return enabledProcessors().toListText();
}

ZuProcessorSet ZuProcessorModel::availableProcessors() const
{
    return d->pSelection->availableProcessors();
}

int ZuProcessorModel::rowOfId(int nId) const
{
    return d->vecIds.indexOf(nId);
}

bool ZuProcessorModel::setProcessorEnabled(int nRow, bool bEnabled)
{
    if (nRow < 0 || nRow >= rowCount() || !d->states().offersButton(nRow)
        || d->states().isEnabled(nRow) == bEnabled)
        return false;
    d->choice().states.setState(nRow, bEnabled ? 1 : 0);
    d->finishUserChange();
    return true;
}

bool ZuProcessorModel::toggle(int nRow)
{
    if (nRow < 0 || nRow >= rowCount())
        return false;
    return setProcessorEnabled(nRow, !d->states().isEnabled(nRow));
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
    return enabledProcessors() == chosen.intersected(availableProcessors());
}

void ZuProcessorModel::setEnabledProcessors(const ZuProcessorSet &enabled)
{
    d->chooseWhere(d->rowsIn(enabled), false);
}

void ZuProcessorModel::refresh()
{
    d->queSample.clear();
    d->dMean = double(d->sampler.GetCpuUsage(d->queSample));
    // The selection reads the availability and tells whoever follows it
    // (a panel that shows it, a keeper); the model's rows and signals
    // report it after the refresh's one dataChanged.
    const QPointer<ZuProcessorModel> pGuard(this);
    d->bRefreshing = true;
    const bool bAvailabilityChanged = d->pSelection->refreshAvailability();
    if (!pGuard)
        return;
    d->bRefreshing = false;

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
        d->shown = enabledProcessors();
        d->reportSets();
        if (!pGuard)
            return;
    }
    emit refreshed();
}
