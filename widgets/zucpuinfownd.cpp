#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zucpuinfoaccessible.h"
#include "zuenablestates.h"
#include "zuprocessorselection.h"
#include "zulog.h"

#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>

namespace {

// The text ends in a lone '%', which QString copies as it stands. The
// compiler's format check would take it for a broken directive, so the
// format is reached through a pointer rather than as a literal.
const char *s_pszUsageFormat = "CPU:%5.2f%";

const int s_nMaxMeterWidth = 50;

enum MeterParts { ButtonsOnly, LooksAndButtons };

// Shows the states on the meters: which of them offer their button and,
// for LooksAndButtons, which show the enabled look. A toggle leaves the
// looks alone: the clicked meter has switched its own, and a direct call
// by the host changes no look.
void showStates(const QList<ZuCpuInfoWidget *> &lstMeters, const ZuEnableStates &states, MeterParts parts)
{
    for (int i = 0; i < lstMeters.size(); ++i) {
        if (parts == LooksAndButtons)
            lstMeters.at(i)->setEnabled(states.isEnabled(i));
        lstMeters.at(i)->setEnableShowBt(states.offersButton(i));
    }
}

} // namespace

ZuCpuInfoWnd::ZuCpuInfoWnd()
    : QWidget(0)
    , m_pTimer(0)
    , m_pSelection(new ZuProcessorSelection(this))
{
    QHBoxLayout *pLayout = new QHBoxLayout;
    pLayout->setContentsMargins(1, 1, 1, 1);
    pLayout->setSpacing(2);

    const int nCpuNumber = CZuCpuInfoEx::GetCpuNumber();
    for (int i = 0; i < nCpuNumber; ++i) {
        ZuCpuInfoWidget *pWidget = new ZuCpuInfoWidget(this);
        pLayout->addWidget(pWidget, 0);
        m_lstCpuWidget.append(pWidget);
        pWidget->setQueueIndex(i);
    }
    if (nCpuNumber >= 1)
        pLayout->addStretch(0);
    // Every processor starts enabled.
    m_pEnableStates.reset(new ZuEnableStates(m_lstCpuWidget.size()));
    m_availability.refresh();

    for (int i = 0; i < m_lstCpuWidget.size(); ++i) {
        connect(m_lstCpuWidget.at(i), SIGNAL(enableState(int,int)),
                this, SLOT(onCpuEnableStatusChanged(int,int)));
    }
    // A lone processor offers no button: the user must not be able to
    // switch off the only processor there is.
    showStates(m_lstCpuWidget, *m_pEnableStates, ButtonsOnly);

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
}

void ZuCpuInfoWnd::showCpuUsage()
{
    m_queCpuUsage.clear();
    const float fTotleCpuUsage = m_cpuInfo.GetCpuUsage(m_queCpuUsage);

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
    if (m_availability.refresh())
        emit m_pSelection->availableProcessorsChanged(m_availability.availableSet());

    emit totleCpuUsage(strTotleCpuUsage);
}

void ZuCpuInfoWnd::onCpuEnableStatusChanged(int nEnableState, int nIndex)
{
    if (!m_pEnableStates->setState(nIndex, nEnableState))
        return;
    showStates(m_lstCpuWidget, *m_pEnableStates, ButtonsOnly);

    emit cpuAffinityChanged(cpuMask());
    emit m_pSelection->enabledProcessorsChanged(enabledProcessors());

    // The store is looked up anew each time: the host may replace it.
    ZuApplication *pApplication = qobject_cast<ZuApplication *>(QCoreApplication::instance());
    ZuPref *pPref = pApplication ? pApplication->pref() : 0;
    if (pPref)
        pPref->setValue(QLatin1String("SettingCpuCoreCount"), QVariant(m_pEnableStates->enabledCount()), false);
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
    showStates(m_lstCpuWidget, *m_pEnableStates, LooksAndButtons);
}

int ZuCpuInfoWnd::cpuMask()
{
    return int(m_pEnableStates->mask());
}

void ZuCpuInfoWnd::setCpuAffinity(int mask)
{
    m_pEnableStates->setAffinity(uint32_t(mask));
    showStates(m_lstCpuWidget, *m_pEnableStates, LooksAndButtons);
}

ZuProcessorSelection *ZuCpuInfoWnd::processorSelection() const
{
    return m_pSelection;
}

ZuProcessorSet ZuCpuInfoWnd::enabledProcessors() const
{
    ZuProcessorSet enabled;
    for (int i = 0; i < m_lstCpuWidget.size(); ++i) {
        if (m_pEnableStates->isEnabled(i) && m_availability.isAvailable(i))
            enabled.insert(CZuCpuInfoEx::GetProcessorId(i));
    }
    return enabled;
}

ZuProcessorSet ZuCpuInfoWnd::availableProcessors() const
{
    return m_availability.availableSet();
}

void ZuCpuInfoWnd::setEnabledProcessors(const ZuProcessorSet &enabled)
{
    bool bAny = false;
    for (int i = 0; i < m_lstCpuWidget.size(); ++i) {
        const bool bEnabled = enabled.contains(CZuCpuInfoEx::GetProcessorId(i)) && m_availability.isAvailable(i);
        m_pEnableStates->setState(i, bEnabled ? 1 : 0);
        bAny = bAny || bEnabled;
    }
    if (!bAny)
        m_pEnableStates->setAffinity(0);
    showStates(m_lstCpuWidget, *m_pEnableStates, LooksAndButtons);
}

QSize ZuCpuInfoWnd::minimumSizeHint() const
{
    // The layout's minimum is the sum of the meters' fixed widths, which
    // resizeEvent() sets from the panel's width: as a minimum it would keep
    // a host from ever making the panel narrower than it is.
    return QSize(0, QWidget::minimumSizeHint().height());
}

void ZuCpuInfoWnd::resizeEvent(QResizeEvent *e)
{
    const int nCpuNumber = m_lstCpuWidget.size();
    if (nCpuNumber < 1)
        return;

    const QBoxLayout *pLayout = qobject_cast<const QBoxLayout *>(layout());
    const int nSpacing = pLayout ? pLayout->spacing() : 0;

    int nWidth = (e->size().width() - nSpacing * (nCpuNumber - 1) - 2) / nCpuNumber;
    if (nWidth > s_nMaxMeterWidth)
        nWidth = s_nMaxMeterWidth;
    // QWidget turns a negative fixed width into 0 anyway, but warns about it
    // once per meter and resize.
    if (nWidth < 0)
        nWidth = 0;

    for (int i = 0; i < nCpuNumber; ++i)
        m_lstCpuWidget.at(i)->setFixedWidth(nWidth);
}
