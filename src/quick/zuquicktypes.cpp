#include "zuquicktypes.h"

#include "zuthreadkeeper.h"
#include "zuthreadpoolpinner.h"

#include <QtCore/QThreadPool>

ZuProcessorSelection *ZuQuickFollowedSelection::followed() const
{
    if (m_pSelection)
        return m_pSelection;
    return m_pModel ? m_pModel->selection() : nullptr;
}

void ZuQuickFollowedSelection::setModel(ZuProcessorModel *pModel)
{
    QObject::disconnect(m_modelConnection);
    m_pModel = pModel;
    if (pModel)
        m_modelConnection = QObject::connect(pModel, &ZuProcessorModel::selectionChanged, m_pOwner,
                                             [this]() { update(); });
    update();
}

void ZuQuickFollowedSelection::setSelection(ZuProcessorSelection *pSelection)
{
    m_pSelection = pSelection;
    update();
}

void ZuQuickFollowedSelection::update()
{
    ZuProcessorSelection *pNow = followed();
    if (pNow == m_pFollowed)
        return;
    QObject::disconnect(m_setConnection);
    QObject::disconnect(m_goneConnection);
    m_pFollowed = pNow;
    // The keeper or pinner follows the set itself; its connection comes
    // first, so that processorsChanged() tells the set it took. Null stops
    // following and keeps the set.
    m_follow(pNow);
    if (pNow) {
        m_setConnection = QObject::connect(pNow, &ZuProcessorSelection::enabledSetChanged, m_pOwner,
                                           [this]() { m_changed(); });
        // A given selection that goes leaves the model's, if any.
        m_goneConnection = QObject::connect(pNow, &QObject::destroyed, m_pOwner, [this]() { update(); });
    }
    m_changed();
}

ZuQuickThreadKeeper::ZuQuickThreadKeeper(QObject *parent)
    : QObject(parent)
    , m_pKeeper(new ZuThreadKeeper(this))
    , m_followed(
          this, [this](ZuProcessorSelection *pSelection) { m_pKeeper->follow(pSelection); },
          [this]() { emit processorsChanged(); })
{
}

ZuQuickThreadKeeper::~ZuQuickThreadKeeper() = default;

void ZuQuickThreadKeeper::setModel(ZuProcessorModel *pModel)
{
    if (pModel == m_followed.model())
        return;
    m_followed.setModel(pModel);
    emit modelChanged();
}

void ZuQuickThreadKeeper::setSelection(ZuProcessorSelection *pSelection)
{
    if (pSelection == m_followed.selection())
        return;
    m_followed.setSelection(pSelection);
    emit selectionChanged();
}

QObject *ZuQuickThreadKeeper::keeper() const
{
    return m_pKeeper;
}

QString ZuQuickThreadKeeper::processorsText() const
{
    return m_pKeeper->processors().toListText();
}

int ZuQuickThreadKeeper::threadCount() const
{
    return m_pKeeper->threadCount();
}

bool ZuQuickThreadKeeper::addCurrentThread()
{
    const bool bPinned = m_pKeeper->addCurrentThread().isPinned();
    emit processorsChanged();
    return bPinned;
}

bool ZuQuickThreadKeeper::removeCurrentThread()
{
    const bool bRemoved = m_pKeeper->removeCurrentThread();
    emit processorsChanged();
    return bRemoved;
}

ZuQuickPoolPinner::ZuQuickPoolPinner(QObject *parent)
    : QObject(parent)
    , m_pPinner(new ZuThreadPoolPinner(QThreadPool::globalInstance(), this))
    , m_followed(
          this, [this](ZuProcessorSelection *pSelection) { m_pPinner->follow(pSelection); },
          [this]() { emit processorsChanged(); })
{
}

ZuQuickPoolPinner::~ZuQuickPoolPinner() = default;

void ZuQuickPoolPinner::setModel(ZuProcessorModel *pModel)
{
    if (pModel == m_followed.model())
        return;
    m_followed.setModel(pModel);
    emit modelChanged();
}

void ZuQuickPoolPinner::setSelection(ZuProcessorSelection *pSelection)
{
    if (pSelection == m_followed.selection())
        return;
    m_followed.setSelection(pSelection);
    emit selectionChanged();
}

QObject *ZuQuickPoolPinner::pinner() const
{
    return m_pPinner;
}

QString ZuQuickPoolPinner::processorsText() const
{
    return m_pPinner->processors().toListText();
}
