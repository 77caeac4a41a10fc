#include "paneltestsupport.h"
#include "preftestsupport.h"

#include "fakeplatform.h"
#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zupref.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QMetaMethod>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopedPointer>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QSpacerItem>

#include <clocale>
#include <cstdio>
#include <string>

using namespace PanelTest;

namespace {

const char s_szKey[] = "SettingCpuCoreCount";
// Stored before each operation, to tell whether the operation wrote.
const int s_nNoWrite = -99;
const unsigned long s_nErrorCode = 0x2a;

int cpuCount()
{
    return CZuCpuInfoEx::GetCpuNumber();
}

QString logPath()
{
    return QDir::tempPath() + QLatin1String("/libzucpuinfo.so.1.log");
}

QStringList logLines()
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lst = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    if (!lst.isEmpty() && lst.last().isEmpty())
        lst.removeLast();
    return lst;
}

// The mask of the processors in [nFirst, nEnd), every bit value OR-ed in.
int maskOfRange(int nFirst, int nEnd)
{
    unsigned int nMask = 0;
    for (int i = nFirst; i < nEnd; ++i)
        nMask |= 1u << (i % 32);
    return int(nMask);
}

int maskOfFirst(int nCount)
{
    return maskOfRange(0, nCount);
}

// nCount characters of cFill, with cOther at the given places.
QString pattern(int nCount, char cFill, const QList<int> &lstOther = QList<int>(), char cOther = '0')
{
    QString str(nCount, QLatin1Char(cFill));
    for (int i = 0; i < lstOther.size(); ++i)
        str[lstOther.at(i)] = QLatin1Char(cOther);
    return str;
}

// Restores the C library's numeric locale and Qt's default locale.
class LocaleGuard
{
public:
    LocaleGuard()
        : m_strNumeric(std::setlocale(LC_NUMERIC, 0))
    {
    }
    ~LocaleGuard()
    {
        std::setlocale(LC_NUMERIC, m_strNumeric.c_str());
        QLocale::setDefault(m_defaultLocale);
    }

private:
    std::string m_strNumeric;
    QLocale m_defaultLocale;
};

} // namespace

class tst_ZuCpuInfoWnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void metaObject_data();
    void metaObject();
    void hostConnectsByName();
    void construction();
    void meterIndices();
    void timedRefresh();
    void usageText_data();
    void usageText();
    void usageTextIgnoresLocale_data();
    void usageTextIgnoresLocale();
    void directRefreshes();
    void failedSample_data();
    void failedSample();
    void widthRule_data();
    void widthRule();
    void widthRuleOnScreen();
    void hostLayoutShrinksPanel_data();
    void hostLayoutShrinksPanel();
    void enableStates_data();
    void enableStates();
    void withdrawnButtonLeavesNoGlyph_data();
    void withdrawnButtonLeavesNoGlyph();
    void signalBeforePreferenceWrite_data();
    void signalBeforePreferenceWrite();
    void preferenceFile();
    void storeLookedUpAtEveryWrite();

private:
    void addRefreshTimes(int nIdleEven, int nKernelEven, int nUserEven,
                         int nIdleOdd, int nKernelOdd, int nUserOdd);
    void runOperations(ZuCpuInfoWnd &panel, const QString &strOperations, QList<int> &lstWrites);

    QScopedPointer<ZuPref> m_pPref;
};

void tst_ZuCpuInfoWnd::init()
{
    FakePlatform::reset();
    FakePlatform::setLastErrorCode(s_nErrorCode);
    QFile::remove(logPath());

    QVERIFY(application());
    useFreshPref(m_pPref, "panelprefs.ini");
}

void tst_ZuCpuInfoWnd::cleanup()
{
    dropPref(m_pPref);
}

void tst_ZuCpuInfoWnd::addRefreshTimes(int nIdleEven, int nKernelEven, int nUserEven,
                                       int nIdleOdd, int nKernelOdd, int nUserOdd)
{
    for (int i = 0; i < cpuCount(); ++i) {
        if (i % 2 == 0)
            FakePlatform::addTimes(i, nIdleEven, nKernelEven, nUserEven);
        else
            FakePlatform::addTimes(i, nIdleOdd, nKernelOdd, nUserOdd);
    }
}

void tst_ZuCpuInfoWnd::metaObject_data()
{
    QTest::addColumn<int>("nIndex");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("parameterNames");
    QTest::addColumn<int>("methodType");
    QTest::addColumn<int>("access");
    QTest::addColumn<QByteArray>("returnType");

    // A signal's access is whatever "signals:" means to the Qt at hand
    // (protected in Qt 4, public since Qt 5); -1 leaves it unchecked.
    QTest::newRow("totleCpuUsage") << 0 << QByteArray("totleCpuUsage(QString)")
        << QByteArray("strTotleCpuUsage") << int(QMetaMethod::Signal) << -1 << QByteArray("void");
    QTest::newRow("cpuAffinityChanged") << 1 << QByteArray("cpuAffinityChanged(int)")
        << QByteArray("mask") << int(QMetaMethod::Signal) << -1 << QByteArray("void");
    QTest::newRow("showCpuUsage") << 2 << QByteArray("showCpuUsage()")
        << QByteArray("") << int(QMetaMethod::Slot) << int(QMetaMethod::Public) << QByteArray("void");
    QTest::newRow("onCpuEnableStatusChanged") << 3 << QByteArray("onCpuEnableStatusChanged(int,int)")
        << QByteArray("nEnableState,nIndex") << int(QMetaMethod::Slot) << int(QMetaMethod::Public) << QByteArray("void");
    QTest::newRow("setCpuEnableNumber") << 4 << QByteArray("setCpuEnableNumber(int)")
        << QByteArray("cpuNumber") << int(QMetaMethod::Slot) << int(QMetaMethod::Public) << QByteArray("void");
    QTest::newRow("cpuMask") << 5 << QByteArray("cpuMask()")
        << QByteArray("") << int(QMetaMethod::Slot) << int(QMetaMethod::Public) << QByteArray("int");
    QTest::newRow("setCpuAffinity") << 6 << QByteArray("setCpuAffinity(int)")
        << QByteArray("mask") << int(QMetaMethod::Slot) << int(QMetaMethod::Public) << QByteArray("void");
}

void tst_ZuCpuInfoWnd::metaObject()
{
    QFETCH(int, nIndex);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, parameterNames);
    QFETCH(int, methodType);
    QFETCH(int, access);
    QFETCH(QByteArray, returnType);

    const QMetaObject &mo = ZuCpuInfoWnd::staticMetaObject;
    QCOMPARE(mo.className(), "ZuCpuInfoWnd");
    QCOMPARE(mo.superClass(), &QWidget::staticMetaObject);
    // The published signals and slots come first, in this order; methods,
    // properties and enumerations added since come after them. moc
    // lists every signal before every slot, so that a signal added to the
    // class would move the published slots, and fails here.
    QVERIFY(mo.methodCount() - mo.methodOffset() >= 7);

    const QMetaMethod method = mo.method(mo.methodOffset() + nIndex);
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(method.parameterNames().join(','), parameterNames);
    QCOMPARE(int(method.methodType()), methodType);
    if (access >= 0)
        QCOMPARE(int(method.access()), access);
    QCOMPARE(QByteArray(method.typeName()), returnType);
    QCOMPARE(mo.indexOfMethod(signature.constData()), mo.methodOffset() + nIndex);
}

// A host of the Qt 4 kind: connections by name, calls through the
// meta-object.
class HostObject : public QObject
{
    Q_OBJECT

public:
    HostObject() : m_nMask(-100) {}
    QString m_strUsage;
    int m_nMask;

Q_SIGNALS:
    void refresh();
    void toggle(int nEnableState, int nIndex);
    void enableNumber(int nNumber);
    void affinity(int nMask);

public Q_SLOTS:
    void onUsage(const QString &str) { m_strUsage = str; }
    void onMask(int nMask) { m_nMask = nMask; }
};

void tst_ZuCpuInfoWnd::hostConnectsByName()
{
    ZuCpuInfoWnd panel;
    HostObject host;
    QVERIFY(QObject::connect(&panel, SIGNAL(totleCpuUsage(QString)), &host, SLOT(onUsage(QString))));
    QVERIFY(QObject::connect(&panel, SIGNAL(cpuAffinityChanged(int)), &host, SLOT(onMask(int))));
    QVERIFY(QObject::connect(&host, SIGNAL(refresh()), &panel, SLOT(showCpuUsage())));
    QVERIFY(QObject::connect(&host, SIGNAL(toggle(int,int)), &panel, SLOT(onCpuEnableStatusChanged(int,int))));
    QVERIFY(QObject::connect(&host, SIGNAL(enableNumber(int)), &panel, SLOT(setCpuEnableNumber(int))));
    QVERIFY(QObject::connect(&host, SIGNAL(affinity(int)), &panel, SLOT(setCpuAffinity(int))));

    addRefreshTimes(0, 50, 50, 0, 50, 50);
    emit host.refresh();
    QCOMPARE(host.m_strUsage, QString::fromLatin1("CPU:100.00%"));

    emit host.toggle(0, 0);
    QCOMPARE(host.m_nMask, cpuCount() == 1 ? 0 : maskOfRange(1, cpuCount()));

    emit host.affinity(1);
    int nMask = -100;
    QVERIFY(QMetaObject::invokeMethod(&panel, "cpuMask", Qt::DirectConnection, Q_RETURN_ARG(int, nMask)));
    QCOMPARE(nMask, 1);
    QCOMPARE(panel.cpuMask(), 1);

    if (cpuCount() >= 2) {
        emit host.enableNumber(2);
        QCOMPARE(panel.cpuMask(), 3);
    }
}

void tst_ZuCpuInfoWnd::construction()
{
    const int n = cpuCount();
    ZuCpuInfoWnd panel;
    QVERIFY(panel.isWindow());
    QVERIFY(!panel.parentWidget());

    QHBoxLayout *pLayout = qobject_cast<QHBoxLayout *>(panel.layout());
    QVERIFY(pLayout);
    QCOMPARE(pLayout->direction(), QBoxLayout::LeftToRight);
    QCOMPARE(pLayout->contentsMargins(), QMargins(1, 1, 1, 1));
    QCOMPARE(pLayout->spacing(), 2);
    QCOMPARE(pLayout->count(), n + 1);
    for (int i = 0; i < n; ++i) {
        ZuCpuInfoWidget *pMeter = qobject_cast<ZuCpuInfoWidget *>(pLayout->itemAt(i)->widget());
        QVERIFY(pMeter);
        QCOMPARE(pMeter->parentWidget(), &panel);
        QCOMPARE(pLayout->stretch(i), 0);
        QCOMPARE(int(pLayout->itemAt(i)->alignment()), 0);
    }
    QSpacerItem *pStretch = pLayout->itemAt(n)->spacerItem();
    QVERIFY(pStretch);
    QCOMPARE(pLayout->stretch(n), 0);
    QCOMPARE(pStretch->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(pStretch->sizeHint().width(), 0);

    const QList<ZuCpuInfoWidget *> lstMeters
        = panel.findChildren<ZuCpuInfoWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(lstMeters.size(), n);

    QCOMPARE(panel.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QTimer *pTimer = timerOf(panel);
    QVERIFY(pTimer->isActive());
    QVERIFY(!pTimer->isSingleShot());
    QCOMPARE(pTimer->interval(), 1000);

    // No refresh has run: no meter has a sample to draw.
    resizePanel(panel, 1000);
    for (int i = 0; i < n; ++i)
        QVERIFY(!lookOf(metersOf(panel).at(i)).bPainted);

    // Every processor enabled; a lone processor offers no button.
    QCOMPARE(panel.cpuMask(), maskOfFirst(n));
    for (int i = 0; i < n; ++i)
        metersOf(panel).at(i)->addCpuInfo(0);
    QCOMPARE(lookString(panel, true), pattern(n, '1'));
    QCOMPARE(lookString(panel, false), pattern(n, n > 1 ? '1' : '0'));
}

void tst_ZuCpuInfoWnd::meterIndices()
{
    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    QSignalSpy affinitySpy(&panel, SIGNAL(cpuAffinityChanged(int)));
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    for (int i = 0; i < lstMeters.size(); ++i) {
        ZuCpuInfoWidget *pMeter = lstMeters.at(i);
        // Offered here whatever the panel decided, so that even a lone
        // meter tells its index.
        pMeter->setEnableShowBt(true);
        QSignalSpy spy(pMeter, SIGNAL(enableState(int,int)));
        clickButton(pMeter);
        pMeter->setEnableShowBt(true);
        clickButton(pMeter);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 0);
        QCOMPARE(spy.at(0).at(1).toInt(), i);
        QCOMPARE(spy.at(1).at(0).toInt(), 1);
        QCOMPARE(spy.at(1).at(1).toInt(), i);
        // Each meter is connected to the panel exactly once.
        QCOMPARE(affinitySpy.count(), 2 * (i + 1));
    }
}

void tst_ZuCpuInfoWnd::timedRefresh()
{
    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));
    const int nQueriesAfterConstruction = FakePlatform::queryCalls();
    for (int i = 0; i < cpuCount(); ++i)
        QVERIFY(!lookOf(metersOf(panel).at(i)).bPainted);

    // The first refresh comes with the first timeout, one per timeout after.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(FakePlatform::queryCalls(), nQueriesAfterConstruction + 1);
    for (int i = 0; i < cpuCount(); ++i)
        QVERIFY(lookOf(metersOf(panel).at(i)).bPainted);

    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QCOMPARE(FakePlatform::queryCalls(), nQueriesAfterConstruction + 2);
}

void tst_ZuCpuInfoWnd::usageText_data()
{
    QTest::addColumn<QList<int> >("lstEven");
    QTest::addColumn<QList<int> >("lstOdd");
    QTest::addColumn<QString>("strText");

    // Increases of idle, kernel (idle included) and user time.
    const QList<int> lstIdle = QList<int>() << 400 << 400 << 0;
    const QList<int> lstBusy = QList<int>() << 0 << 200 << 200;
    QTest::newRow("idle") << lstIdle << lstIdle << QString::fromLatin1("CPU: 0.00%");
    QTest::newRow("7.5") << (QList<int>() << 370 << 380 << 20) << (QList<int>() << 370 << 380 << 20)
                         << QString::fromLatin1("CPU: 7.50%");
    QTest::newRow("62.5") << (QList<int>() << 150 << 300 << 100) << (QList<int>() << 150 << 300 << 100)
                          << QString::fromLatin1("CPU:62.50%");
    QTest::newRow("busy") << lstBusy << lstBusy << QString::fromLatin1("CPU:100.00%");
    QTest::newRow("mean of busy and idle") << lstBusy << lstIdle
        << QString::fromLatin1(cpuCount() == 1 ? "CPU:100.00%" : "CPU:50.00%");
}

void tst_ZuCpuInfoWnd::usageText()
{
    QFETCH(QList<int>, lstEven);
    QFETCH(QList<int>, lstOdd);
    QFETCH(QString, strText);

    ZuCpuInfoWnd panel;
    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));
    addRefreshTimes(lstEven.at(0), lstEven.at(1), lstEven.at(2), lstOdd.at(0), lstOdd.at(1), lstOdd.at(2));
    panel.showCpuUsage();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), strText);
}

void tst_ZuCpuInfoWnd::usageTextIgnoresLocale_data()
{
    QTest::addColumn<bool>("bQtLocale");
    QTest::addColumn<bool>("bCLocale");
    QTest::newRow("Qt default locale German") << true << false;
    QTest::newRow("C numeric locale German") << false << true;
    QTest::newRow("both German") << true << true;
}

void tst_ZuCpuInfoWnd::usageTextIgnoresLocale()
{
    QFETCH(bool, bQtLocale);
    QFETCH(bool, bCLocale);

    LocaleGuard guard;
    if (bCLocale) {
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("the C library has no de_DE.UTF-8 locale here (see LOCPATH in the test's CMakeLists.txt)");
        char szText[16];
        std::snprintf(szText, sizeof(szText), "%.2f", 7.5);
        QCOMPARE(szText, "7,50");
    }
    if (bQtLocale) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(QLocale().toString(7.5, 'f', 2), QString::fromLatin1("7,50"));
    }

    ZuCpuInfoWnd panel;
    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));
    addRefreshTimes(370, 380, 20, 370, 380, 20);
    panel.showCpuUsage();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString::fromLatin1("CPU: 7.50%"));
}

void tst_ZuCpuInfoWnd::directRefreshes()
{
    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);

    // What the meters show at the moment the text goes out.
    QList<QList<int> > lstSeen;
    connect(&panel, &ZuCpuInfoWnd::totleCpuUsage, this, [&]() {
        QList<int> lst;
        for (int i = 0; i < lstMeters.size(); ++i)
            lst.append(fullColumnsAtRight(renderMeter(lstMeters.at(i))));
        lstSeen.append(lst);
    });
    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));

    for (int nRefresh = 1; nRefresh <= 2; ++nRefresh) {
        addRefreshTimes(0, 50, 50, 0, 50, 50);
        panel.showCpuUsage();
    }
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lstSeen.size(), 2);
    QList<int> lstOne;
    QList<int> lstTwo;
    for (int i = 0; i < lstMeters.size(); ++i) {
        lstOne.append(1);
        lstTwo.append(2);
    }
    QCOMPARE(lstSeen.at(0), lstOne);
    QCOMPARE(lstSeen.at(1), lstTwo);
}

void tst_ZuCpuInfoWnd::failedSample_data()
{
    QTest::addColumn<bool>("bMissing");
    QTest::addColumn<bool>("bBeforeConstruction");
    QTest::addColumn<QString>("strPainted");

    const int n = cpuCount();
    // A refused query yields a single 0, for processor 0; a missing one
    // yields nothing.
    const QString strRefused = QLatin1String("1") + pattern(n - 1, '-');
    QTest::newRow("refused from construction on") << false << true << strRefused;
    QTest::newRow("refused after construction") << false << false << strRefused;
    QTest::newRow("missing") << true << true << pattern(n, '-');
}

void tst_ZuCpuInfoWnd::failedSample()
{
    QFETCH(bool, bMissing);
    QFETCH(bool, bBeforeConstruction);
    QFETCH(QString, strPainted);

    if (bBeforeConstruction) {
        if (bMissing)
            FakePlatform::setQueryAvailable(false);
        else
            FakePlatform::setQueryStatus(int32_t(0xC0000001));
    }
    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    if (!bBeforeConstruction)
        FakePlatform::setQueryStatus(int32_t(0xC0000001));
    addRefreshTimes(0, 50, 50, 0, 50, 50);

    QSignalSpy spy(&panel, SIGNAL(totleCpuUsage(QString)));
    panel.showCpuUsage();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString::fromLatin1("CPU: 0.00%"));
    QCOMPARE(lookString(panel, true), strPainted);

    // The one value handed out is the 0 of the failed sample: no bar.
    const QImage image = renderMeter(metersOf(panel).at(0));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(!isBarColour(image.pixel(x, y)));
    }
}

namespace {

QStringList s_lstWarnings;
QtMessageHandler s_previousHandler = 0;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &strMessage)
{
    if (type == QtWarningMsg)
        s_lstWarnings.append(strMessage);
    if (s_previousHandler)
        s_previousHandler(type, context, strMessage);
}

} // namespace

void tst_ZuCpuInfoWnd::widthRule_data()
{
    QTest::addColumn<int>("nPanelWidth");
    QTest::addColumn<int>("nMeterWidth");

    // (w - 2 * (n - 1) - 2) / n, truncated toward zero, at most 50.
    switch (cpuCount()) {
    case 1:
        QTest::newRow("30") << 30 << 28;
        QTest::newRow("51") << 51 << 49;
        QTest::newRow("52, the cap") << 52 << 50;
        QTest::newRow("53, above the cap") << 53 << 50;
        QTest::newRow("2") << 2 << 0;
        QTest::newRow("1, negative") << 1 << 0;
        QTest::newRow("0, negative") << 0 << 0;
        break;
    case 2:
        QTest::newRow("50") << 50 << 23;
        QTest::newRow("103, truncated") << 103 << 49;
        QTest::newRow("104, the cap") << 104 << 50;
        QTest::newRow("1000") << 1000 << 50;
        QTest::newRow("3, truncated toward zero") << 3 << 0;
        QTest::newRow("0, negative") << 0 << 0;
        break;
    case 4:
        QTest::newRow("100") << 100 << 23;
        QTest::newRow("103, truncated") << 103 << 23;
        QTest::newRow("207, truncated") << 207 << 49;
        QTest::newRow("210, the cap") << 210 << 50;
        QTest::newRow("1000") << 1000 << 50;
        QTest::newRow("8") << 8 << 0;
        QTest::newRow("5, truncated toward zero") << 5 << 0;
        QTest::newRow("0, negative") << 0 << 0;
        break;
    case 40:
        QTest::newRow("1000") << 1000 << 23;
        QTest::newRow("2000") << 2000 << 48;
        QTest::newRow("2200, the cap") << 2200 << 50;
        QTest::newRow("120") << 120 << 1;
        QTest::newRow("119, truncated") << 119 << 0;
        QTest::newRow("0, negative") << 0 << 0;
        break;
    default:
        QSKIP("no widths worked out for this processor count");
    }
}

void tst_ZuCpuInfoWnd::widthRule()
{
    QFETCH(int, nPanelWidth);
    QFETCH(int, nMeterWidth);

    ZuCpuInfoWnd panel;
    s_lstWarnings.clear();
    s_previousHandler = qInstallMessageHandler(recordWarnings);
    resizePanel(panel, nPanelWidth);
    qInstallMessageHandler(s_previousHandler);

    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    for (int i = 0; i < lstMeters.size(); ++i) {
        QCOMPARE(lstMeters.at(i)->minimumWidth(), nMeterWidth);
        QCOMPARE(lstMeters.at(i)->maximumWidth(), nMeterWidth);
        QCOMPARE(lstMeters.at(i)->width(), nMeterWidth);
        QCOMPARE(lstMeters.at(i)->height(), 20);
    }
    QCOMPARE(s_lstWarnings, QStringList());
}

void tst_ZuCpuInfoWnd::widthRuleOnScreen()
{
    const int n = cpuCount();
    ZuCpuInfoWnd panel;
    panel.resize(100, 22);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    const int nNarrow = qMax(0, qMin(50, (100 - 2 * (n - 1) - 2) / n));
    for (int i = 0; i < n; ++i)
        QTRY_COMPARE(lstMeters.at(i)->width(), nNarrow);

    // The meters stand together at the left edge; the stretch takes the rest.
    panel.resize(1000, 22);
    const int nWide = qMin(50, (1000 - 2 * (n - 1) - 2) / n);
    for (int i = 0; i < n; ++i)
        QTRY_COMPARE(lstMeters.at(i)->geometry(), QRect(1 + i * (nWide + 2), 1, nWide, 20));
}

void tst_ZuCpuInfoWnd::hostLayoutShrinksPanel_data()
{
    QTest::addColumn<int>("nFirstWidth");
    QTest::addColumn<int>("nSecondWidth");
    QTest::newRow("wide, then 10") << 1000 << 10;
    QTest::newRow("wide, then 1") << 1000 << 1;
    QTest::newRow("100, then 60") << 100 << 60;
    QTest::newRow("10, then wide") << 10 << 1000;
}

// A host window that holds the panel in its layout takes any width, and
// the meters follow the width rule at each.
void tst_ZuCpuInfoWnd::hostLayoutShrinksPanel()
{
    QFETCH(int, nFirstWidth);
    QFETCH(int, nSecondWidth);
    const int n = cpuCount();

    QWidget host;
    QVBoxLayout *pLayout = new QVBoxLayout(&host);
    pLayout->setContentsMargins(0, 0, 0, 0);
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
    pLayout->addWidget(pPanel);
    QCOMPARE(pPanel->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    host.resize(nFirstWidth, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(*pPanel);

    const int anWidths[] = {nFirstWidth, nSecondWidth};
    for (int nWidth : anWidths) {
        host.resize(nWidth, 40);
        QCOMPARE(host.width(), nWidth);
        QTRY_COMPARE(pPanel->width(), nWidth);
        const int nMeter = qMax(0, qMin(50, (nWidth - 2 * (n - 1) - 2) / n));
        for (int i = 0; i < n; ++i)
            QTRY_COMPARE(lstMeters.at(i)->width(), nMeter);
        // No minimum width, but the height that the meters need.
        QCOMPARE(pPanel->minimumSizeHint(), QSize(0, 22));
    }
}

void tst_ZuCpuInfoWnd::enableStates_data()
{
    QTest::addColumn<QString>("strOperations");
    QTest::addColumn<QList<int> >("lstEmitted");
    QTest::addColumn<QList<int> >("lstWritten");
    QTest::addColumn<int>("nMask");
    QTest::addColumn<QString>("strLooks");
    QTest::addColumn<QString>("strButtons");
    QTest::addColumn<QStringList>("lstLogged");

    typedef QList<int> L;
    const QStringList lstNone;
    const QStringList lstBadNumber = QStringList() << QString::fromLatin1("cpuNumber");
    const QString strEmpty;

    // Operations: "click i" (the user clicks meter i's button), "host s i"
    // (onCpuEnableStatusChanged(s, i)), "number k" (setCpuEnableNumber),
    // "affinity m" (setCpuAffinity). Looks and buttons: one character per
    // meter, '1' for the enabled look or an offered button.
    switch (cpuCount()) {
    case 1:
        QTest::newRow("construction") << "" << L() << L() << 1 << "1" << "0" << lstNone;
        QTest::newRow("no button to click") << "click 0" << L() << L() << 1 << "1" << "0" << lstNone;
        QTest::newRow("host disables") << "host 0 0" << (L() << 0) << (L() << 0) << 0 << "1" << "0" << lstNone;
        QTest::newRow("host enables, count stays 0") << "host 1 0" << (L() << 1) << (L() << 0) << 1 << "1" << "0" << lstNone;
        QTest::newRow("host disables and enables") << "host 0 0; host 1 0" << (L() << 0 << 1) << (L() << 0 << 0)
            << 1 << "1" << "0" << lstNone;
        QTest::newRow("host index out of range") << "host 0 1; host 0 -1" << L() << L() << 1 << "1" << "0" << lstNone;
        QTest::newRow("number refused whatever the count")
            << "number 0; number 1; number -1; number 5; number -2" << L() << L() << 1 << "1" << "0"
            << (QStringList() << strEmpty << strEmpty << strEmpty << strEmpty << strEmpty);
        QTest::newRow("number changes nothing") << "host 0 0; number -1" << (L() << 0) << (L() << 0)
            << 0 << "1" << "0" << (QStringList() << strEmpty);
        QTest::newRow("affinity 0") << "affinity 0" << L() << L() << 0 << "0" << "0" << lstNone;
        QTest::newRow("affinity beyond the processor") << "affinity 2" << L() << L() << 0 << "0" << "0" << lstNone;
        QTest::newRow("affinity back on") << "affinity 0; affinity 1" << L() << L() << 1 << "1" << "0" << lstNone;
        break;
    case 2:
        QTest::newRow("construction") << "" << L() << L() << 3 << "11" << "11" << lstNone;
        QTest::newRow("user disables 0") << "click 0" << (L() << 2) << (L() << 1) << 2 << "01" << "10" << lstNone;
        QTest::newRow("last one cannot be clicked off") << "click 0; click 1" << (L() << 2) << (L() << 1)
            << 2 << "01" << "10" << lstNone;
        QTest::newRow("host state 2 with processor 1 disabled") << "click 1; host 2 0"
            << (L() << 1 << 1) << (L() << 1 << 0) << 1 << "10" << "11" << lstNone;
        QTest::newRow("number 0") << "number 0" << L() << L() << 1 << "10" << "01" << lstNone;
        QTest::newRow("number 2") << "number 0; number 2" << L() << L() << 3 << "11" << "11" << lstNone;
        QTest::newRow("number 3 refused") << "number 1; number 3" << L() << L() << 1 << "10" << "01" << lstBadNumber;
        QTest::newRow("affinity 2") << "affinity 2" << L() << L() << 2 << "01" << "10" << lstNone;
        QTest::newRow("affinity moves the withdrawn button") << "affinity 1; affinity 2"
            << L() << L() << 2 << "01" << "10" << lstNone;
        break;
    case 4:
        QTest::newRow("construction") << "" << L() << L() << 15 << "1111" << "1111" << lstNone;
        QTest::newRow("user disables 1, 2, 3") << "click 1; click 2; click 3"
            << (L() << 13 << 9 << 1) << (L() << 3 << 2 << 1) << 1 << "1000" << "0111" << lstNone;
        QTest::newRow("and enables 2 again") << "click 1; click 2; click 3; click 2"
            << (L() << 13 << 9 << 1 << 5) << (L() << 3 << 2 << 1 << 2) << 5 << "1010" << "1111" << lstNone;
        QTest::newRow("last one cannot be clicked off") << "click 1; click 2; click 3; click 0"
            << (L() << 13 << 9 << 1) << (L() << 3 << 2 << 1) << 1 << "1000" << "0111" << lstNone;
        QTest::newRow("user enables after number") << "number 2; click 2"
            << (L() << 7) << (L() << 3) << 7 << "1110" << "1111" << lstNone;
        QTest::newRow("number -1") << "click 1; click 2; number -1"
            << (L() << 13 << 9) << (L() << 3 << 2) << 15 << "1111" << "1111" << lstNone;
        QTest::newRow("number 4") << "number 2; number 4" << L() << L() << 15 << "1111" << "1111" << lstNone;
        QTest::newRow("number 2") << "number 2" << L() << L() << 3 << "1100" << "1111" << lstNone;
        QTest::newRow("number 1") << "number 1" << L() << L() << 1 << "1000" << "0111" << lstNone;
        QTest::newRow("number 0") << "number 0" << L() << L() << 1 << "1000" << "0111" << lstNone;
        QTest::newRow("number 5 refused") << "number 2; number 5" << L() << L() << 3 << "1100" << "1111" << lstBadNumber;
        QTest::newRow("number -2 refused") << "number 2; number -2" << L() << L() << 3 << "1100" << "1111" << lstBadNumber;
        // The refused call ends there: it does not bring the looks in line
        // with the states either.
        QTest::newRow("number 5 touches no meter") << "host 0 1; number 5"
            << (L() << 13) << (L() << 3) << 13 << "1111" << "1111" << lstBadNumber;
        QTest::newRow("affinity 4") << "affinity 4" << L() << L() << 4 << "0010" << "1101" << lstNone;
        QTest::newRow("affinity 0") << "affinity 0" << L() << L() << 0 << "0000" << "1111" << lstNone;
        // A button withdrawn from the processor left alone comes back once
        // another is enabled, whoever enabled it: the user can enable the
        // processor again.
        QTest::newRow("affinity gives back a withdrawn button") << "number 0; affinity 6"
            << L() << L() << 6 << "0110" << "1111" << lstNone;
        QTest::newRow("no stranded processor") << "affinity 1; affinity 6"
            << L() << L() << 6 << "0110" << "1111" << lstNone;
        QTest::newRow("user enables the processor left out") << "affinity 1; affinity 6; click 0"
            << (L() << 7) << (L() << 3) << 7 << "1110" << "1111" << lstNone;
        QTest::newRow("affinity of missing processors") << "affinity 0xFFFFFFF0"
            << L() << L() << 0 << "0000" << "1111" << lstNone;
        QTest::newRow("affinity all") << "affinity 0; affinity -1" << L() << L() << 15 << "1111" << "1111" << lstNone;
        QTest::newRow("host calls leave the looks") << "host 0 1; host 0 2; host 0 3"
            << (L() << 13 << 9 << 1) << (L() << 3 << 2 << 1) << 1 << "1111" << "0111" << lstNone;
        QTest::newRow("host index out of range") << "host 0 4; host 0 -1; host 1 100"
            << L() << L() << 15 << "1111" << "1111" << lstNone;
        // A state of 2 is enabled for the mask and the sum, not for the count.
        QTest::newRow("host state 2") << "click 2; click 3; host 2 1"
            << (L() << 11 << 3 << 3) << (L() << 3 << 2 << 1) << 3 << "1100" << "1111" << lstNone;
        QTest::newRow("host state 2 alone") << "number 1; host 2 0"
            << (L() << 1) << (L() << 0) << 1 << "1000" << "1111" << lstNone;
        QTest::newRow("host state -1") << "number 2; host -1 2"
            << (L() << 7) << (L() << 2) << 7 << "1100" << "1011" << lstNone;
        // Huge host states must not overflow the sum: in 32 bits this one
        // would wrap round to exactly 1 and take meter 0's button away.
        QTest::newRow("host states summing past 32 bits") << "host 0 3; host 3 2; host 2147483647 1; host 2147483647 0"
            << (L() << 7 << 7 << 7 << 7) << (L() << 3 << 2 << 1 << 0) << 7 << "1111" << "1111" << lstNone;
        break;
    case 40: {
        const QString strAll = pattern(40, '1');
        QTest::newRow("construction") << "" << L() << L() << -1 << strAll << strAll << lstNone;
        // Processor 32 shares bit 0 with processor 0.
        QTest::newRow("number 33") << "number 33" << L() << L() << -1
            << pattern(40, '1', L() << 33 << 34 << 35 << 36 << 37 << 38 << 39) << strAll << lstNone;
        QTest::newRow("number 2") << "number 2" << L() << L() << 3
            << pattern(40, '0', L() << 0 << 1, '1') << strAll << lstNone;
        QTest::newRow("number 40") << "number 2; number 40" << L() << L() << -1 << strAll << strAll << lstNone;
        QTest::newRow("number 41 refused") << "number 41" << L() << L() << -1 << strAll << strAll << lstBadNumber;
        QTest::newRow("affinity 1 enables 0 and 32") << "affinity 1" << L() << L() << 1
            << pattern(40, '0', L() << 0 << 32, '1') << strAll << lstNone;
        QTest::newRow("affinity 128 enables 7 and 39") << "affinity 128" << L() << L() << 128
            << pattern(40, '0', L() << 7 << 39, '1') << strAll << lstNone;
        QTest::newRow("affinity 256 enables 8 alone") << "affinity 256" << L() << L() << 256
            << pattern(40, '0', L() << 8, '1') << pattern(40, '1', L() << 8) << lstNone;
        QTest::newRow("user enables 32 beside 0") << "number 1; click 32" << (L() << 1) << (L() << 2) << 1
            << pattern(40, '0', L() << 0 << 32, '1') << strAll << lstNone;
        QTest::newRow("user disables 35, bit 3 stays") << "click 35" << (L() << -1) << (L() << 39) << -1
            << pattern(40, '1', L() << 35) << strAll << lstNone;
        break;
    }
    default:
        QSKIP("no cases worked out for this processor count");
    }
}

void tst_ZuCpuInfoWnd::runOperations(ZuCpuInfoWnd &panel, const QString &strOperations, QList<int> &lstWrites)
{
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    const QStringList lstOperations = strOperations.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < lstOperations.size(); ++i) {
        const QStringList lstWords = lstOperations.at(i).simplified().split(QLatin1Char(' '));
        QList<int> lstArgs;
        for (int j = 1; j < lstWords.size(); ++j) {
            bool bOk = false;
            lstArgs.append(int(lstWords.at(j).toLongLong(&bOk, 0)));
            QVERIFY2(bOk, qPrintable(lstOperations.at(i)));
        }
        const QString &strVerb = lstWords.at(0);

        QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), s_nNoWrite, false));
        if (strVerb == QLatin1String("click") && lstArgs.size() == 1)
            clickButton(lstMeters.at(lstArgs.at(0)));
        else if (strVerb == QLatin1String("host") && lstArgs.size() == 2)
            panel.onCpuEnableStatusChanged(lstArgs.at(0), lstArgs.at(1));
        else if (strVerb == QLatin1String("number") && lstArgs.size() == 1)
            panel.setCpuEnableNumber(lstArgs.at(0));
        else if (strVerb == QLatin1String("affinity") && lstArgs.size() == 1)
            panel.setCpuAffinity(lstArgs.at(0));
        else
            QFAIL(qPrintable(QLatin1String("bad operation: ") + lstOperations.at(i)));

        const int nValue = m_pPref->value(QLatin1String(s_szKey)).toInt();
        if (nValue != s_nNoWrite)
            lstWrites.append(nValue);
    }
}

void tst_ZuCpuInfoWnd::enableStates()
{
    QFETCH(QString, strOperations);
    QFETCH(QList<int>, lstEmitted);
    QFETCH(QList<int>, lstWritten);
    QFETCH(int, nMask);
    QFETCH(QString, strLooks);
    QFETCH(QString, strButtons);
    QFETCH(QStringList, lstLogged);

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    panel.resize(1000, 22);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    // A sample for every meter, so that each draws its look.
    for (int i = 0; i < lstMeters.size(); ++i)
        lstMeters.at(i)->addCpuInfo(0);

    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));
    QList<int> lstWrites;
    runOperations(panel, strOperations, lstWrites);
    if (QTest::currentTestFailed())
        return;

    QList<int> lstEmits;
    for (int i = 0; i < spy.count(); ++i)
        lstEmits.append(spy.at(i).at(0).toInt());
    QCOMPARE(lstEmits, lstEmitted);
    QCOMPARE(lstWrites, lstWritten);
    QCOMPARE(panel.cpuMask(), nMask);
    QCOMPARE(lookString(panel, true), strLooks);
    QCOMPARE(lookString(panel, false), strButtons);

    const QStringList lstLines = logLines();
    QCOMPARE(lstLines.size(), 2 * lstLogged.size());
    const QRegularExpression header(QString::fromLatin1(
        "^.*zucpuinfownd\\.cpp\\(\\d+\\): in ZuCpuInfoWnd::setCpuEnableNumber : "
        "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d 0000002a$"));
    for (int i = 0; i < lstLogged.size(); ++i) {
        QVERIFY2(header.match(lstLines.at(2 * i)).hasMatch(), qPrintable(lstLines.at(2 * i)));
        QCOMPARE(lstLines.at(2 * i + 1), lstLogged.at(i));
    }
}

void tst_ZuCpuInfoWnd::withdrawnButtonLeavesNoGlyph_data()
{
    QTest::addColumn<QString>("strBefore");
    QTest::addColumn<QString>("strOperation");
    QTest::addColumn<int>("nTarget");

    // In the operations, %1 stands for the meter under the pointer and %2
    // for its bit of the mask; a target of -1 is meter 5, or the last
    // meter of a smaller panel, or past 32 processors the first meter from
    // 5 on that has a bit of its own.
    QTest::newRow("host mask of the hovered processor alone") << QString() << "affinity %2" << -1;
    QTest::newRow("host count of 1, pointer on meter 0") << QString() << "number 1" << 0;
    QTest::newRow("click makes the hovered processor the only enabled one")
        << "affinity 0" << "click %1" << -1;
}

void tst_ZuCpuInfoWnd::withdrawnButtonLeavesNoGlyph()
{
    // The meter under the pointer becomes the only enabled processor and
    // withdraws its button: its square on screen must lose the glyph, not
    // keep it until the pointer moves.
    QFETCH(QString, strBefore);
    QFETCH(QString, strOperation);
    QFETCH(int, nTarget);
    const int n = cpuCount();
    if (n == 1)
        QSKIP("a lone processor offers no button");
    if (nTarget < 0)
        nTarget = qMax(qMin(5, n - 1), n - 32);

    ZuCpuInfoWnd panel;
    timerOf(panel)->stop();
    panel.resize(1000, 22);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    ZuCpuInfoWidget *pMeter = metersOf(panel).at(nTarget);
    QTRY_VERIFY(pMeter->width() >= 20);
    for (ZuCpuInfoWidget *pEach : metersOf(panel))
        pEach->addCpuInfo(0.5f);

    QList<int> lstWrites;
    runOperations(panel, strBefore, lstWrites);
    const QRect rcSquare(pMeter->x() + pMeter->width() - 20, pMeter->y(), 20, 20);
    const auto glyphPixels = [&](const QImage &image, const QRect &rc) {
        int nCount = 0;
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            for (int x = rc.left(); x <= rc.right(); ++x) {
                const QRgb rgb = image.pixel(x, y) | 0xff000000u;
                nCount += rgb == qRgb(255, 0, 0) || rgb == qRgb(0, 255, 0) ? 1 : 0;
            }
        }
        return nCount;
    };
    const auto onScreen = [&]() { return panel.screen()->grabWindow(panel.winId()).toImage(); };

    moveMouse(pMeter, buttonCentre(pMeter));
    QTRY_VERIFY(glyphPixels(onScreen(), rcSquare) > 0);

    const int nMask = int(1u << (nTarget % 32));
    strOperation.replace(QLatin1String("%1"), QString::number(nTarget));
    strOperation.replace(QLatin1String("%2"), QString::number(nMask));
    runOperations(panel, strOperation, lstWrites);
    QCOMPARE(panel.cpuMask(), nMask);
    QTRY_COMPARE(glyphPixels(onScreen(), rcSquare), 0);
    // Nor does a later paint bring it back.
    QCOMPARE(glyphPixels(renderMeter(pMeter), QRect(pMeter->width() - 20, 0, 20, 20)), 0);
    QVERIFY(!lookOf(pMeter).bOffered);
}

void tst_ZuCpuInfoWnd::signalBeforePreferenceWrite_data()
{
    QTest::addColumn<bool>("bClick");
    QTest::newRow("host call") << false;
    QTest::newRow("user click") << true;
}

void tst_ZuCpuInfoWnd::signalBeforePreferenceWrite()
{
    QFETCH(bool, bClick);
    const int n = cpuCount();
    if (bClick && n == 1)
        QSKIP("a lone processor offers no button");

    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), 7, false));

    QList<int> lstSeen;
    connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, this, [&]() {
        lstSeen.append(m_pPref->value(QLatin1String(s_szKey)).toInt());
    });
    if (bClick)
        clickButton(metersOf(panel).at(0));
    else
        panel.onCpuEnableStatusChanged(0, 0);

    QCOMPARE(lstSeen, QList<int>() << 7);
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), n == 1 ? 0 : n - 1);
}

void tst_ZuCpuInfoWnd::preferenceFile()
{
    const int n = cpuCount();
    const QString strPath = QDir::tempPath() + QLatin1String("/panelprefs.ini");
    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    ZuCpuInfoWidget *pLast = metersOf(panel).last();

    if (n > 1)
        clickButton(pLast);
    else
        panel.onCpuEnableStatusChanged(0, 0);
    const int nFirst = n > 1 ? n - 1 : 0;
    const QVariant value = m_pPref->value(QLatin1String(s_szKey));
    QCOMPARE(value.userType(), int(QMetaType::Int));
    QCOMPARE(value.toInt(), nFirst);

    // The host's store writes every value through at once, though the
    // panel does not ask it to flush the file.
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QByteArray("SettingCpuCoreCount=") + QByteArray::number(nFirst)));
    file.close();

    if (n > 1) {
        clickButton(pLast);
        m_pPref->sync();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(QByteArray("SettingCpuCoreCount=") + QByteArray::number(n)));
    }
}

void tst_ZuCpuInfoWnd::storeLookedUpAtEveryWrite()
{
    const int n = cpuCount();
    ZuPref other(QDir::tempPath() + QLatin1String("/otherprefs.ini"));
    QVERIFY(other.setValue(QLatin1String(s_szKey), s_nNoWrite, false));
    QVERIFY(m_pPref->setValue(QLatin1String(s_szKey), s_nNoWrite, false));

    ZuCpuInfoWnd panel;
    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));

    // Without a store the toggle goes through; only the write is skipped.
    application()->setPref(0);
    panel.onCpuEnableStatusChanged(0, 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(panel.cpuMask(), n == 1 ? 0 : spy.at(0).at(0).toInt());
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), s_nNoWrite);
    QCOMPARE(other.value(QLatin1String(s_szKey)).toInt(), s_nNoWrite);

    application()->setPref(&other);
    panel.onCpuEnableStatusChanged(1, 0);
    QCOMPARE(other.value(QLatin1String(s_szKey)).toInt(), n == 1 ? 0 : n);
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), s_nNoWrite);

    application()->setPref(m_pPref.data());
    panel.onCpuEnableStatusChanged(0, 0);
    QCOMPARE(m_pPref->value(QLatin1String(s_szKey)).toInt(), n == 1 ? 0 : n - 1);
    QCOMPARE(other.value(QLatin1String(s_szKey)).toInt(), n == 1 ? 0 : n);
    QCOMPARE(spy.count(), 3);
}

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_ZuCpuInfoWnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zucpuinfownd.moc"
