#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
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

// Processor i owns bit i of the mask; with more than 32 processors the bits
// wrap round, so processor 32 shares bit 0 with processor 0.
inline unsigned int processorBit(int nIndex)
{
    return 1u << (unsigned(nIndex) % 32u);
}

} // namespace

ZuCpuInfoWnd::ZuCpuInfoWnd()
    : QWidget(0)
    , m_pTimer(0)
{
    QHBoxLayout *pLayout = new QHBoxLayout;
    pLayout->setContentsMargins(1, 1, 1, 1);
    pLayout->setSpacing(2);

    const int nCpuNumber = CZuCpuInfoEx::GetCpuNumber();
    for (int i = 0; i < nCpuNumber; ++i) {
        ZuCpuInfoWidget *pWidget = new ZuCpuInfoWidget(this);
        pLayout->addWidget(pWidget, 0);
        m_lstCpuWidget.append(pWidget);
        m_lstEnableState.append(1);
        pWidget->setQueueIndex(i);
    }
    if (nCpuNumber >= 1)
        pLayout->addStretch(0);

    for (int i = 0; i < m_lstCpuWidget.size(); ++i) {
        connect(m_lstCpuWidget.at(i), SIGNAL(enableState(int,int)),
                this, SLOT(onCpuEnableStatusChanged(int,int)));
    }
    // The user must not be able to switch off the only processor there is.
    if (m_lstCpuWidget.size() == 1)
        m_lstCpuWidget.at(0)->setEnableShowBt(false);

    setLayout(pLayout);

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

    emit totleCpuUsage(strTotleCpuUsage);
}

void ZuCpuInfoWnd::onCpuEnableStatusChanged(int nEnableState, int nIndex)
{
    const int nCpuNumber = m_lstCpuWidget.size();
    if (nIndex < 0 || nIndex >= nCpuNumber)
        return;

    int nCount = 0;
    m_lstEnableState[nIndex] = nEnableState;

    if (nCpuNumber > 1) {
        // States other than 0 and 1 can come from the host; a wide sum keeps
        // any mix of them from overflowing.
        qint64 nSum = 0;
        int nLast = 0;
        for (int i = 0; i < nCpuNumber; ++i) {
            nSum += m_lstEnableState.at(i);
            m_lstCpuWidget.at(i)->setEnableShowBt(true);
            if (m_lstEnableState.at(i) == 1) {
                ++nCount;
                nLast = i;
            }
        }
        // The last enabled processor offers no button to switch it off.
        if (nSum == 1)
            m_lstCpuWidget.at(nLast)->setEnableShowBt(false);
    }

    emit cpuAffinityChanged(cpuMask());

    // The store is looked up anew each time: the host may replace it.
    ZuApplication *pApplication = qobject_cast<ZuApplication *>(QCoreApplication::instance());
    ZuPref *pPref = pApplication ? pApplication->pref() : 0;
    if (pPref)
        pPref->setValue(QLatin1String("SettingCpuCoreCount"), QVariant(nCount), false);
}

void ZuCpuInfoWnd::setCpuEnableNumber(int cpuNumber)
{
    const int nCpuNumber = m_lstCpuWidget.size();
    if (nCpuNumber < 2) {
        LOG_FAILURE("");
        return;
    }

    int nCount = 0;
    if (cpuNumber == -1) {
        nCount = nCpuNumber;
    } else if (cpuNumber == 0) {
        nCount = 1;
    } else if (cpuNumber >= 1 && cpuNumber <= nCpuNumber) {
        nCount = cpuNumber;
    } else {
        LOG_FAILURE("cpuNumber");
        return;
    }

    for (int i = 0; i < nCpuNumber; ++i)
        m_lstEnableState[i] = i < nCount ? 1 : 0;

    for (int i = 0; i < nCount; ++i) {
        m_lstCpuWidget.at(i)->setEnabled(true);
        m_lstCpuWidget.at(i)->setEnableShowBt(nCount > 1);
    }
    for (int i = nCount; i < nCpuNumber; ++i) {
        m_lstCpuWidget.at(i)->setEnabled(false);
        m_lstCpuWidget.at(i)->setEnableShowBt(true);
    }
}

int ZuCpuInfoWnd::cpuMask()
{
    // Built with OR: adding the bits would carry into the neighbouring bit
    // once two processors share one (more than 32 processors).
    unsigned int nMask = 0;
    for (int i = 0; i < m_lstEnableState.size(); ++i) {
        if (m_lstEnableState.at(i) != 0)
            nMask |= processorBit(i);
    }
    return int(nMask);
}

void ZuCpuInfoWnd::setCpuAffinity(int mask)
{
    const unsigned int nMask = unsigned(mask);
    int nOnly = -1;
    for (int i = 0; i < m_lstCpuWidget.size(); ++i) {
        if (nMask & processorBit(i)) {
            m_lstEnableState[i] = 1;
            nOnly = nOnly == -1 ? i : -2;
        } else {
            m_lstEnableState[i] = 0;
        }
        m_lstCpuWidget.at(i)->setEnabled(m_lstEnableState.at(i) != 0);
    }
    // A button withdrawn earlier stays withdrawn: this only ever takes one
    // away, from a processor that ends up the only one enabled.
    if (nOnly >= 0)
        m_lstCpuWidget.at(nOnly)->setEnableShowBt(false);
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
