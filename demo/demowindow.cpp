#include "demowindow.h"
#include "loadworkers.h"
#include "programoptions.h"

#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"
#include "zupref.h"

#include <QtCore/QCoreApplication>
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

} // namespace

DemoWindow::DemoWindow(LoadWorkers *pLoad, QWidget *parent)
    : QMainWindow(parent),
      m_pLoad(pLoad),
      m_pPanel(new ZuCpuInfoWnd),
      m_pLoadSpin(new QSpinBox),
      m_pMaskLabel(new QLabel),
      m_pUsageLabel(new QLabel),
      m_nCpuNumber(CZuCpuInfoEx::GetCpuNumber()),
      m_bScreenshotFailed(false),
      m_bPrintGeometry(false),
      m_bPrintUsage(false),
      m_bReady(false)
{
    setWindowTitle(tr("ZuCpuInfo demo"));

    m_pLoadSpin->setRange(0, MaxLoadThreads);
    m_pLoadSpin->setToolTip(tr("Busy threads, run on the enabled processors only"));
    QLabel *pLoadLabel = new QLabel(tr("&Load"));
    pLoadLabel->setBuddy(m_pLoadSpin);

    // Wrapping keeps the text from setting a wide minimum for the window.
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
    pColumn->addStretch(1);
    setCentralWidget(pCentral);

    m_pUsageLabel->setText(tr("Waiting for the first sample"));
    statusBar()->addWidget(m_pUsageLabel);

    QAction *pQuit = new QAction(tr("Quit"), this);
    pQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(pQuit, SIGNAL(triggered()), this, SLOT(close()));
    addAction(pQuit);

    connect(m_pPanel, SIGNAL(totleCpuUsage(QString)), this, SLOT(onTotleCpuUsage(QString)));
    connect(m_pPanel, SIGNAL(cpuAffinityChanged(int)), this, SLOT(onCpuAffinityChanged(int)));
    connect(m_pLoadSpin, SIGNAL(valueChanged(int)), this, SLOT(onLoadChanged(int)));

    // Wide enough for every meter at its full 50 pixels and for the
    // controls. Not the panel's size hint: before its first resize that
    // counts each meter at the 80 pixels a meter asks for, more than the
    // panel ever gives one.
    const int nPanelWidth = 2 + 50 * m_nCpuNumber + 2 * (m_nCpuNumber - 1);
    const QMargins margins = pColumn->contentsMargins();
    const int nColumnWidth = qMax(nPanelWidth, pControls->sizeHint().width()) + margins.left() + margins.right();
    resize(qMax(nColumnWidth, statusBar()->sizeHint().width()), sizeHint().height());

    applyMask(m_pPanel->cpuMask());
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

bool DemoWindow::restoreEnabledCount(const QVariant &storedCount)
{
    if (!storedCount.isValid())
        return true;
    bool bOk = false;
    const int nCount = storedCount.toString().trimmed().toInt(&bOk);
    if (!bOk || nCount < 1 || nCount > m_nCpuNumber) {
        std::fprintf(stderr,
                     "zucpuinfo-demo: ignoring the stored SettingCpuCoreCount '%s': "
                     "expected a number from 1 to %d\n",
                     storedCount.toString().toLocal8Bit().constData(), m_nCpuNumber);
        return false;
    }
    // A lone processor has nothing to choose, and the panel refuses the call.
    if (m_nCpuNumber > 1) {
        m_pPanel->setCpuEnableNumber(nCount);
        applyMask(m_pPanel->cpuMask());
    }
    return true;
}

void DemoWindow::disableProcessors(const QList<int> &lstProcessors)
{
    int mask = m_pPanel->cpuMask();
    for (int i = 0; i < lstProcessors.size(); ++i)
        mask &= ~int(1u << (lstProcessors[i] % 32));
    m_pPanel->setCpuAffinity(mask);
    applyMask(m_pPanel->cpuMask());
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

std::vector<int> DemoWindow::processorsOfMask(int mask, int nCount)
{
    std::vector<int> vecProcessors;
    for (int i = 0; i < nCount; ++i) {
        if (quint32(mask) & (1u << (i % 32)))
            vecProcessors.push_back(i);
    }
    return vecProcessors;
}

int DemoWindow::enabledCountOfMask(int mask, int nCount)
{
    return int(processorsOfMask(mask, nCount).size());
}

void DemoWindow::closeEvent(QCloseEvent *e)
{
    if (!m_strScreenshotPath.isEmpty()) {
        if (grab().save(m_strScreenshotPath, "PNG")) {
            printLine(QString::fromLatin1("screenshot ") + m_strScreenshotPath);
        } else {
            std::fprintf(stderr, "zucpuinfo-demo: cannot save the screenshot to '%s'\n",
                         m_strScreenshotPath.toLocal8Bit().constData());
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
    if (m_bReady || !isVisible())
        return;
    m_bReady = true;
    if (m_bPrintGeometry)
        printGeometry();
    const int mask = m_pPanel->cpuMask();
    printLine(QString::fromLatin1("ready cpus %1 mask %2 count %3 window %4")
                  .arg(m_nCpuNumber)
                  .arg(hexMask(mask))
                  .arg(enabledCountOfMask(mask, m_nCpuNumber))
                  .arg(quint64(winId())));
}

void DemoWindow::onCpuAffinityChanged(int mask)
{
    applyMask(mask);
    printLine(QString::fromLatin1("mask %1 count %2")
                  .arg(hexMask(mask))
                  .arg(enabledCountOfMask(mask, m_nCpuNumber)));
    // The panel stores the new count right after this signal; write it out
    // once it is there, so that the choice survives a crash.
    QTimer::singleShot(0, this, SLOT(syncPreferences()));
}

void DemoWindow::onLoadChanged(int nThreads)
{
    m_pLoad->setCount(nThreads);
}

void DemoWindow::syncPreferences()
{
    ZuApplication *pApp = qobject_cast<ZuApplication *>(QCoreApplication::instance());
    if (pApp && pApp->pref())
        pApp->pref()->sync();
}

void DemoWindow::applyMask(int mask)
{
    m_pLoad->setProcessors(processorsOfMask(mask, m_nCpuNumber));
    m_pMaskLabel->setText(tr("Affinity mask %1, %2 of %3 processors enabled")
                              .arg(hexMask(mask))
                              .arg(enabledCountOfMask(mask, m_nCpuNumber))
                              .arg(m_nCpuNumber));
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
