#include "zuenableonlymenu.h"

#include "zucapacitynames.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zumeterbutton.h"
#include "zuprocessortopology.h"

#include <QtCore/QEvent>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QMenu>

ZuEnableOnlyMenu::ZuEnableOnlyMenu(QWidget *pPanel, const QList<ZuCpuInfoWidget *> &lstMeters,
                                   const ZuProcessorSelection::Private &selection,
                                   const ZuProcessorTopology &topology, const Apply &apply)
    : m_pPanel(pPanel)
    , m_lstMeters(lstMeters)
    , m_selection(selection)
    , m_topology(topology)
    , m_apply(apply)
{
}

void ZuEnableOnlyMenu::setOn(bool bOn)
{
    if (bOn == m_bOn)
        return;
    m_bOn = bOn;
    for (ZuCpuInfoWidget *pMeter : m_lstMeters) {
        if (bOn)
            pMeter->installEventFilter(m_pPanel);
        else
            pMeter->removeEventFilter(m_pPanel);
    }
}

bool ZuEnableOnlyMenu::filter(QObject *pWatched, QEvent *e)
{
    if (e->type() != QEvent::ContextMenu || !m_bOn)
        return false;
    const int nIndex = m_lstMeters.indexOf(qobject_cast<ZuCpuInfoWidget *>(pWatched));
    if (nIndex < 0)
        return false;

    QContextMenuEvent *pMenuEvent = static_cast<QContextMenuEvent *>(e);
    const ZuCpuInfoWidget *pMeter = m_lstMeters.at(nIndex);
    // A press in the button square has toggled already; it opens nothing,
    // and the request goes no further either.
    if (pMenuEvent->reason() == QContextMenuEvent::Mouse
        && zuMeterButtonSquare(pMeter->width()).contains(pMenuEvent->pos(), false)) {
        e->accept();
        return true;
    }
    const QPoint globalPos = pMenuEvent->reason() == QContextMenuEvent::Mouse
        ? pMenuEvent->globalPos() : pMeter->mapToGlobal(pMeter->rect().center());
    e->accept();
    open(nIndex, globalPos);
    return true;
}

ZuEnableOnlyFacts ZuEnableOnlyMenu::facts(int nIndex) const
{
    const int n = m_selection.count();
    const ZuProcessorSet setCore = m_topology.coreProcessors(m_selection.idOf(nIndex));
    const ZuProcessorSet setPerformance = m_topology.performanceProcessors();
    ZuEnableOnlyFacts facts;
    facts.vecSameCore.resize(std::size_t(n));
    facts.vecNode.resize(std::size_t(n));
    facts.vecPerformance.resize(std::size_t(n));
    facts.vecCapacityGroup.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int nId = m_selection.idOf(i);
        facts.vecSameCore[std::size_t(i)] = setCore.contains(nId);
        facts.vecNode[std::size_t(i)] = m_topology.node(nId);
        facts.vecPerformance[std::size_t(i)] = setPerformance.contains(nId);
        facts.vecCapacityGroup[std::size_t(i)] = m_topology.capacityGroup(nId);
    }
    return facts;
}

void ZuEnableOnlyMenu::open(int nIndex, const QPoint &globalPos)
{
    QMenu *pMenu = new QMenu(m_pPanel);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ZuEnableOnlyEntry &entry : zuEnableOnlyEntries(m_selection.states, nIndex, facts(nIndex))) {
        QString strText;
        switch (entry.what) {
        case ZuEnableOnly::ThisProcessor:
            //: Entry of a load meter's context menu: enable its processor alone.
            strText = ZuCpuInfoWnd::tr("Enable only this processor");
            break;
        case ZuEnableOnly::ThisCore:
            //: Entry of a load meter's context menu: enable the processors of its core alone.
            strText = ZuCpuInfoWnd::tr("Enable this core's processors");
            break;
        case ZuEnableOnly::ThisNode:
            //: Entry of a load meter's context menu: enable the processors of its memory (NUMA) node alone.
            strText = ZuCpuInfoWnd::tr("Enable this node");
            break;
        case ZuEnableOnly::PerformanceCores:
            //: Entry of a load meter's context menu: enable the processors of the performance cores alone.
            strText = ZuCpuInfoWnd::tr("Enable performance cores only");
            break;
        case ZuEnableOnly::CapacityGroup:
            strText = capacityGroupEntryText(entry.nGroup);
            break;
        case ZuEnableOnly::AllAvailable:
            //: Entry of a load meter's context menu: enable every processor the application can use.
            strText = ZuCpuInfoWnd::tr("Enable all available processors");
            break;
        }
        QAction *pAction = pMenu->addAction(strText);
        pAction->setEnabled(entry.bEnabled);
        const ZuEnableOnly what = entry.what;
        const int nGroup = entry.nGroup;
        // The panel is the context: this menu lives as long.
        QObject::connect(pAction, &QAction::triggered, m_pPanel,
                         [this, nIndex, what, nGroup]() { choose(nIndex, what, nGroup); });
    }
    pMenu->popup(globalPos);
}

QString ZuEnableOnlyMenu::capacityGroupEntryText(int nGroup) const
{
    switch (zuCapacityName(nGroup, m_topology.capacityGroupCount())) {
    case ZuCapacityName::Prime:
        //: Entry of a load meter's context menu: enable the processors of the fastest cores (prime cores) of a machine with three or four capacity groups alone.
        return ZuCpuInfoWnd::tr("Enable prime cores only");
    case ZuCapacityName::Big:
        //: Entry of a load meter's context menu: enable the processors of the big cores of a big.LITTLE machine alone.
        return ZuCpuInfoWnd::tr("Enable big cores only");
    case ZuCapacityName::Mid:
        //: Entry of a load meter's context menu: enable the processors of the mid cores (the third-fastest of four capacity groups) alone.
        return ZuCpuInfoWnd::tr("Enable mid cores only");
    case ZuCapacityName::Little:
        //: Entry of a load meter's context menu: enable the processors of the LITTLE cores (the slowest) of a big.LITTLE machine alone.
        return ZuCpuInfoWnd::tr("Enable LITTLE cores only");
    case ZuCapacityName::Numbered:
        //: Entry of a load meter's context menu: enable the processors of one capacity group alone, %1 its rank from 1 for the fastest, on a machine with five or more groups.
        return ZuCpuInfoWnd::tr("Enable tier %1 cores only").arg(nGroup + 1);
    case ZuCapacityName::None:
        break;
    }
    return QString();
}

void ZuEnableOnlyMenu::choose(int nIndex, ZuEnableOnly what, int nGroup)
{
    // Worked out anew: availability may have changed while the menu was open.
    for (const ZuEnableOnlyEntry &entry : zuEnableOnlyEntries(m_selection.states, nIndex, facts(nIndex))) {
        if (entry.what != what || entry.nGroup != nGroup)
            continue;
        if (entry.bEnabled)
            m_apply(entry.vecStates);
        return;
    }
}
