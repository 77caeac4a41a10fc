#include "zucpuinfownd.h"
#include "zucpuinfownd_p.h"

#include "zucpuinfoaccessible.h"
#include "zucpuinfowidget.h"
#include "zulog.h"
#include "zumeterflowlayout.h"

#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtGui/QResizeEvent>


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

// The host's store, looked up anew each time: the host may replace it.
ZuPref *hostPref()
{
    ZuApplication *pApplication = qobject_cast<ZuApplication *>(QCoreApplication::instance());
    return pApplication ? pApplication->pref() : nullptr;
}

} // namespace

ZuCpuInfoWnd::Private::Private(ZuCpuInfoWnd *pPanel)
    : q(pPanel)
{
    QList<ZuCpuInfoWidget *> &lstMeters = q->m_lstCpuWidget;
    const int nCpuNumber = CZuCpuInfoEx::GetCpuNumber();
    for (int i = 0; i < nCpuNumber; ++i) {
        ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(q);
        lstMeters.append(pMeter);
        pMeter->setQueueIndex(i);
    }
    pLayout = new ZuMeterFlowLayout(QList<QWidget *>(lstMeters.begin(), lstMeters.end()));
    topology = ZuProcessorTopology::system();
    showPlaces(lstMeters, topology);
    // Every processor starts enabled; those the application cannot use are
    // known from the start, before the first sample.
    pSelection = new ZuProcessorSelection(q);
    choice().showChange = [this](ZuProcessorSelection::Private::Change change) {
        if (change == ZuProcessorSelection::Private::StatesSet)
            showStates(LooksAndButtons);
        else
            showAvailability();
    };
    showAvailability();
    pMenu.reset(new ZuEnableOnlyMenu(q, lstMeters, choice(), topology, [this](const std::vector<bool> &vecStates) {
        choice().states.setEnabledWhere(vecStates);
        finishUserChange(LooksAndButtons);
    }));
}

ZuCpuInfoWnd::ZuCpuInfoWnd()
    : QWidget(nullptr)
    , m_pTimer(nullptr)
    , d(new Private(this))
{
    for (ZuCpuInfoWidget *pMeter : m_lstCpuWidget)
        connect(pMeter, &ZuCpuInfoWidget::enableState, this, &ZuCpuInfoWnd::onCpuEnableStatusChanged);
    // A lone processor offers no button: the user must not be able to
    // switch off the only processor there is.
    d->showStates(Private::ButtonsOnly);

    setLayout(d->pLayout);
    // For screen readers, a group named "Processors" of the meters.
    ZuCpuInfoAccessible::initPanel(this);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &ZuCpuInfoWnd::showCpuUsage);
    m_pTimer->start(1000);
}

ZuCpuInfoWnd::ZuCpuInfoWnd(QWidget *parent)
    : ZuCpuInfoWnd()
{
    setParent(parent);
}

ZuCpuInfoWnd::~ZuCpuInfoWnd()
{
    // The selection goes only later, with the children; a host that reads
    // it meanwhile (on a meter's destruction, say) finds no processor.
    d->choice().withdrawProcessors();
    delete d;
}

void ZuCpuInfoWnd::showCpuUsage()
{
    m_queCpuUsage.clear();
    const float fTotleCpuUsage = m_cpuInfo.GetCpuUsage(m_queCpuUsage);
    // Which processors can be used, read with every sample; the meters take
    // a new look before they are handed their values.
    const bool bAvailabilityChanged = d->choice().readAvailability();
    if (bAvailabilityChanged)
        d->showAvailability();

    // QString formats %f with a full stop whatever the locale.
    const QString strTotleCpuUsage = QString::asprintf(s_pszUsageFormat, double(fTotleCpuUsage));

    // A failed sample holds fewer values than there are meters; the meters
    // without a value of their own skip this refresh.
    const int nCount = qMin(m_lstCpuWidget.size(), m_queCpuUsage.size());
    for (int i = 0; i < nCount; ++i)
        m_lstCpuWidget.at(i)->addCpuInfo(m_queCpuUsage.at(i));

    if (!bAvailabilityChanged) {
        Q_EMIT totleCpuUsage(strTotleCpuUsage);
        return;
    }
    // The text first, as on every refresh; a host that deletes the panel
    // in its slot takes the selection with it, and nothing more is sent.
    const QPointer<ZuProcessorSelection> pSelection(d->pSelection);
    Q_EMIT totleCpuUsage(strTotleCpuUsage);
    if (pSelection)
        ZuProcessorSelection::Private::get(pSelection)->reportAvailability();
}

void ZuCpuInfoWnd::onCpuEnableStatusChanged(int nEnableState, int nIndex)
{
    if (!d->choice().states.setState(nIndex, nEnableState))
        return;
    d->finishUserChange(Private::ButtonsOnly);
}

void ZuCpuInfoWnd::setCpuEnableNumber(int cpuNumber)
{
    switch (d->choice().states.setEnableNumber(cpuNumber)) {
    case ZuEnableStates::TooFewProcessors:
        LOG_FAILURE("");
        return;
    case ZuEnableStates::NumberOutOfRange:
        LOG_FAILURE("cpuNumber");
        return;
    case ZuEnableStates::NumberSet:
        break;
    }
    d->choice().finishHostChange();
}

int ZuCpuInfoWnd::cpuMask()
{
    return int(d->choice().states.mask());
}

void ZuCpuInfoWnd::setCpuAffinity(int mask)
{
    d->choice().setAffinity(uint32_t(mask));
    d->choice().finishHostChange();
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
    d->pSelection->setEnabledProcessors(enabled);
}

void ZuCpuInfoWnd::setGroupSelectionEnabled(bool bEnabled)
{
    d->pMenu->setOn(bEnabled);
}

bool ZuCpuInfoWnd::isGroupSelectionEnabled() const
{
    return d->pMenu->isOn();
}

bool ZuCpuInfoWnd::eventFilter(QObject *pWatched, QEvent *e)
{
    return d->pMenu->filter(pWatched, e) || QWidget::eventFilter(pWatched, e);
}

void ZuCpuInfoWnd::setExactChoiceKey(const QString &strKey)
{
    const ZuPref *pPref = strKey.isEmpty() ? nullptr : hostPref();
    d->choice().restoreExactChoice(strKey, pPref ? pPref->value(strKey) : QVariant());
}

QString ZuCpuInfoWnd::exactChoiceKey() const
{
    return d->choice().strExactChoiceKey;
}

QString ZuCpuInfoWnd::exactChoiceProblem() const
{
    return d->choice().strExactChoiceProblem;
}

void ZuCpuInfoWnd::setColorScheme(ZuCpuInfoWidget::ColorScheme colorScheme)
{
    for (ZuCpuInfoWidget *pMeter : m_lstCpuWidget)
        pMeter->setColorScheme(colorScheme);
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
        d->pLayout->fitRowWidths(e->size().width());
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

void ZuCpuInfoWnd::Private::showStates(MeterParts parts)
{
    const ZuEnableStates &states = choice().states;
    for (int i = 0; i < q->m_lstCpuWidget.size(); ++i) {
        ZuCpuInfoWidget *pMeter = q->m_lstCpuWidget.at(i);
        if (parts == LooksAndButtons)
            pMeter->setEnabled(states.isEnabled(i));
        pMeter->setEnableShowBt(states.offersButton(i));
    }
}

void ZuCpuInfoWnd::Private::showAvailability()
{
    const ZuEnableStates &states = choice().states;
    const ZuProcessorAvailability &availability = choice().availability;
    const int nMeters = q->m_lstCpuWidget.size();
    // Meters the availability does not know of stay available.
    const int nKnown = qMin(nMeters, availability.count());
    for (int i = 0; i < nMeters; ++i) {
        ZuCpuInfoWidget *pMeter = q->m_lstCpuWidget.at(i);
        const ZuProcessorAvailability::State state =
            i < nKnown ? availability.state(i) : ZuProcessorAvailability::Available;
        // A processor that comes back shows the state it had before it
        // went (or that the host gave it meanwhile).
        if (pMeter->availability() != state) {
            pMeter->setEnabled(states.isEnabled(i));
            pMeter->setAvailability(state);
        }
        pMeter->setEnableShowBt(states.offersButton(i));
    }
}

void ZuCpuInfoWnd::Private::finishUserChange(MeterParts parts)
{
    showStates(parts);

    // A host that deletes the panel in a slot takes the selection with it;
    // nothing more is sent then, and only the count is written.
    const QPointer<ZuProcessorSelection> pGuard(pSelection);
    ZuProcessorSelection::Private &selection = choice();
    const int nCount = selection.states.enabledCount();
    Q_EMIT q->cpuAffinityChanged(int(selection.states.mask()));
    if (!pGuard)
        return;
    selection.reportUserChange();

    ZuPref *pPref = hostPref();
    if (!pPref)
        return;
    pPref->setValue(QLatin1String("SettingCpuCoreCount"), QVariant(nCount), false);
    // A host's slot on a failed write may have deleted the panel.
    if (pGuard && !selection.strExactChoiceKey.isEmpty())
        pPref->setValue(selection.strExactChoiceKey, selection.exactChoiceToStore(), false);
}

void ZuCpuInfoWnd::Private::arrangeMeters()
{
    pLayout->arrangeMeters(q->m_lstCpuWidget, choice().vecIds, topology, nMinMeterWidth, bTopologyOrder);
    if (nMinMeterWidth <= 0)
        pLayout->fitRowWidths(q->width());
    q->updateGeometry();
}
