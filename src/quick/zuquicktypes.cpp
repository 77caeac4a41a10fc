#include "zuquicktypes.h"

#include "zuthreadkeeper.h"
#include "zuthreadpoolpinner.h"

#include <QtCore/QThreadPool>

ZuQuickThreadKeeper::ZuQuickThreadKeeper(QObject *parent)
    : QObject(parent), m_pKeeper(new ZuThreadKeeper(this))
{
}

ZuQuickThreadKeeper::~ZuQuickThreadKeeper() = default;

void ZuQuickThreadKeeper::setModel(ZuProcessorModel *pModel)
{
    if (pModel == m_pModel)
        return;
    disconnect(m_connection);
    m_pModel = pModel;
    if (pModel) {
        m_connection = connect(pModel, &ZuProcessorModel::enabledSetChanged, this, &ZuQuickThreadKeeper::follow);
        follow(pModel->enabledProcessors());
    }
    emit modelChanged();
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

void ZuQuickThreadKeeper::follow(const ZuProcessorSet &enabled)
{
    m_pKeeper->setProcessors(enabled);
    emit processorsChanged();
}

ZuQuickPoolPinner::ZuQuickPoolPinner(QObject *parent)
    : QObject(parent), m_pPinner(new ZuThreadPoolPinner(QThreadPool::globalInstance(), this))
{
}

ZuQuickPoolPinner::~ZuQuickPoolPinner() = default;

void ZuQuickPoolPinner::setModel(ZuProcessorModel *pModel)
{
    if (pModel == m_pModel)
        return;
    disconnect(m_connection);
    m_pModel = pModel;
    if (pModel) {
        m_connection = connect(pModel, &ZuProcessorModel::enabledSetChanged, this, &ZuQuickPoolPinner::follow);
        follow(pModel->enabledProcessors());
    }
    emit modelChanged();
}

QObject *ZuQuickPoolPinner::pinner() const
{
    return m_pPinner;
}

QString ZuQuickPoolPinner::processorsText() const
{
    return m_pPinner->processors().toListText();
}

void ZuQuickPoolPinner::follow(const ZuProcessorSet &enabled)
{
    m_pPinner->setProcessors(enabled);
    emit processorsChanged();
}
