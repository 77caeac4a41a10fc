// The panel's wrapped layout for many processors: rows, widths and height
// per processor count and width, the order by topology, the way back to
// the single row, and a picture of the panel for a person to look at.
// Run once per fake processor count.

#include "paneltestsupport.h"

#include "fakeplatform.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"

#include <QtCore/QDir>
#include <QtCore/QSet>
#include <QtTest/QtTest>

using namespace PanelTest;

namespace {

int cpuCount()
{
    return CZuCpuInfoEx::GetCpuNumber();
}

// A panel inside a shown host that leaves its size to the test: a window
// of its own could not be made narrower than its layout's minimum.
class Shown
{
public:
    Shown() : m_pPanel(new ZuCpuInfoWnd(&m_host))
    {
        timerOf(*m_pPanel)->stop();
        m_host.resize(2000, 2000);
        m_host.show();
    }
    ZuCpuInfoWnd &panel() { return *m_pPanel; }
    // nWidth pixels wide and as high as it asks to be, laid out.
    void place(int nWidth)
    {
        m_pPanel->setGeometry(0, 0, nWidth, m_pPanel->heightForWidth(nWidth));
        m_pPanel->layout()->activate();
    }

private:
    QWidget m_host;
    ZuCpuInfoWnd *m_pPanel;
};

// A shown panel of nWidth pixels with the minimum meter width, laid out.
void showWrapped(Shown &shown, int nMinWidth, int nWidth)
{
    shown.panel().setMinimumMeterWidth(nMinWidth);
    QVERIFY(QTest::qWaitForWindowExposed(shown.panel().window()));
    shown.place(nWidth);
}

} // namespace

class tst_WrappedLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { FakePlatform::reset(); }
    void geometry_data();
    void geometry();
    void singleRowWhileItFits();
    void topologyOrder();
    void screenshot();
};

void tst_WrappedLayout::geometry_data()
{
    QTest::addColumn<int>("nCpus");
    QTest::addColumn<int>("nMinWidth");
    QTest::addColumn<int>("nWidth");
    QTest::addColumn<int>("nColumns");   // meters in the fullest row
    QTest::addColumn<int>("nRows");
    QTest::addColumn<int>("nMeterWidth");
    QTest::addColumn<int>("nHeight");

    // One row while it fits, as wide as the single row makes it.
    QTest::newRow("4, fits") << 4 << 10 << 200 << 4 << 1 << 48 << 22;
    // Fewer meters than one per row are wide: 50 at most.
    QTest::newRow("4, one a row") << 4 << 30 << 60 << 1 << 4 << 50 << 88;
    // Narrower than one meter: meters as wide as the panel.
    QTest::newRow("4, narrower than one") << 4 << 30 << 20 << 1 << 4 << 18 << 88;
    QTest::newRow("64, fits at 4") << 64 << 4 << 500 << 64 << 1 << 5 << 22;
    QTest::newRow("64, two rows") << 64 << 10 << 500 << 41 << 2 << 10 << 44;
    QTest::newRow("256, three rows") << 256 << 8 << 1000 << 100 << 3 << 8 << 66;
    // A minimum above the widest meter acts as the widest.
    QTest::newRow("256, minimum 80") << 256 << 80 << 1000 << 19 << 14 << 50 << 308;
    QTest::newRow("1024, five rows") << 1024 << 6 << 1920 << 240 << 5 << 6 << 110;
    QTest::newRow("1024, 16 a row") << 1024 << 20 << 370 << 16 << 64 << 21 << 1408;
}

void tst_WrappedLayout::geometry()
{
    QFETCH(int, nCpus);
    QFETCH(int, nMinWidth);
    QFETCH(int, nWidth);
    QFETCH(int, nColumns);
    QFETCH(int, nRows);
    QFETCH(int, nMeterWidth);
    QFETCH(int, nHeight);
    if (nCpus != cpuCount())
        QSKIP("a row for another processor count");

    Shown shown;
    ZuCpuInfoWnd &panel = shown.panel();
    showWrapped(shown, nMinWidth, nWidth);
    QCOMPARE(panel.heightForWidth(nWidth), nHeight);
    QVERIFY(panel.minimumSizeHint().height() == nHeight);

    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), nCpus);
    QMap<int, int> mapPerRow;
    QSet<QPair<int, int> > setPlaces;
    for (ZuCpuInfoWidget *pMeter : lstMeters) {
        const QRect rc = pMeter->geometry();
        QCOMPARE(rc.width(), nMeterWidth);
        QCOMPARE(rc.height(), 20);
        // Inside the margin, on the grid of 2 pixels between meters.
        QVERIFY(rc.left() >= 1 && rc.right() <= qMax(nWidth - 2, nMeterWidth));
        QCOMPARE((rc.left() - 1) % (nMeterWidth + 2), 0);
        QCOMPARE((rc.top() - 1) % 22, 0);
        QVERIFY(rc.bottom() <= nHeight - 2);
        setPlaces.insert(qMakePair(rc.left(), rc.top()));
        ++mapPerRow[rc.top()];
    }
    QCOMPARE(setPlaces.size(), nCpus);
    QCOMPARE(mapPerRow.size(), nRows);
    int nFullest = 0;
    for (int n : mapPerRow)
        nFullest = qMax(nFullest, n);
    QCOMPARE(nFullest, nColumns);
    // Processor order: row by row, left to right.
    for (int i = 1; i < lstMeters.size(); ++i) {
        const QRect a = lstMeters.at(i - 1)->geometry();
        const QRect b = lstMeters.at(i)->geometry();
        QVERIFY(b.top() > a.top() || (b.top() == a.top() && b.left() > a.left()));
    }
}

// While the meters fit at the minimum, the wrapped layout is the single
// row, and back at 0 it is the single row's own layout again.
void tst_WrappedLayout::singleRowWhileItFits()
{
    const int nWidth = cpuCount() * 7 + 2;
    Shown shownPlain;
    ZuCpuInfoWnd &plain = shownPlain.panel();
    QVERIFY(QTest::qWaitForWindowExposed(plain.window()));
    shownPlain.place(nWidth);
    QCOMPARE(plain.width(), nWidth);

    Shown shownWrapped;
    ZuCpuInfoWnd &wrapped = shownWrapped.panel();
    showWrapped(shownWrapped, 4, nWidth);
    QCOMPARE(wrapped.heightForWidth(nWidth), 22);
    const QList<ZuCpuInfoWidget *> lstPlain = metersOf(plain);
    QList<ZuCpuInfoWidget *> lstWrapped = metersOf(wrapped);
    for (int i = 0; i < lstPlain.size(); ++i)
        QCOMPARE(lstWrapped.at(i)->geometry(), lstPlain.at(i)->geometry());

    wrapped.setMinimumMeterWidth(0);
    QCOMPARE(wrapped.minimumMeterWidth(), 0);
    shownWrapped.place(nWidth);
    QVERIFY(qobject_cast<QBoxLayout *>(wrapped.layout()));
    lstWrapped = metersOf(wrapped);
    for (int i = 0; i < lstPlain.size(); ++i)
        QCOMPARE(lstWrapped.at(i)->geometry(), lstPlain.at(i)->geometry());
    QCOMPARE(wrapped.grab().toImage(), plain.grab().toImage());
}

// The fake server: processor i and i + n/2 share a core, whose package and
// node are i % 2. Ordered, the core's processors sit side by side and the
// second package begins a row of its own.
void tst_WrappedLayout::topologyOrder()
{
    const int n = cpuCount();
    if (n < 8)
        QSKIP("needs a few cores per package");
    FakePlatform::setTopologyModel("server");
    Shown shown;
    ZuCpuInfoWnd &panel = shown.panel();
    panel.setTopologyOrder(true);
    QVERIFY(panel.isTopologyOrder());
    // Room for three quarters of the meters in a row.
    const int nColumns = 3 * n / 4;
    showWrapped(shown, 4, 2 + nColumns * 6);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), n);

    QList<int> lstExpected;
    for (int nPackage = 0; nPackage < 2; ++nPackage) {
        for (int i = nPackage; i < n / 2; i += 2)
            lstExpected << i << i + n / 2;
    }
    for (int k = 0; k < n; ++k) {
        // The meters' accessible names carry their processor index.
        QCOMPARE(lstMeters.at(k)->accessibleName(), QStringLiteral("CPU %1").arg(lstExpected.at(k)));
    }
    // Tab follows the order shown, and the processor order once back.
    lstMeters.first()->setFocus(Qt::TabFocusReason);
    for (int k = 1; k < n; ++k) {
        QVERIFY(lstMeters.at(k - 1)->hasFocus());
        QTest::keyClick(lstMeters.at(k - 1), Qt::Key_Tab);
        QVERIFY2(lstMeters.at(k)->hasFocus(), qPrintable(QString::number(k)));
    }
    // Package 1 begins the second row, left.
    ZuCpuInfoWidget *pFirstOfSecond = lstMeters.at(n / 2);
    QCOMPARE(pFirstOfSecond->geometry().topLeft(), QPoint(1, 23));
    QCOMPARE(panel.heightForWidth(panel.width()), 44);

    panel.setMinimumMeterWidth(0);
    const QList<ZuCpuInfoWidget *> lstRow = metersOf(panel);
    lstRow.first()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < n; ++i) {
        QTest::keyClick(lstRow.at(i - 1), Qt::Key_Tab);
        QVERIFY2(lstRow.at(i)->hasFocus(), qPrintable(QString::number(i)));
    }
}

void tst_WrappedLayout::screenshot()
{
    FakePlatform::setTopologyModel("hybrid");
    Shown shown;
    ZuCpuInfoWnd &panel = shown.panel();
    panel.setTopologyOrder(true);
    showWrapped(shown, 8, 800);
    for (int k = 0; k < 30; ++k) {
        for (int i = 0; i < cpuCount(); ++i)
            FakePlatform::addTimes(i, 100 - (i * 7 + k * 13) % 100, 0, (i * 7 + k * 13) % 100);
        panel.showCpuUsage();
    }
    const QString strPath = QDir::tempPath() + QStringLiteral("/wrapped-%1.png").arg(cpuCount());
    QVERIFY(panel.grab().save(strPath));
    qInfo("picture of the panel: %s", qPrintable(strPath));
}

QTEST_MAIN(tst_WrappedLayout)

#include "tst_wrappedlayout.moc"
