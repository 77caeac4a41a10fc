#include "demowindow.h"
#include "loadworkers.h"
#include "programoptions.h"

#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"
#include "zuprocessorselection.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QPixmap>
#include <QAction> // QtWidgets in Qt 5, QtGui in Qt 6
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {

// One line on standard output, flushed at once so that a script reading
// through a pipe sees it immediately. A line that cannot be written is
// reported at once, and fails the run when the demo ends.
void printLine(const QString &strLine)
{
    std::fputs(strLine.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    ZuProgram::flushStandardOutput();
}

QString hexMask(int mask)
{
    return QString::fromLatin1("0x") + QString::number(quint32(mask), 16);
}

// The key of the exact choice that the panel keeps: the enabled set
// exactly, which its count cannot say.
const char s_szEnabledProcessorsKey[] = "DemoEnabledProcessors";

// A set in the printed lines: its list text, or "none", so that every
// field of a line is one word.
QString listWord(const ZuProcessorSet &set)
{
    return set.isEmpty() ? QString::fromLatin1("none") : set.toListText();
}

// "mask 0x… count N set 0-3,5": the mask the host was given and the set.
QString choiceLine(int mask, const ZuProcessorSet &enabled)
{
    return QString::fromLatin1("mask %1 count %2 set %3")
        .arg(hexMask(mask))
        .arg(enabled.count())
        .arg(listWord(enabled));
}

// The longest list the window shows in full.
const int MaxShownListLength = 120;

// A processor list as the window shows it: a line may break after each
// comma (a zero-width space follows it), and a list longer than
// MaxShownListLength is cut after a whole element, "..." marking the cut.
QString breakableList(const QString &strList)
{
    QString strShown = strList;
    if (strShown.size() > MaxShownListLength) {
        const int nCut = strShown.lastIndexOf(QLatin1Char(','), MaxShownListLength);
        strShown = strShown.left(nCut > 0 ? nCut + 1 : MaxShownListLength) + QLatin1String("...");
    }
    strShown.replace(QLatin1Char(','), QString(QLatin1Char(',')) + QChar(0x200b));
    return strShown;
}

} // namespace

DemoWindow::DemoWindow(LoadWorkers *pLoad, QWidget *parent)
    : QMainWindow(parent),
      m_pLoad(pLoad),
      m_pPanel(new ZuCpuInfoWnd),
      m_pLoadSpin(new QSpinBox),
      m_pMaskLabel(new QLabel),
      m_pUsageLabel(new QLabel),
      m_pTopologyLabel(new QLabel),
      m_pStoreLabel(new QLabel),
      m_topology(ZuProcessorTopology::system()),
      m_nCpuNumber(CZuCpuInfoEx::GetCpuNumber()),
      m_nLastMask(0),
      m_bScreenshotFailed(false),
      m_bPrintGeometry(false),
      m_bPrintUsage(false),
      m_bReady(false)
{
    setWindowTitle(tr("ZuCpuInfo demo"));
    for (int i = 0; i < m_nCpuNumber; ++i)
        m_setProcessors.insert(CZuCpuInfoEx::GetProcessorId(i));

    m_pLoadSpin->setRange(0, MaxLoadThreads);
    m_pLoadSpin->setToolTip(tr("Busy threads, run on the enabled processors only"));
    QLabel *pLoadLabel = new QLabel(tr("&Load"));
    pLoadLabel->setBuddy(m_pLoadSpin);

    // Wrapping keeps the text from setting a wide minimum for the window;
    // the list in it gets places to break (applyEnabled()).
    m_pMaskLabel->setWordWrap(true);

    QHBoxLayout *pControls = new QHBoxLayout;
    pControls->addWidget(pLoadLabel);
    pControls->addWidget(m_pLoadSpin);
    pControls->addSpacing(12);
    pControls->addWidget(m_pMaskLabel, 1);

    QWidget *pCentral = new QWidget;
    QVBoxLayout *pColumn = new QVBoxLayout(pCentral);
    pColumn->addWidget(m_pPanel);
    pColumn->addLayout(pControls);
    m_pTopologyLabel->setWordWrap(true);
    m_pTopologyLabel->setText(topologySummary());
    pColumn->addWidget(m_pTopologyLabel);
    m_pStoreLabel->setWordWrap(true);
    m_pStoreLabel->setVisible(false);
    pColumn->addWidget(m_pStoreLabel);
    pColumn->addStretch(1);
    // The place of the processor under the pointer, in the topology line.
    m_lstMeters = m_pPanel->findChildren<ZuCpuInfoWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (ZuCpuInfoWidget *pMeter : m_lstMeters)
        pMeter->installEventFilter(this);
    setCentralWidget(pCentral);

    m_pUsageLabel->setText(tr("Waiting for the first sample"));
    statusBar()->addWidget(m_pUsageLabel);

    QAction *pQuit = new QAction(tr("Quit"), this);
    pQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(pQuit, &QAction::triggered, this, &QWidget::close);
    addAction(pQuit);

    connect(m_pPanel, &ZuCpuInfoWnd::totleCpuUsage, this, &DemoWindow::onTotleCpuUsage);
    connect(m_pPanel, &ZuCpuInfoWnd::cpuAffinityChanged, this, &DemoWindow::onCpuAffinityChanged);
    const ZuProcessorSelection *pSelection = m_pPanel->processorSelection();
    connect(pSelection, &ZuProcessorSelection::enabledProcessorsChanged, this,
            &DemoWindow::onEnabledProcessorsChanged);
    connect(pSelection, &ZuProcessorSelection::availableProcessorsChanged, this,
            &DemoWindow::onAvailableProcessorsChanged);
    connect(m_pLoadSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &DemoWindow::onLoadChanged);

    // Wide enough for every meter at its full 50 pixels and for the
    // controls. Not the panel's size hint: before its first resize that
    // counts each meter at the 80 pixels a meter asks for, more than the
    // panel ever gives one.
    const int nPanelWidth = 2 + 50 * m_nCpuNumber + 2 * (m_nCpuNumber - 1);
    const QMargins margins = pColumn->contentsMargins();
    const int nColumnWidth = qMax(nPanelWidth, pControls->sizeHint().width()) + margins.left() + margins.right();
    resize(qMax(nColumnWidth, statusBar()->sizeHint().width()), sizeHint().height());

    applyEnabled(m_pPanel->enabledProcessors());
}

DemoWindow::~DemoWindow()
{
}

ZuCpuInfoWnd *DemoWindow::panel() const
{
    return m_pPanel;
}

int DemoWindow::processorCount() const
{
    return m_nCpuNumber;
}

void DemoWindow::restoreChoice(const ZuPref &prefs)
{
    // The count first: it holds where the exact choice cannot be restored.
    restoreEnabledCount(prefs.value(QString::fromLatin1("SettingCpuCoreCount")));
    m_pPanel->setExactChoiceKey(QString::fromLatin1(s_szEnabledProcessorsKey));
    const QString strProblem = m_pPanel->exactChoiceProblem();
    // The panel's sentence quotes the stored value escaped and cut short.
    if (!strProblem.isEmpty())
        std::fprintf(stderr, "zucpuinfo-demo: ignoring the stored %s: %s\n", s_szEnabledProcessorsKey,
                     strProblem.toLocal8Bit().constData());
    applyEnabled(m_pPanel->enabledProcessors());
}

void DemoWindow::restoreEnabledCount(const QVariant &storedCount)
{
    if (!storedCount.isValid())
        return;
    bool bOk = false;
    const int nCount = storedCount.toString().trimmed().toInt(&bOk);
    if (!bOk || nCount < 1 || nCount > m_nCpuNumber) {
        std::fprintf(stderr,
                     "zucpuinfo-demo: ignoring the stored SettingCpuCoreCount %s: "
                     "expected a number from 1 to %d\n",
                     ZuMessage::quoted(storedCount.toString()).toLocal8Bit().constData(), m_nCpuNumber);
        return;
    }
    // A lone processor has nothing to choose, and the panel refuses the call.
    if (m_nCpuNumber > 1)
        m_pPanel->setCpuEnableNumber(nCount);
}

bool DemoWindow::disableProcessors(const QList<int> &lstProcessors)
{
    ZuProcessorSet enabled = m_pPanel->enabledProcessors();
    for (int i = 0; i < lstProcessors.size(); ++i)
        enabled.remove(CZuCpuInfoEx::GetProcessorId(lstProcessors[i]));
    if (enabled.intersected(m_pPanel->availableProcessors()).isEmpty())
        return false;
    m_pPanel->setEnabledProcessors(enabled);
    applyEnabled(m_pPanel->enabledProcessors());
    return true;
}

void DemoWindow::watchStore(ZuPref *pPrefs)
{
    connect(pPrefs, &ZuPref::writeFailed, this, &DemoWindow::onStoreWriteFailed);
    if (pPrefs->status() != ZuPref::NoError)
        onStoreWriteFailed(QString(), pPrefs->errorString());
}

void DemoWindow::onStoreWriteFailed(const QString &strKey, const QString &strReason)
{
    Q_UNUSED(strKey);
    const QString strText = tr("The choice is not saved: %1").arg(strReason);
    if (strReason != m_strStoreReason) {
        m_strStoreReason = strReason;
        std::fprintf(stderr, "zucpuinfo-demo: the choice is not saved: %s\n", strReason.toLocal8Bit().constData());
    }
    m_pStoreLabel->setText(strText);
    m_pStoreLabel->setToolTip(strText);
    m_pStoreLabel->setVisible(true);
}

void DemoWindow::setLoad(int nThreads)
{
    m_pLoadSpin->setValue(nThreads);
    // valueChanged does not come when the value stays the same.
    onLoadChanged(m_pLoadSpin->value());
}

void DemoWindow::setScreenshotPath(const QString &strPath)
{
    m_strScreenshotPath = strPath;
}

bool DemoWindow::screenshotFailed() const
{
    return m_bScreenshotFailed;
}

void DemoWindow::setPrintGeometry(bool bPrint)
{
    m_bPrintGeometry = bPrint;
}

void DemoWindow::setPrintUsage(bool bPrint)
{
    m_bPrintUsage = bPrint;
}

void DemoWindow::closeEvent(QCloseEvent *e)
{
    if (!m_strScreenshotPath.isEmpty()) {
        if (grab().save(m_strScreenshotPath, "PNG")) {
            printLine(QString::fromLatin1("screenshot ") + m_strScreenshotPath);
        } else {
            std::fprintf(stderr, "zucpuinfo-demo: cannot save the screenshot to %s\n",
                         ZuMessage::quoted(m_strScreenshotPath).toLocal8Bit().constData());
            m_bScreenshotFailed = true;
        }
    }
    QMainWindow::closeEvent(e);
}

void DemoWindow::onTotleCpuUsage(const QString &strUsage)
{
    m_pUsageLabel->setText(strUsage);
    if (m_bPrintUsage)
        printLine(QString::fromLatin1("usage ") + strUsage);
    // The panel's quota line, for scripts, whenever it reads differently.
    const QString strQuota = m_pPanel->quotaText();
    if (strQuota != m_strQuotaPrinted) {
        m_strQuotaPrinted = strQuota;
        if (!strQuota.isEmpty())
            printLine(QString::fromLatin1("quota ") + strQuota);
    }
    if (m_bReady || !isVisible())
        return;
    m_bReady = true;
    if (m_bPrintGeometry)
        printGeometry();
    printLine(QString::fromLatin1("ready cpus %1 %2 unavailable %3 window %4")
                  .arg(m_nCpuNumber)
                  .arg(choiceLine(m_pPanel->cpuMask(), m_pPanel->enabledProcessors()))
                  .arg(listWord(unavailableProcessors()))
                  .arg(quint64(winId())));
}

void DemoWindow::onCpuAffinityChanged(int mask)
{
    // The set follows at once, and the line is printed with it.
    m_nLastMask = mask;
}

void DemoWindow::onEnabledProcessorsChanged(const ZuProcessorSet &enabled)
{
    applyEnabled(enabled);
    printLine(choiceLine(m_nLastMask, enabled));
    // The panel stores the exact choice itself, after this signal; a
    // failed write comes as writeFailed().
}

void DemoWindow::onAvailableProcessorsChanged(const ZuProcessorSet &available)
{
    printLine(QString::fromLatin1("unavailable ") + listWord(m_setProcessors.subtracted(available)));
    // A processor that left is no longer enabled, and one that came back
    // may be again: the load follows, but the stored choice stays as the
    // user made it.
    const ZuProcessorSet enabled = m_pPanel->enabledProcessors();
    const bool bChanged = enabled != m_setEnabled;
    applyEnabled(enabled);
    if (bChanged)
        printLine(choiceLine(m_pPanel->cpuMask(), enabled));
}

void DemoWindow::onLoadChanged(int nThreads)
{
    m_pLoad->setCount(nThreads);
}

void DemoWindow::applyEnabled(const ZuProcessorSet &enabled)
{
    m_setEnabled = enabled;
    m_pLoad->setProcessors(enabled);
    const QString strHead = tr("Affinity mask %1, %2 of %3 processors enabled: ")
                                .arg(hexMask(m_pPanel->cpuMask()))
                                .arg(enabled.count())
                                .arg(m_nCpuNumber);
    const QString strList = enabled.isEmpty() ? tr("none") : enabled.toListText();
    const ZuProcessorSet unavailable = unavailableProcessors();
    const QString strUnavailable = unavailable.isEmpty() ? QString() : tr("; unavailable ");
    const QString strUnavailableList = unavailable.isEmpty() ? QString() : unavailable.toListText();
    // A text never widens the window: the lists may break after each comma,
    // and a long one is cut, the whole text being in the tooltip.
    m_pMaskLabel->setText(strHead + breakableList(strList) + strUnavailable + breakableList(strUnavailableList));
    m_pMaskLabel->setToolTip(strHead + strList + strUnavailable + strUnavailableList);
}

void DemoWindow::setWrapped(int nMinWidth, bool bTopologyOrder)
{
    m_pPanel->setTopologyOrder(bTopologyOrder);
    m_pPanel->setMinimumMeterWidth(nMinWidth);
    if (nMinWidth <= 0)
        return;
    // The single row's window is as wide as every meter at 50 pixels; the
    // rows take the rest of the room in height instead.
    const int nWidth = qMin(width(), qMax(800, minimumSizeHint().width()));
    resize(nWidth, height());
    adjustSize();
    resize(nWidth, heightForWidth(nWidth) > 0 ? heightForWidth(nWidth) : sizeHint().height());
}

bool DemoWindow::eventFilter(QObject *pWatched, QEvent *e)
{
    const int nIndex = m_lstMeters.indexOf(qobject_cast<ZuCpuInfoWidget *>(pWatched));
    if (nIndex >= 0 && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
        const QString strPlace = m_topology.placeText(CZuCpuInfoEx::GetProcessorId(nIndex));
        if (e->type() == QEvent::Leave)
            m_pTopologyLabel->setText(topologySummary());
        else
            m_pTopologyLabel->setText(tr("CPU %1: %2").arg(nIndex)
                                          .arg(strPlace.isEmpty() ? tr("place unknown") : strPlace));
    }
    return QMainWindow::eventFilter(pWatched, e);
}

// "24 processors, 16 cores, 1 node, 8 performance cores": what the
// topology knows, or that it knows nothing.
QString DemoWindow::topologySummary() const
{
    // The demo has no translations, so no plural forms from them either.
    auto counted = [](int n, const char *pszOne, const char *pszMany) {
        return n == 1 ? tr(pszOne) : tr(pszMany).arg(n);
    };
    const QString strProcessors = counted(m_nCpuNumber, "1 processor", "%1 processors");
    if (m_topology.isEmpty())
        return tr("%1, topology unknown").arg(strProcessors);
    QSet<int> setCores;
    QSet<int> setNodes;
    QSet<int> setPerformanceCores;
    for (int i = 0; i < m_nCpuNumber; ++i) {
        const int nId = CZuCpuInfoEx::GetProcessorId(i);
        if (m_topology.core(nId) >= 0)
            setCores.insert(m_topology.core(nId));
        if (m_topology.node(nId) >= 0)
            setNodes.insert(m_topology.node(nId));
        if (m_topology.kind(nId) == ZuProcessorTopology::Performance)
            setPerformanceCores.insert(m_topology.core(nId));
    }
    QStringList lstParts(strProcessors);
    if (!setCores.isEmpty())
        lstParts << counted(setCores.size(), "1 core", "%1 cores");
    if (!setNodes.isEmpty())
        lstParts << counted(setNodes.size(), "1 node", "%1 nodes");
    if (!setPerformanceCores.isEmpty())
        lstParts << counted(setPerformanceCores.size(), "1 performance core", "%1 performance cores");
    return lstParts.join(QString::fromLatin1(", "));
}

ZuProcessorSet DemoWindow::unavailableProcessors() const
{
    return m_setProcessors.subtracted(m_pPanel->availableProcessors());
}

void DemoWindow::printGeometry()
{
    const QPoint panelPos = m_pPanel->mapTo(this, QPoint(0, 0));
    printLine(QString::fromLatin1("panel %1 %2 %3 %4")
                  .arg(panelPos.x()).arg(panelPos.y())
                  .arg(m_pPanel->width()).arg(m_pPanel->height()));
    const QList<ZuCpuInfoWidget *> lstMeters =
        m_pPanel->findChildren<ZuCpuInfoWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < lstMeters.size(); ++i) {
        const QPoint pos = lstMeters[i]->mapTo(this, QPoint(0, 0));
        printLine(QString::fromLatin1("meter %1 %2 %3 %4 %5")
                      .arg(i).arg(pos.x()).arg(pos.y())
                      .arg(lstMeters[i]->width()).arg(lstMeters[i]->height()));
    }
}
