#include "zucpuinfownd.h"
#include "zucpuinfownd_p.h"
#include "zucpuinfowidget.h"
#include "zucpuinfoaccessible.h"
#include "zumeterbutton.h"
#include "zumeterflowlayout.h"
#include "zuenablestates.h"
#include "zuenableonly.h"
#include "zuprocessortopology.h"
#include "zulog.h"
#include "zuprocessoravailability.h"
#include "zuprocessorselection.h"
#include "zuprocessorselection_p.h"
#include "zustoredchoice.h"

#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QBoxLayout>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// The text ends in a lone '%', which QString copies as it stands. The
// compiler's format check would take it for a broken directive, so the
// format is reached through a pointer rather than as a literal.
const char *s_pszUsageFormat = "CPU:%5.2f%";

// Names each meter's processor's place in its accessible description, in
// the current language. Where the topology tells no more than that every
// processor is one of its own, the descriptions are left as they are.
void showPlaces(const QList<ZuCpuInfoWidget *> &lstMeters, const ZuProcessorTopology &topology)
{
    if (!topology.hasStructure())
        return;
    for (int i = 0; i < lstMeters.size(); ++i)
        lstMeters.at(i)->setPlaceText(topology.placeText(CZuCpuInfoEx::GetProcessorId(i)));
}

// The single row: the meters side by side from the left, in processor
// order, their widths set by the panel.
QHBoxLayout *makeRowLayout(const QList<ZuCpuInfoWidget *> &lstMeters)
{
    QHBoxLayout *pLayout = new QHBoxLayout;
    const int nMargin = ZuMeterFlowLayout::s_nMargin;
    pLayout->setContentsMargins(nMargin, nMargin, nMargin, nMargin);
    pLayout->setSpacing(ZuMeterFlowLayout::s_nSpacing);
    for (int i = 0; i < lstMeters.size(); ++i)
        pLayout->addWidget(lstMeters.at(i), 0);
    if (!lstMeters.isEmpty())
        pLayout->addStretch(0);
    return pLayout;
}

// The meters' indices in the order of package, node, core and thread;
// processors of which a part is unknown come first within the others
// (unknown is -1), in id order.
QVector<int> topologyOrder(const QVector<int> &vecIds, const ZuProcessorTopology &topology)
{
    QVector<int> vecOrder(vecIds.size());
    for (int i = 0; i < vecOrder.size(); ++i)
        vecOrder[i] = i;
    auto key = [&](int i) {
        const int nId = vecIds.at(i);
        return std::make_tuple(topology.package(nId), topology.node(nId), topology.core(nId),
                               topology.thread(nId), nId);
    };
    std::stable_sort(vecOrder.begin(), vecOrder.end(), [&](int a, int b) { return key(a) < key(b); });
    return vecOrder;
}

// The host's store, looked up anew each time: the host may replace it.
ZuPref *hostPref()
{
    ZuApplication *pApplication = qobject_cast<ZuApplication *>(QCoreApplication::instance());
    return pApplication ? pApplication->pref() : 0;
}

} // namespace

ZuCpuInfoWnd::Private::Private(ZuCpuInfoWnd *pPanel)
    : q(pPanel)
{
}

ZuCpuInfoWnd::Private::~Private()
{
}

void ZuCpuInfoWnd::Private::showStates(MeterParts parts)
{
    const ZuEnableStates &states = *q->m_pEnableStates;
    for (int i = 0; i < q->m_lstCpuWidget.size(); ++i) {
        ZuCpuInfoWidget *pMeter = q->m_lstCpuWidget.at(i);
        if (parts == LooksAndButtons)
            pMeter->setEnabled(states.isEnabled(i));
        pMeter->setEnableShowBt(states.offersButton(i));
    }
}

ZuCpuInfoWnd::ZuCpuInfoWnd()
    : QWidget(0)
    , m_pTimer(0)
    , d(new Private(this))
{
    const int nCpuNumber = CZuCpuInfoEx::GetCpuNumber();
    for (int i = 0; i < nCpuNumber; ++i) {
        ZuCpuInfoWidget *pWidget = new ZuCpuInfoWidget(this);
        m_lstCpuWidget.append(pWidget);
        pWidget->setQueueIndex(i);
        d->vecProcessorIds.append(CZuCpuInfoEx::GetProcessorId(i));
    }
    QHBoxLayout *pLayout = makeRowLayout(m_lstCpuWidget);
    d->topology = ZuProcessorTopology::system();
    showPlaces(m_lstCpuWidget, d->topology);
    // Every processor starts enabled; those the application cannot use are
    // known from the start, before the first sample.
    m_pEnableStates.reset(new ZuEnableStates(m_lstCpuWidget.size()));
    d->pSelection = ZuProcessorSelection::Private::create(m_pEnableStates.get(), d->vecProcessorIds, this);
    d->pAvailability.reset(new ZuProcessorAvailability);
    d->pAvailability->refresh();
    d->followAvailability();
    // The selection starts from the set the availability leaves; nothing
    // can follow it yet, so the first report is of a later change.
    ZuProcessorSelection::Private::settleEnabledSet(d->pSelection);

    for (int i = 0; i < m_lstCpuWidget.size(); ++i) {
        connect(m_lstCpuWidget.at(i), SIGNAL(enableState(int,int)),
                this, SLOT(onCpuEnableStatusChanged(int,int)));
    }
    // A lone processor offers no button: the user must not be able to
    // switch off the only processor there is.
    d->showStates(Private::ButtonsOnly);

    setLayout(pLayout);
    // For screen readers, a group named "Processors" of the meters.
    ZuCpuInfoAccessible::initPanel(this);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, SIGNAL(timeout()), this, SLOT(showCpuUsage()));
    m_pTimer->start(1000);
}

ZuCpuInfoWnd::ZuCpuInfoWnd(QWidget *parent)
    : ZuCpuInfoWnd()
{
    setParent(parent);
}

ZuCpuInfoWnd::~ZuCpuInfoWnd()
{
    // The states go with the members, the selection only later with the
    // children.
    ZuProcessorSelection::Private::release(d->pSelection);
    delete d;
}

void ZuCpuInfoWnd::showCpuUsage()
{
    m_queCpuUsage.clear();
    const float fTotleCpuUsage = m_cpuInfo.GetCpuUsage(m_queCpuUsage);
    // Which processors can be used, read with every sample; the meters take
    // a new look before they are handed their values.
    const bool bAvailabilityChanged = d->pAvailability->refresh();
    if (bAvailabilityChanged)
        d->followAvailability();

    // QString formats %f with a full stop whatever the locale.
#if QT_VERSION >= QT_VERSION_CHECK(5, 5, 0)
    const QString strTotleCpuUsage = QString::asprintf(s_pszUsageFormat, double(fTotleCpuUsage));
#else
    QString strTotleCpuUsage;
    strTotleCpuUsage.sprintf(s_pszUsageFormat, double(fTotleCpuUsage));
#endif

    // A failed sample holds fewer values than there are meters; the meters
    // without a value of their own skip this refresh.
    const int nCount = qMin(m_lstCpuWidget.size(), m_queCpuUsage.size());
    for (int i = 0; i < nCount; ++i)
        m_lstCpuWidget.at(i)->addCpuInfo(m_queCpuUsage.at(i));

    if (!bAvailabilityChanged) {
        emit totleCpuUsage(strTotleCpuUsage);
        return;
    }
    // The text first, as on every refresh; a host that deletes the panel
    // in its slot takes the selection with it, and nothing more is sent.
    const QPointer<ZuProcessorSelection> pSelection(d->pSelection);
    emit totleCpuUsage(strTotleCpuUsage);
    if (pSelection)
        ZuProcessorSelection::Private::availableChanged(pSelection);
    // The enabled set shrinks with the available one, and grows when a
    // processor comes back.
    if (pSelection)
        ZuProcessorSelection::Private::settleEnabledSet(pSelection);
}

void ZuCpuInfoWnd::onCpuEnableStatusChanged(int nEnableState, int nIndex)
{
    if (!m_pEnableStates->setState(nIndex, nEnableState))
        return;
    d->finishUserChange(Private::ButtonsOnly);
}

void ZuCpuInfoWnd::Private::finishHostChange()
{
    showStates(LooksAndButtons);
    // Last: a host that deletes the panel in its slot finds nothing left
    // to do here.
    ZuProcessorSelection::Private::settleEnabledSet(pSelection);
}

void ZuCpuInfoWnd::Private::finishUserChange(MeterParts parts)
{
    showStates(parts);

    // A host that deletes the panel in a slot takes the selection with it;
    // nothing more is sent or written then.
    const QPointer<ZuProcessorSelection> pGuard(pSelection);
    const int nCount = q->m_pEnableStates->enabledCount();
    emit q->cpuAffinityChanged(q->cpuMask());
    if (!pGuard)
        return;
    ZuProcessorSelection::Private::enabledChanged(pGuard);
    // A state the host gave (2, say) may change without changing the set;
    // this signal tells only a change of the set.
    if (pGuard)
        ZuProcessorSelection::Private::settleEnabledSet(pGuard);

    ZuPref *pPref = hostPref();
    if (!pPref)
        return;
    pPref->setValue(QLatin1String("SettingCpuCoreCount"), QVariant(nCount), false);
    // A host's slot on a failed write may have deleted the panel.
    if (pGuard && !strExactChoiceKey.isEmpty())
        storeExactChoice(pPref);
}

ZuProcessorSet ZuCpuInfoWnd::Private::choiceOfStates() const
{
    const ZuEnableStates &states = *q->m_pEnableStates;
    ZuProcessorSet choice;
    for (int i = 0; i < vecProcessorIds.size(); ++i) {
        if (states.state(i) != 0)
            choice.insert(vecProcessorIds.at(i));
    }
    return choice;
}

void ZuCpuInfoWnd::Private::storeExactChoice(ZuPref *pPref)
{
    exactChoice = ZuStoredChoice::merged(exactChoice, pSelection->enabledProcessors(),
                                         pSelection->availableProcessors());
    pPref->setValue(strExactChoiceKey, ZuStoredChoice::storedValue(exactChoice), false);
}

void ZuCpuInfoWnd::Private::restoreExactChoice()
{
    strExactChoiceProblem.clear();
    exactChoice = choiceOfStates();
    const ZuPref *pPref = hostPref();
    if (!pPref)
        return;
    const ZuStoredChoice::Restore restore =
        ZuStoredChoice::restore(pPref->value(strExactChoiceKey), pSelection->availableProcessors());
    if (!restore.strLog.isEmpty())
        LOG_FAILURE(QStringLiteral("%1: %2").arg(strExactChoiceKey, restore.strLog));
    switch (restore.outcome) {
    case ZuStoredChoice::Restored:
    case ZuStoredChoice::RestoredInPart:
        // The processors not available now keep their place in the
        // states and come back enabled. The choice is noted first: setting
        // the states signals the change, and a host's slot may delete the
        // panel.
        exactChoice = restore.choice;
        q->setEnabledProcessors(restore.choice);
        return;
    case ZuStoredChoice::Unreadable:
    case ZuStoredChoice::EmptyList:
    case ZuStoredChoice::NoneAvailable:
        strExactChoiceProblem = restore.strLog;
        return;
    case ZuStoredChoice::NothingStored:
        return;
    }
}

void ZuCpuInfoWnd::setExactChoiceKey(const QString &strKey)
{
    d->strExactChoiceKey = strKey;
    d->strExactChoiceProblem.clear();
    d->exactChoice = ZuProcessorSet();
    if (!strKey.isEmpty())
        d->restoreExactChoice();
}

QString ZuCpuInfoWnd::exactChoiceKey() const
{
    return d->strExactChoiceKey;
}

QString ZuCpuInfoWnd::exactChoiceProblem() const
{
    return d->strExactChoiceProblem;
}

void ZuCpuInfoWnd::setGroupSelectionEnabled(bool bEnabled)
{
    if (bEnabled == d->bEnableOnlyMenu)
        return;
    d->bEnableOnlyMenu = bEnabled;
    for (int i = 0; i < m_lstCpuWidget.size(); ++i) {
        if (bEnabled)
            m_lstCpuWidget.at(i)->installEventFilter(this);
        else
            m_lstCpuWidget.at(i)->removeEventFilter(this);
    }
}

bool ZuCpuInfoWnd::isGroupSelectionEnabled() const
{
    return d->bEnableOnlyMenu;
}

bool ZuCpuInfoWnd::eventFilter(QObject *pWatched, QEvent *e)
{
    if (e->type() != QEvent::ContextMenu || !d->bEnableOnlyMenu)
        return QWidget::eventFilter(pWatched, e);
    const int nIndex = m_lstCpuWidget.indexOf(qobject_cast<ZuCpuInfoWidget *>(pWatched));
    if (nIndex < 0)
        return QWidget::eventFilter(pWatched, e);

    QContextMenuEvent *pMenuEvent = static_cast<QContextMenuEvent *>(e);
    const ZuCpuInfoWidget *pMeter = m_lstCpuWidget.at(nIndex);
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
    d->openEnableOnlyMenu(nIndex, globalPos);
    return true;
}

ZuEnableOnlyFacts ZuCpuInfoWnd::Private::enableOnlyFacts(int nIndex) const
{
    const int n = vecProcessorIds.size();
    const ZuProcessorSet setCore = topology.coreProcessors(vecProcessorIds.at(nIndex));
    const ZuProcessorSet setPerformance = topology.performanceProcessors();
    ZuEnableOnlyFacts facts;
    facts.vecSameCore.resize(std::size_t(n));
    facts.vecNode.resize(std::size_t(n));
    facts.vecPerformance.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int nId = vecProcessorIds.at(i);
        facts.vecSameCore[std::size_t(i)] = setCore.contains(nId);
        facts.vecNode[std::size_t(i)] = topology.node(nId);
        facts.vecPerformance[std::size_t(i)] = setPerformance.contains(nId);
    }
    return facts;
}

void ZuCpuInfoWnd::Private::openEnableOnlyMenu(int nIndex, const QPoint &globalPos)
{
    QMenu *pMenu = new QMenu(q);
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ZuEnableOnlyEntry &entry : zuEnableOnlyEntries(*q->m_pEnableStates, nIndex, enableOnlyFacts(nIndex))) {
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
        case ZuEnableOnly::AllAvailable:
            //: Entry of a load meter's context menu: enable every processor the application can use.
            strText = ZuCpuInfoWnd::tr("Enable all available processors");
            break;
        }
        QAction *pAction = pMenu->addAction(strText);
        pAction->setEnabled(entry.bEnabled);
        const ZuEnableOnly what = entry.what;
        // The panel is the context: its private object lives as long.
        QObject::connect(pAction, &QAction::triggered, q, [this, nIndex, what]() { enableOnlyByUser(nIndex, what); });
    }
    pMenu->popup(globalPos);
}

void ZuCpuInfoWnd::Private::enableOnlyByUser(int nIndex, ZuEnableOnly what)
{
    // Worked out anew: availability may have changed while the menu was open.
    for (const ZuEnableOnlyEntry &entry : zuEnableOnlyEntries(*q->m_pEnableStates, nIndex, enableOnlyFacts(nIndex))) {
        if (entry.what != what)
            continue;
        if (!entry.bEnabled)
            return;
        q->m_pEnableStates->setEnabledWhere(entry.vecStates);
        finishUserChange(LooksAndButtons);
        return;
    }
}

void ZuCpuInfoWnd::setCpuEnableNumber(int cpuNumber)
{
    switch (m_pEnableStates->setEnableNumber(cpuNumber)) {
    case ZuEnableStates::TooFewProcessors:
        LOG_FAILURE("");
        return;
    case ZuEnableStates::NumberOutOfRange:
        LOG_FAILURE("cpuNumber");
        return;
    case ZuEnableStates::NumberSet:
        break;
    }
    d->finishHostChange();
}

int ZuCpuInfoWnd::cpuMask()
{
    return int(m_pEnableStates->mask());
}

void ZuCpuInfoWnd::setCpuAffinity(int mask)
{
    m_pEnableStates->setAffinity(uint32_t(mask));
    d->finishHostChange();
}

ZuProcessorSelection *ZuCpuInfoWnd::processorSelection() const
{
    return d->pSelection;
}

ZuProcessorSet ZuCpuInfoWnd::enabledProcessors() const
{
    return d->pSelection->enabledProcessors();
}

ZuProcessorSet ZuCpuInfoWnd::availableProcessors() const
{
    return d->pSelection->availableProcessors();
}

void ZuCpuInfoWnd::setEnabledProcessors(const ZuProcessorSet &enabled)
{
    const QVector<int> &vecIds = d->vecProcessorIds;
    std::vector<bool> vecEnabled(std::size_t(vecIds.size()));
    for (int i = 0; i < vecIds.size(); ++i)
        vecEnabled[std::size_t(i)] = enabled.contains(vecIds.at(i));
    m_pEnableStates->setEnabledWhere(vecEnabled);
    d->finishHostChange();
}

void ZuCpuInfoWnd::Private::followAvailability()
{
    const QList<ZuCpuInfoWidget *> &lstMeters = q->m_lstCpuWidget;
    ZuEnableStates &states = *q->m_pEnableStates;
    const int nMeters = lstMeters.size();
    // Meters the availability does not know of (it counts the processors
    // anew) stay available.
    const int nKnown = qMin(nMeters, pAvailability->count());
    std::vector<bool> vecAvailable(std::size_t(nMeters), true);
    for (int i = 0; i < nKnown; ++i)
        vecAvailable[std::size_t(i)] = pAvailability->isAvailable(i);
    states.setAvailability(vecAvailable);

    for (int i = 0; i < nMeters; ++i) {
        ZuCpuInfoWidget *pMeter = lstMeters.at(i);
        const ZuProcessorAvailability::State state =
            i < nKnown ? pAvailability->state(i) : ZuProcessorAvailability::Available;
        // A processor that comes back shows the state it had before it
        // went (or that the host gave it meanwhile).
        if (pMeter->availability() != state) {
            pMeter->setEnabled(states.isEnabled(i));
            pMeter->setAvailability(state);
        }
        pMeter->setEnableShowBt(states.offersButton(i));
    }
}

void ZuCpuInfoWnd::setColorScheme(ZuCpuInfoWidget::ColorScheme colorScheme)
{
    for (int i = 0; i < m_lstCpuWidget.size(); ++i)
        m_lstCpuWidget.at(i)->setColorScheme(colorScheme);
}

ZuCpuInfoWidget::ColorScheme ZuCpuInfoWnd::colorScheme() const
{
    // The panel keeps no scheme of its own: it has at least one meter.
    return m_lstCpuWidget.isEmpty() ? ZuCpuInfoWidget::ClassicColors : m_lstCpuWidget.first()->colorScheme();
}

QSize ZuCpuInfoWnd::minimumSizeHint() const
{
    // The layout's minimum is the sum of the meters' fixed widths, which
    // resizeEvent() sets from the panel's width: as a minimum it would keep
    // a host from ever making the panel narrower than it is.
    return QSize(0, QWidget::minimumSizeHint().height());
}

void ZuCpuInfoWnd::changeEvent(QEvent *e)
{
    // The meters' own texts follow the language by themselves; the places
    // are made here.
    if (e->type() == QEvent::LanguageChange)
        showPlaces(m_lstCpuWidget, d->topology);
    QWidget::changeEvent(e);
}

void ZuCpuInfoWnd::resizeEvent(QResizeEvent *e)
{
    // The wrapped rows give their meters their widths themselves.
    if (d->nMinMeterWidth <= 0)
        d->fitRowWidths(e->size().width());
}

void ZuCpuInfoWnd::Private::fitRowWidths(int nPanelWidth)
{
    const QList<ZuCpuInfoWidget *> &lstMeters = q->m_lstCpuWidget;
    // Never negative: QWidget would turn a negative fixed width into 0
    // anyway, but warn about it once per meter and resize.
    const int nWidth = ZuMeterFlowLayout::meterWidth(lstMeters.size(), nPanelWidth);
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        pMeter->setFixedWidth(nWidth);
}

void ZuCpuInfoWnd::setMinimumMeterWidth(int nWidth)
{
    nWidth = qBound(0, nWidth, ZuMeterFlowLayout::s_nMaxMeterWidth);
    if (nWidth == d->nMinMeterWidth)
        return;
    d->nMinMeterWidth = nWidth;
    d->arrangeMeters();
}

int ZuCpuInfoWnd::minimumMeterWidth() const
{
    return d->nMinMeterWidth;
}

void ZuCpuInfoWnd::setTopologyOrder(bool bOn)
{
    if (bOn == d->bTopologyOrder)
        return;
    d->bTopologyOrder = bOn;
    if (d->nMinMeterWidth > 0)
        d->arrangeMeters();
}

bool ZuCpuInfoWnd::isTopologyOrder() const
{
    return d->bTopologyOrder;
}

void ZuCpuInfoWnd::Private::arrangeMeters()
{
    const QList<ZuCpuInfoWidget *> &lstMeters = q->m_lstCpuWidget;
    QVector<int> vecOrder(lstMeters.size());
    for (int i = 0; i < vecOrder.size(); ++i)
        vecOrder[i] = i;
    const bool bWrapped = nMinMeterWidth > 0;
    if (bWrapped && bTopologyOrder)
        vecOrder = topologyOrder(vecProcessorIds, topology);
    // Tab goes from meter to meter in the order they are shown.
    for (int k = 1; k < vecOrder.size(); ++k)
        QWidget::setTabOrder(lstMeters.at(vecOrder.at(k - 1)), lstMeters.at(vecOrder.at(k)));

    // The meters stay: a layout owns its items, not its widgets.
    delete q->layout();
    if (!bWrapped) {
        q->setLayout(makeRowLayout(lstMeters));
        fitRowWidths(q->width());
        q->updateGeometry();
        return;
    }
    ZuMeterFlowLayout *pLayout = new ZuMeterFlowLayout(nMinMeterWidth);
    for (int k = 0; k < vecOrder.size(); ++k) {
        const int nId = vecProcessorIds.at(vecOrder.at(k));
        const int nPrevious = k > 0 ? vecProcessorIds.at(vecOrder.at(k - 1)) : -1;
        const bool bNewBlock = bTopologyOrder && k > 0
            && (topology.package(nId) != topology.package(nPrevious)
                || topology.node(nId) != topology.node(nPrevious));
        pLayout->addMeter(lstMeters.at(vecOrder.at(k)), bNewBlock);
    }
    q->setLayout(pLayout);
    q->updateGeometry();
}
