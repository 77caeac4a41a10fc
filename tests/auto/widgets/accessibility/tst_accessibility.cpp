#include "fakeplatform.h"
#include "zucpuinfotranslation.h"
#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"

#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleFactory>

#include <functional>
#include <limits>

namespace {

QString accessibleText(QWidget *pWidget, QAccessible::Text text)
{
    QAccessibleInterface *pInterface = QAccessible::queryAccessibleInterface(pWidget);
    return pInterface ? pInterface->text(text) : QStringLiteral("<no accessible interface>");
}

void pressInSquare(ZuCpuInfoWidget *pMeter)
{
    const QPoint pos(pMeter->width() - 10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(pMeter->mapToGlobal(pos)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pMeter, &press);
}

// The meter with what its children draw, on a canvas that shows which
// pixels were left alone.
QImage renderWithChildren(QWidget *pMeter)
{
    QImage image(pMeter->size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(qRgb(255, 0, 255));
    pMeter->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Counts the key presses that reach it, and the paints of one child.
class HostWindow : public QWidget
{
public:
    int nKeyPresses = 0;
    QList<QRegion> paints;
    QWidget *pWatched = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++nKeyPresses; }
    bool eventFilter(QObject *pObject, QEvent *e) override
    {
        if (pObject == pWatched && e->type() == QEvent::Paint)
            paints.append(static_cast<QPaintEvent *>(e)->region());
        return false;
    }
};

QList<ZuCpuInfoWidget *> metersOf(const ZuCpuInfoWnd &panel)
{
    QList<ZuCpuInfoWidget *> lstMeters;
    QLayout *pLayout = panel.layout();
    for (int i = 0; pLayout && i < pLayout->count(); ++i) {
        if (ZuCpuInfoWidget *pMeter = qobject_cast<ZuCpuInfoWidget *>(pLayout->itemAt(i)->widget()))
            lstMeters.append(pMeter);
    }
    return lstMeters;
}

// A meter of processor 5, 40 pixels wide, in window, with the given look,
// button and samples.
ZuCpuInfoWidget *meterOfProcessorFive(QWidget &window, bool bEnabled, bool bOffered, const QList<float> &lstSamples)
{
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pMeter->setGeometry(0, 0, 40, 20);
    pMeter->setQueueIndex(5);
    pMeter->setEnabled(bEnabled);
    pMeter->setEnableShowBt(bOffered);
    for (float fSample : lstSamples)
        pMeter->addCpuInfo(fSample);
    return pMeter;
}

QAccessibleInterface *accessibleOf(QObject *pObject)
{
    return QAccessible::queryAccessibleInterface(pObject);
}

QStringList actionNamesOf(QObject *pObject)
{
    QAccessibleInterface *pInterface = accessibleOf(pObject);
    QAccessibleActionInterface *pActions = pInterface ? pInterface->actionInterface() : 0;
    return pActions ? pActions->actionNames() : QStringList(QStringLiteral("<no action interface>"));
}

void doAccessibleAction(QObject *pObject, const QString &strAction)
{
    QAccessibleInterface *pInterface = accessibleOf(pObject);
    QVERIFY(pInterface && pInterface->actionInterface());
    pInterface->actionInterface()->doAction(strAction);
}

// Every accessibility event of the application, as QAccessible hands it
// to the platform, while the log exists.
class EventLog
{
public:
    struct Entry
    {
        QAccessible::Event type;
        QObject *pObject;
        QVariant value;
    };

    EventLog() { s_pLog = this; m_previous = QAccessible::installUpdateHandler(&EventLog::record); }
    ~EventLog() { QAccessible::installUpdateHandler(m_previous); s_pLog = 0; }

    int count(QAccessible::Event type, QObject *pObject) const
    {
        int n = 0;
        for (const Entry &entry : m_entries)
            n += entry.type == type && entry.pObject == pObject;
        return n;
    }

    // The values of the value-change events of pObject, in order.
    QList<int> values(QObject *pObject) const
    {
        QList<int> lstValues;
        for (const Entry &entry : m_entries) {
            if (entry.type == QAccessible::ValueChanged && entry.pObject == pObject)
                lstValues << entry.value.toInt();
        }
        return lstValues;
    }

    void clear() { m_entries.clear(); }

private:
    static void record(QAccessibleEvent *e)
    {
        Entry entry = { e->type(), e->object(), QVariant() };
        if (e->type() == QAccessible::ValueChanged)
            entry.value = static_cast<QAccessibleValueChangeEvent *>(e)->value();
        s_pLog->m_entries.append(entry);
    }

    static EventLog *s_pLog;
    QAccessible::UpdateHandler m_previous;
    QList<Entry> m_entries;
};

EventLog *EventLog::s_pLog = 0;

// Qt hands accessibility events on only while an assistive technology
// listens, which here means Qt's AT-SPI bridge on a live accessibility bus
// (tests/system/atspi/a11y-session.sh; ctest runs the tests that need it as
// tst_accessibility_bus). Skips the calling test elsewhere.
#define REQUIRE_ACTIVE_ACCESSIBILITY()                                                             \
    do {                                                                                           \
        if (!qEnvironmentVariableIsSet("ZU_A11Y_SESSION"))                                         \
            QSKIP("needs Qt's accessibility bridge on an accessibility bus (tst_accessibility_bus)"); \
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 30000);                                  \
    } while (false)

// Tab or Backtab as the keyboard delivers it: to the focus widget.
void pressTab(bool bForward)
{
    QWidget *pFocus = QApplication::focusWidget();
    QVERIFY(pFocus);
    QTest::keyClick(pFocus, bForward ? Qt::Key_Tab : Qt::Key_Backtab);
}

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void accessibleName();
    void accessibleDescription_data();
    void accessibleDescription();
    void descriptionFollowsTheLook();

    void focusPolicy();
    void spaceBar_data();
    void spaceBar();
    void spaceBarRepaintsWholeMeter();
    void focusFrame();

    void panelTabOrder();
    void panelSpaceBarKeepsTheLastProcessor();

    void meterInterface_data();
    void meterInterface();
    void unavailableMeterInterface_data();
    void unavailableMeterInterface();
    void actionActsAsClick_data();
    void actionActsAsClick();
    void notifications_data();
    void notifications();
    void panelGroup();
    void panelRefreshNotifications();
    void panelActionsKeepTheLastProcessor();
    void panelNameTranslated_data();
    void panelNameTranslated();
    void panelNameNotifications();
};

void tst_Accessibility::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void tst_Accessibility::cleanup()
{
    QVERIFY(zuCpuInfoLoadTranslation(QLocale::c()));
}

void tst_Accessibility::accessibleName()
{
    ZuCpuInfoWidget meter;
    QCOMPARE(accessibleText(&meter, QAccessible::Name), QStringLiteral("CPU 0"));
    meter.setQueueIndex(3);
    QCOMPARE(accessibleText(&meter, QAccessible::Name), QStringLiteral("CPU 3"));
    meter.setQueueIndex(39);
    QCOMPARE(accessibleText(&meter, QAccessible::Name), QStringLiteral("CPU 39"));
}

void tst_Accessibility::accessibleDescription_data()
{
    QTest::addColumn<QList<float> >("samples");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("description");

    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    QTest::newRow("no sample") << QList<float>() << true << "Enabled";
    QTest::newRow("no sample, disabled") << QList<float>() << false << "Disabled";
    QTest::newRow("42%") << (QList<float>() << 0.42f) << true << "Load 42%, enabled";
    QTest::newRow("42%, disabled") << (QList<float>() << 0.42f) << false << "Load 42%, disabled";
    QTest::newRow("the newest sample counts") << (QList<float>() << 0.9f << 0.07f) << true << "Load 7%, enabled";
    QTest::newRow("rounded") << (QList<float>() << 0.994f) << true << "Load 99%, enabled";
    QTest::newRow("idle") << (QList<float>() << 0.0f) << true << "Load 0%, enabled";
    QTest::newRow("busy") << (QList<float>() << 1.0f) << true << "Load 100%, enabled";
    // Bounded as the bar is, which never leaves the meter.
    QTest::newRow("above 1") << (QList<float>() << 1.7f) << true << "Load 100%, enabled";
    QTest::newRow("below 0") << (QList<float>() << -0.3f) << true << "Load 0%, enabled";
    QTest::newRow("infinite") << (QList<float>() << fInf) << true << "Load 100%, enabled";
    QTest::newRow("minus infinite") << (QList<float>() << -fInf) << true << "Load 0%, enabled";
    // Draws no bar, so there is no figure to tell.
    QTest::newRow("not a number") << (QList<float>() << 0.5f << fNaN) << true << "Enabled";
}

void tst_Accessibility::accessibleDescription()
{
    QFETCH(QList<float>, samples);
    QFETCH(bool, enabled);
    QFETCH(QString, description);

    ZuCpuInfoWidget meter;
    meter.resize(40, 20);
    meter.setEnabled(enabled);
    for (int i = 0; i < samples.size(); ++i)
        meter.addCpuInfo(samples.at(i));
    QCOMPARE(accessibleText(&meter, QAccessible::Description), description);
}

void tst_Accessibility::descriptionFollowsTheLook()
{
    QWidget parent;
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&parent);
    pMeter->resize(40, 20);
    pMeter->addCpuInfo(0.42f);
    QCOMPARE(accessibleText(pMeter, QAccessible::Description), QStringLiteral("Load 42%, enabled"));

    pMeter->setEnabled(false);
    QCOMPARE(accessibleText(pMeter, QAccessible::Description), QStringLiteral("Load 42%, disabled"));
    pressInSquare(pMeter);
    QCOMPARE(accessibleText(pMeter, QAccessible::Description), QStringLiteral("Load 42%, enabled"));
    QTest::keyClick(pMeter, Qt::Key_Space);
    QCOMPARE(accessibleText(pMeter, QAccessible::Description), QStringLiteral("Load 42%, disabled"));
    pMeter->addCpuInfo(0.5f);
    QCOMPARE(accessibleText(pMeter, QAccessible::Description), QStringLiteral("Load 50%, disabled"));
}

// Reached by Tab; a click in the square toggles but takes no focus.
void tst_Accessibility::focusPolicy()
{
    QWidget window;
    QLineEdit *pEdit = new QLineEdit(&window);
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pEdit->setGeometry(0, 0, 60, 20);
    pMeter->setGeometry(0, 30, 50, 20);
    pMeter->addCpuInfo(0.5f);
    QCOMPARE(pMeter->focusPolicy(), Qt::TabFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pEdit->setFocus();
    QTRY_VERIFY(pEdit->hasFocus());

    QSignalSpy spy(pMeter, SIGNAL(enableState(int,int)));
    QTest::mouseClick(pMeter, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QCOMPARE(spy.count(), 1);
    QVERIFY(pEdit->hasFocus());
}

void tst_Accessibility::spaceBar_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("toggles");
    QTest::addColumn<bool>("passedOn");

    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << true << true << false;
    QTest::newRow("space, keypad") << int(Qt::Key_Space) << int(Qt::KeypadModifier) << false << true << true << false;
    QTest::newRow("space, button not offered") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << false << false << true;
    // A key held down must not flicker the processor on and off.
    QTest::newRow("space, auto-repeat") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << true << false << false;
    QTest::newRow("ctrl+space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << false << true << false << true;
    QTest::newRow("shift+space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false << true << false << true;
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true << false << true;
    QTest::newRow("x") << int(Qt::Key_X) << int(Qt::NoModifier) << false << true << false << true;
}

void tst_Accessibility::spaceBar()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(bool, offered);
    QFETCH(bool, toggles);
    QFETCH(bool, passedOn);

    HostWindow window;
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pMeter->setGeometry(0, 0, 50, 20);
    pMeter->setQueueIndex(2);
    pMeter->setEnableShowBt(offered);
    QSignalSpy spy(pMeter, SIGNAL(enableState(int,int)));

    const QString strText = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), strText, autoRepeat);
    QApplication::sendEvent(pMeter, &press);
    QCOMPARE(window.nKeyPresses, passedOn ? 1 : 0);
    QCOMPARE(spy.count(), toggles ? 1 : 0);
    if (!toggles)
        return;
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(spy.at(0).at(1).toInt(), 2);

    // Pressed again, the meter is enabled again.
    QTest::keyClick(pMeter, Qt::Key_Space);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 1);
    QCOMPARE(spy.at(1).at(1).toInt(), 2);
}

// As after a press in the square, the whole meter is repainted for its
// new colours.
void tst_Accessibility::spaceBarRepaintsWholeMeter()
{
    HostWindow window;
    window.resize(90, 40);
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pMeter->setGeometry(0, 0, 50, 20);
    pMeter->addCpuInfo(0.5f);
    window.pWatched = pMeter;
    pMeter->installEventFilter(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.paints.isEmpty());
    // Whatever is still pending merges with the repaint asked for below.
    window.paints.clear();

    QTest::keyClick(pMeter, Qt::Key_Space);
    QTRY_VERIFY(!window.paints.isEmpty());
    QCOMPARE(window.paints.first(), QRegion(pMeter->rect()));
}

// A frame marks the meter that the keyboard brought the focus to, or that
// was sent a key; focus from anywhere else changes no pixel, and the frame
// lets the pointer through to the meter.
void tst_Accessibility::focusFrame()
{
    QWidget window;
    window.resize(120, 40);
    QLineEdit *pEdit = new QLineEdit(&window);
    pEdit->setGeometry(0, 20, 60, 20);
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pMeter->setGeometry(0, 0, 50, 20);
    for (int i = 0; i < 60; ++i)
        pMeter->addCpuInfo(i % 3 == 0 ? 1.0f : 0.3f);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pEdit->setFocus();
    QTRY_VERIFY(pEdit->hasFocus());
    const QImage unfocused = renderWithChildren(pMeter);

    pMeter->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(pMeter->hasFocus());
    QCOMPARE(renderWithChildren(pMeter), unfocused);
    // A key on the focused meter shows where the focus is.
    QTest::keyClick(pMeter, Qt::Key_Right);
    QCOMPARE(renderWithChildren(pMeter).pixel(0, 0) | 0xff000000u,
             pMeter->palette().color(QPalette::Highlight).rgb() | 0xff000000u);

    pEdit->setFocus();
    QTRY_VERIFY(pEdit->hasFocus());
    pressTab(false);
    QTRY_VERIFY(pMeter->hasFocus());
    const QImage framed = renderWithChildren(pMeter);
    const QRgb highlight = pMeter->palette().color(QPalette::Highlight).rgb();
    const int w = pMeter->width();
    const QPoint aEdge[] = { QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, 19), QPoint(w - 1, 19), QPoint(w / 2, 0) };
    for (const QPoint &pt : aEdge)
        QCOMPARE(framed.pixel(pt) | 0xff000000u, highlight | 0xff000000u);
    for (int y = 1; y < 19; ++y) {
        for (int x = 1; x < w - 1; ++x)
            QCOMPARE(framed.pixel(x, y), unfocused.pixel(x, y));
    }
    QCOMPARE(pMeter->childAt(QPoint(w - 10, 10)), static_cast<QWidget *>(0));
    QCOMPARE(pMeter->childAt(QPoint(0, 0)), static_cast<QWidget *>(0));
    // Part of the meter's look, not an object of its own for screen readers.
    QCOMPARE(accessibleOf(pMeter)->childCount(), 0);
    QCOMPARE(accessibleOf(pMeter)->childAt(pMeter->mapToGlobal(QPoint(0, 0)).x(),
                                           pMeter->mapToGlobal(QPoint(0, 0)).y()),
             static_cast<QAccessibleInterface *>(0));

    // The frame follows the meter's width, which the panel changes on resizes.
    pMeter->setFixedWidth(30);
    const QImage narrowed = renderWithChildren(pMeter);
    QCOMPARE(narrowed.pixel(29, 10) | 0xff000000u, highlight | 0xff000000u);

    pressTab(true);
    QTRY_VERIFY(pEdit->hasFocus());
    pMeter->setFixedWidth(50);
    QCOMPARE(renderWithChildren(pMeter), unfocused);
}

void tst_Accessibility::panelTabOrder()
{
    QWidget window;
    QVBoxLayout *pLayout = new QVBoxLayout(&window);
    QLineEdit *pBefore = new QLineEdit;
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
    QLineEdit *pAfter = new QLineEdit;
    pLayout->addWidget(pBefore);
    pLayout->addWidget(pPanel);
    pLayout->addWidget(pAfter);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(*pPanel);
    QCOMPARE(lstMeters.size(), 4);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pBefore->setFocus();
    QTRY_VERIFY(pBefore->hasFocus());

    QList<QWidget *> lstChain;
    lstChain << pBefore;
    for (int i = 0; i < lstMeters.size(); ++i)
        lstChain << lstMeters.at(i);
    lstChain << pAfter;
    for (int i = 1; i < lstChain.size(); ++i) {
        pressTab(true);
        QTRY_COMPARE(QApplication::focusWidget(), lstChain.at(i));
    }
    for (int i = lstChain.size() - 2; i >= 0; --i) {
        pressTab(false);
        QTRY_COMPARE(QApplication::focusWidget(), lstChain.at(i));
    }
}

// Four processors; the keyboard disables 1, 2 and 3 in turn. Meter 0, the
// last enabled one, then offers no button, and the space bar does nothing
// there; enabling processor 2 again gives every meter its button back.
void tst_Accessibility::panelSpaceBarKeepsTheLastProcessor()
{
    ZuCpuInfoWnd panel;
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), 4);
    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));

    QTest::keyClick(lstMeters.at(1), Qt::Key_Space);
    QTest::keyClick(lstMeters.at(2), Qt::Key_Space);
    QTest::keyClick(lstMeters.at(3), Qt::Key_Space);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toInt(), 13);
    QCOMPARE(spy.at(1).at(0).toInt(), 9);
    QCOMPARE(spy.at(2).at(0).toInt(), 1);

    QTest::keyClick(lstMeters.at(0), Qt::Key_Space);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(panel.cpuMask(), 1);
    QCOMPARE(accessibleText(lstMeters.at(0), QAccessible::Description), QStringLiteral("Enabled"));
    QCOMPARE(accessibleText(lstMeters.at(3), QAccessible::Description), QStringLiteral("Disabled"));

    QTest::keyClick(lstMeters.at(2), Qt::Key_Space);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.at(3).at(0).toInt(), 5);
    QTest::keyClick(lstMeters.at(0), Qt::Key_Space);
    QCOMPARE(spy.count(), 5);
    QCOMPARE(spy.at(4).at(0).toInt(), 4);

    for (int i = 0; i < lstMeters.size(); ++i)
        QCOMPARE(accessibleText(lstMeters.at(i), QAccessible::Name), QStringLiteral("CPU %1").arg(i));
}

// What an assistive technology reads of a meter and can do with it, in
// each of its states: a progress bar from 0 to 100 showing the newest load,
// and the toggle as an action named like the tooltip while the button is
// offered. The toggle's action does what a click in the square does; any
// other name, or the toggle of the other state, does nothing.
void tst_Accessibility::meterInterface_data()
{
    QTest::addColumn<QList<float> >("samples");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("actions");

    const QStringList lstDisable = QStringList() << "Disable CPU" << "SetFocus";
    const QStringList lstEnable = QStringList() << "Enable CPU" << "SetFocus";
    const QStringList lstWithdrawn = QStringList() << "SetFocus";
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const QList<float> lst42 = QList<float>() << 0.9f << 0.42f;

    QTest::newRow("enabled") << lst42 << true << true << 42 << lstDisable;
    QTest::newRow("disabled") << lst42 << false << true << 42 << lstEnable;
    QTest::newRow("enabled, button withdrawn") << lst42 << true << false << 42 << lstWithdrawn;
    QTest::newRow("disabled, button withdrawn") << lst42 << false << false << 42 << lstWithdrawn;
    QTest::newRow("no sample") << QList<float>() << true << true << 0 << lstDisable;
    QTest::newRow("not a number") << (QList<float>() << 0.5f << fNaN) << true << true << 0 << lstDisable;
    QTest::newRow("idle") << (QList<float>() << 0.0f) << false << true << 0 << lstEnable;
    QTest::newRow("busy") << (QList<float>() << 1.0f) << true << true << 100 << lstDisable;
    QTest::newRow("above 1") << (QList<float>() << 1.7f) << true << true << 100 << lstDisable;
    QTest::newRow("below 0") << (QList<float>() << -0.3f) << true << true << 0 << lstDisable;
    QTest::newRow("rounded") << (QList<float>() << 0.994f) << true << true << 99 << lstDisable;
}

void tst_Accessibility::unavailableMeterInterface_data()
{
    QTest::addColumn<int>("availability");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("description");

    QTest::newRow("offline") << int(ZuProcessorAvailability::Offline) << true << true << "CPU 5 is offline";
    QTest::newRow("offline, disabled") << int(ZuProcessorAvailability::Offline) << false << true << "CPU 5 is offline";
    QTest::newRow("not allowed") << int(ZuProcessorAvailability::NotAllowed) << true << true
                                 << "CPU 5 is not available to this application";
    QTest::newRow("not allowed, button withdrawn") << int(ZuProcessorAvailability::NotAllowed) << true << false
                                                   << "CPU 5 is not available to this application";
}

// A meter whose processor cannot be used keeps its name and value, offers
// no toggle, and is described by why it cannot be used.
void tst_Accessibility::unavailableMeterInterface()
{
    QFETCH(int, availability);
    QFETCH(bool, enabled);
    QFETCH(bool, offered);
    QFETCH(QString, description);

    QWidget window;
    ZuCpuInfoWidget *pMeter = meterOfProcessorFive(window, enabled, offered, QList<float>() << 0.42f);
    pMeter->setAvailability(ZuProcessorAvailability::State(availability));

    QAccessibleInterface *pInterface = accessibleOf(pMeter);
    QVERIFY(pInterface);
    QCOMPARE(pInterface->text(QAccessible::Name), QStringLiteral("CPU 5"));
    QCOMPARE(pInterface->text(QAccessible::Description), description);
    QCOMPARE(pInterface->valueInterface()->currentValue().toInt(), 42);
    QCOMPARE(actionNamesOf(pMeter), QStringList() << "SetFocus");

    QSignalSpy spy(pMeter, SIGNAL(enableState(int,int)));
    doAccessibleAction(pMeter, QStringLiteral("Disable CPU"));
    doAccessibleAction(pMeter, QStringLiteral("Enable CPU"));
    QCOMPARE(spy.count(), 0);

    // Available again: the toggle is back where the button is offered.
    pMeter->setAvailability(ZuProcessorAvailability::Available);
    QCOMPARE(pInterface->text(QAccessible::Description),
             enabled ? QStringLiteral("Load 42%, enabled") : QStringLiteral("Load 42%, disabled"));
    const QString strToggle = enabled ? QStringLiteral("Disable CPU") : QStringLiteral("Enable CPU");
    QCOMPARE(actionNamesOf(pMeter), offered ? QStringList() << strToggle << "SetFocus" : QStringList() << "SetFocus");
}

void tst_Accessibility::meterInterface()
{
    QFETCH(QList<float>, samples);
    QFETCH(bool, enabled);
    QFETCH(bool, offered);
    QFETCH(int, value);
    QFETCH(QStringList, actions);

    QWidget window;
    ZuCpuInfoWidget *pMeter = meterOfProcessorFive(window, enabled, offered, samples);

    QAccessibleInterface *pInterface = accessibleOf(pMeter);
    QVERIFY(pInterface);
    QCOMPARE(pInterface->role(), QAccessible::ProgressBar);
    QCOMPARE(pInterface->text(QAccessible::Name), QStringLiteral("CPU 5"));
    QAccessibleValueInterface *pValue = pInterface->valueInterface();
    QVERIFY(pValue);
    QCOMPARE(pValue->currentValue().toInt(), value);
    QCOMPARE(pValue->minimumValue().toInt(), 0);
    QCOMPARE(pValue->maximumValue().toInt(), 100);
    // The value is measured; no one sets it.
    pValue->setCurrentValue(QVariant(value == 7 ? 8 : 7));
    QCOMPARE(pValue->currentValue().toInt(), value);

    QAccessibleActionInterface *pActions = pInterface->actionInterface();
    QVERIFY(pActions);
    QCOMPARE(pActions->actionNames(), actions);
    const QString strToggle = enabled ? QStringLiteral("Disable CPU") : QStringLiteral("Enable CPU");
    const QString strOther = enabled ? QStringLiteral("Enable CPU") : QStringLiteral("Disable CPU");
    if (offered) {
        QCOMPARE(pActions->localizedActionName(strToggle), strToggle);
        QCOMPARE(pActions->localizedActionDescription(strToggle), strToggle);
        QCOMPARE(pActions->keyBindingsForAction(strToggle), QStringList(QStringLiteral("Space")));
    }

    QSignalSpy spy(pMeter, SIGNAL(enableState(int,int)));
    const QString strDescription = pInterface->text(QAccessible::Description);
    pActions->doAction(strOther);
    pActions->doAction(QStringLiteral("Toggle"));
    pActions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(pInterface->text(QAccessible::Description), strDescription);

    pActions->doAction(strToggle);
    if (!offered) {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(pActions->actionNames(), actions);
        return;
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), enabled ? 0 : 1);
    QCOMPARE(spy.at(0).at(1).toInt(), 5);
    QCOMPARE(pActions->actionNames(), QStringList() << strOther << "SetFocus");
    QCOMPARE(pValue->currentValue().toInt(), value);
    QVERIFY(pInterface->text(QAccessible::Description) != strDescription);

    // And back.
    pActions->doAction(strOther);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), enabled ? 1 : 0);
    QCOMPARE(pActions->actionNames(), actions);
    QCOMPARE(pInterface->text(QAccessible::Description), strDescription);
}

// The toggle's action and a press in the square, on two meters alike:
// the same signal, the same repaint of the whole meter and the same pixels
// afterwards, in either direction.
void tst_Accessibility::actionActsAsClick_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled to disabled") << true;
    QTest::newRow("disabled to enabled") << false;
}

void tst_Accessibility::actionActsAsClick()
{
    QFETCH(bool, enabled);

    HostWindow window;
    window.resize(110, 30);
    ZuCpuInfoWidget *aMeters[2];
    QSignalSpy *aSpies[2];
    for (int i = 0; i < 2; ++i) {
        aMeters[i] = new ZuCpuInfoWidget(&window);
        aMeters[i]->setGeometry(i * 55, 0, 50, 20);
        aMeters[i]->setQueueIndex(i);
        aMeters[i]->setEnabled(enabled);
        for (int n = 0; n < 70; ++n)
            aMeters[i]->addCpuInfo(n % 4 == 0 ? 0.9f : 0.35f);
        aSpies[i] = new QSignalSpy(aMeters[i], SIGNAL(enableState(int,int)));
    }
    window.pWatched = aMeters[1];
    aMeters[1]->installEventFilter(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.paints.isEmpty());
    const QImage before = aMeters[0]->grab().toImage();
    QCOMPARE(aMeters[1]->grab().toImage(), before);
    window.paints.clear();

    pressInSquare(aMeters[0]);
    doAccessibleAction(aMeters[1], enabled ? QStringLiteral("Disable CPU") : QStringLiteral("Enable CPU"));

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(aSpies[i]->count(), 1);
        QCOMPARE(aSpies[i]->at(0).at(0).toInt(), enabled ? 0 : 1);
        QCOMPARE(aSpies[i]->at(0).at(1).toInt(), i);
    }
    QTRY_VERIFY(!window.paints.isEmpty());
    QCOMPARE(window.paints.first(), QRegion(aMeters[1]->rect()));
    const QImage clicked = aMeters[0]->grab().toImage();
    QVERIFY(clicked != before);
    QCOMPARE(aMeters[1]->grab().toImage(), clicked);
    QCOMPARE(accessibleText(aMeters[1], QAccessible::Description),
             accessibleText(aMeters[0], QAccessible::Description));
    qDeleteAll(aSpies, aSpies + 2);
}

// Counted notifications: a value change only when the whole percentage
// changes, with the sample that brings it (so never more than one a
// sample, and the panel samples once a second); name and description
// changes only when their texts change.
void tst_Accessibility::notifications_data()
{
    // Steps: "s<load>" a sample, "e0"/"e1" setEnabled, "i<n>" setQueueIndex,
    // "t" the toggle's action.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int> >("values");
    QTest::addColumn<int>("descriptions");
    QTest::addColumn<int>("names");

    QTest::newRow("first sample") << QStringList({ "s0.42" }) << QList<int>({ 42 }) << 1 << 0;
    QTest::newRow("within one percent") << QStringList({ "s0.42", "s0.4201", "s0.424", "s0.4151", "s0.42" })
                                         << QList<int>({ 42 }) << 1 << 0;
    QTest::newRow("every whole change") << QStringList({ "s0.42", "s0.43", "s0.42", "s0.99", "s0.0" })
                                         << QList<int>({ 42, 43, 42, 99, 0 }) << 5 << 0;
    // Idle from the start: the value was 0 all along, but the description
    // now has a figure to tell.
    QTest::newRow("idle") << QStringList({ "s0", "s0", "s0.001" }) << QList<int>() << 1 << 0;
    QTest::newRow("beyond the bounds") << QStringList({ "s1.2", "s1", "s5", "s-0.3", "s-2" })
                                        << QList<int>({ 100, 0 }) << 2 << 0;
    QTest::newRow("not a number") << QStringList({ "s0.5", "snan", "snan", "s0.5" })
                                   << QList<int>({ 50, 0, 50 }) << 3 << 0;
    QTest::newRow("the look") << QStringList({ "s0.3", "e0", "e0", "e1", "e1", "t", "t" })
                               << QList<int>({ 30 }) << 5 << 0;
    QTest::newRow("the index") << QStringList({ "i0", "i3", "i3", "i4" }) << QList<int>() << 0 << 2;
}

void tst_Accessibility::notifications()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, values);
    QFETCH(int, descriptions);
    QFETCH(int, names);
    REQUIRE_ACTIVE_ACCESSIBILITY();

    QWidget window;
    ZuCpuInfoWidget *pMeter = new ZuCpuInfoWidget(&window);
    pMeter->setGeometry(0, 0, 40, 20);
    EventLog log;
    for (const QString &strStep : steps) {
        const QString strArgument = strStep.mid(1);
        switch (strStep.at(0).toLatin1()) {
        case 's':
            pMeter->addCpuInfo(strArgument == QLatin1String("nan") ? std::numeric_limits<float>::quiet_NaN()
                                                                   : strArgument.toFloat());
            break;
        case 'e':
            pMeter->setEnabled(strArgument == QLatin1String("1"));
            break;
        case 'i':
            pMeter->setQueueIndex(strArgument.toInt());
            break;
        case 't':
            doAccessibleAction(pMeter, actionNamesOf(pMeter).first());
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("unknown step ") + strStep));
        }
    }
    QCOMPARE(log.values(pMeter), values);
    QCOMPARE(log.count(QAccessible::DescriptionChanged, pMeter), descriptions);
    QCOMPARE(log.count(QAccessible::NameChanged, pMeter), names);
}

// The panel is a group named "Processors" whose children are the meters,
// in processor order.
void tst_Accessibility::panelGroup()
{
    ZuCpuInfoWnd panel;
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), 4);

    QAccessibleInterface *pInterface = accessibleOf(&panel);
    QVERIFY(pInterface);
    QCOMPARE(pInterface->role(), QAccessible::Grouping);
    QCOMPARE(pInterface->text(QAccessible::Name), QStringLiteral("Processors"));
    QCOMPARE(pInterface->childCount(), lstMeters.size());
    for (int i = 0; i < lstMeters.size(); ++i) {
        QAccessibleInterface *pChild = pInterface->child(i);
        QVERIFY(pChild);
        QCOMPARE(pChild->object(), static_cast<QObject *>(lstMeters.at(i)));
        QCOMPARE(pChild->text(QAccessible::Name), QStringLiteral("CPU %1").arg(i));
        QCOMPARE(pChild->role(), QAccessible::ProgressBar);
        QCOMPARE(pChild->parent(), pInterface);
        QCOMPARE(pInterface->indexOfChild(pChild), i);
    }

}

// What the refreshes tell screen readers: each meter's value when its
// whole percentage changes, and nothing for a meter whose figure stays.
void tst_Accessibility::panelRefreshNotifications()
{
    REQUIRE_ACTIVE_ACCESSIBILITY();
    FakePlatform::reset();
    ZuCpuInfoWnd panel;
    // The refreshes come from the test alone.
    panel.findChild<QTimer *>()->stop();
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), 4);
    EventLog log;

    // Each processor's load of a refresh, in tenths of a percent.
    const int aaLoads[3][4] = { { 104, 200, 300, 0 }, { 96, 214, 300, 0 }, { 96, 214, 300, 0 } };
    for (const auto &aLoads : aaLoads) {
        for (int i = 0; i < 4; ++i)
            FakePlatform::addTimes(i, 1000 - aLoads[i], 1000, 0);
        panel.showCpuUsage();
    }
    QCOMPARE(log.values(lstMeters.at(0)), QList<int>({ 10 }));
    QCOMPARE(log.values(lstMeters.at(1)), QList<int>({ 20, 21 }));
    QCOMPARE(log.values(lstMeters.at(2)), QList<int>({ 30 }));
    QCOMPARE(log.values(lstMeters.at(3)), QList<int>());
    QCOMPARE(log.count(QAccessible::ValueChanged, &panel), 0);
    QCOMPARE(log.count(QAccessible::NameChanged, &panel), 0);
}

// Four processors; the actions disable 1, 2 and 3 in turn. Meter 0, the
// last enabled one, then has no toggle action, and its name does nothing;
// enabling processor 2 again gives every meter its action back.
void tst_Accessibility::panelActionsKeepTheLastProcessor()
{
    ZuCpuInfoWnd panel;
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), 4);
    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));

    for (int i = 1; i < 4; ++i)
        doAccessibleAction(lstMeters.at(i), QStringLiteral("Disable CPU"));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toInt(), 13);
    QCOMPARE(spy.at(1).at(0).toInt(), 9);
    QCOMPARE(spy.at(2).at(0).toInt(), 1);
    QCOMPARE(actionNamesOf(lstMeters.at(0)), QStringList(QStringLiteral("SetFocus")));
    for (int i = 1; i < 4; ++i)
        QCOMPARE(actionNamesOf(lstMeters.at(i)), QStringList() << "Enable CPU" << "SetFocus");

    doAccessibleAction(lstMeters.at(0), QStringLiteral("Disable CPU"));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(panel.cpuMask(), 1);

    doAccessibleAction(lstMeters.at(2), QStringLiteral("Enable CPU"));
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.at(3).at(0).toInt(), 5);
    QCOMPARE(actionNamesOf(lstMeters.at(0)), QStringList() << "Disable CPU" << "SetFocus");
    doAccessibleAction(lstMeters.at(0), QStringLiteral("Disable CPU"));
    QCOMPARE(spy.count(), 5);
    QCOMPARE(spy.at(4).at(0).toInt(), 4);
    QCOMPARE(actionNamesOf(lstMeters.at(2)), QStringList(QStringLiteral("SetFocus")));
}

// The group's name and the toggle's action follow the application's
// language; a name that the host gave the panel stays.
void tst_Accessibility::panelNameTranslated_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("disable");

    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "Prozessoren" << "CPU deaktivieren";
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "Processeurs"
                            << QString::fromUtf8("Désactiver le processeur");
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << QString::fromUtf8("プロセッサ")
                              << QString::fromUtf8("CPU を無効にする");
    QTest::newRow("Simplified Chinese") << QLocale(QLocale::Chinese, QLocale::China) << QString::fromUtf8("处理器")
                                        << QString::fromUtf8("禁用 CPU");
}

void tst_Accessibility::panelNameTranslated()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, group);
    QFETCH(QString, disable);

    ZuCpuInfoWnd panel;
    ZuCpuInfoWnd named;
    named.setAccessibleName(QStringLiteral("Render farm"));
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), 4);

    QVERIFY(zuCpuInfoLoadTranslation(locale));
    QTRY_COMPARE(accessibleText(&panel, QAccessible::Name), group);
    QCOMPARE(actionNamesOf(lstMeters.at(1)).first(), disable);
    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));
    doAccessibleAction(lstMeters.at(1), disable);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 13);
    QCOMPARE(accessibleText(&named, QAccessible::Name), QStringLiteral("Render farm"));

    QVERIFY(zuCpuInfoLoadTranslation(QLocale::c()));
    QTRY_COMPARE(accessibleText(&panel, QAccessible::Name), QStringLiteral("Processors"));
    QCOMPARE(accessibleText(&named, QAccessible::Name), QStringLiteral("Render farm"));
}

// A change of language tells of the group's new name once; a panel that
// the host named, and a load of the language already in use, tell nothing.
void tst_Accessibility::panelNameNotifications()
{
    REQUIRE_ACTIVE_ACCESSIBILITY();
    ZuCpuInfoWnd panel;
    ZuCpuInfoWnd named;
    named.setAccessibleName(QStringLiteral("Render farm"));
    EventLog log;

    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Germany)));
    QTRY_COMPARE(accessibleText(&panel, QAccessible::Name), QStringLiteral("Prozessoren"));
    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Austria)));
    // The second load's language change has been delivered once the
    // meters' texts have been renewed for it.
    QCoreApplication::sendPostedEvents(0, QEvent::LanguageChange);
    QCOMPARE(log.count(QAccessible::NameChanged, &panel), 1);
    QCOMPARE(log.count(QAccessible::NameChanged, &named), 0);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    for (int i = 0; i < lstMeters.size(); ++i)
        QCOMPARE(log.count(QAccessible::NameChanged, lstMeters.at(i)), 0);
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
