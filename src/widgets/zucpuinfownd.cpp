#include "zucpuinfownd.h"
#include "zucpuinfownd_p.h"

#include "zucpuinfoaccessible.h"
#include "zucpuinfowidget.h"
#include "zulog.h"
#include "zumeterflowlayout.h"
#include "zupref.h"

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

} // namespace

ZuCpuInfoWnd::ZuCpuInfoWnd()
    : QWidget(nullptr)
    , m_pTimer(nullptr)
    , d(new Private(this))
{
    for (ZuCpuInfoWidget *pMeter : m_lstCpuWidget)
        connect(pMeter, &ZuCpuInfoWidget::enableState, this, &ZuCpuInfoWnd::onCpuEnableStatusChanged);
    // A lone processor offers no button: the user must not be able to
    // switch off the only processor there is.
    d->pView->showStates(ZuMeterStateView::ButtonsOnly);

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
        d->pView->showAvailability();

    // QString formats %f with a full stop whatever the locale.
    const QString strTotleCpuUsage = QString::asprintf(s_pszUsageFormat, double(fTotleCpuUsage));

    // A failed sample holds fewer values than there are meters; the meters
    // without a value of their own skip this refresh.
    const int nCount = qMin(m_lstCpuWidget.size(), m_queCpuUsage.size());
    for (int i = 0; i < nCount; ++i)
        m_lstCpuWidget.at(i)->addCpuInfo(m_queCpuUsage.at(i));
    d->showInsight();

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
    d->pView->finishUserChange(ZuMeterStateView::ButtonsOnly);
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
    const ZuPref *pPref = strKey.isEmpty() ? nullptr : ZuMeterStateView::hostPref();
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
        ZuCpuInfoAccessible::showPlaces(m_lstCpuWidget, d->topology);
    QWidget::changeEvent(e);
}

void ZuCpuInfoWnd::resizeEvent(QResizeEvent *e)
{
    // The wrapped rows give their meters their widths themselves.
    if (d->nMinMeterWidth <= 0)
        d->pLayout->fitRowWidths(e->size().width());
    if (d->pQuotaLine)
        d->placeQuotaLine();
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
