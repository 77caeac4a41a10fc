#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"

#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyleFactory>

#include <limits>

namespace {

// A widget without an interface yields a marker text rather than a null dereference, so the
// caller's comparison fails and prints the marker.
QString accessibleText(QWidget *pWidget, QAccessible::Text text)
{
    QAccessibleInterface *pInterface = QAccessible::queryAccessibleInterface(pWidget);
    return pInterface ? pInterface->text(text) : QStringLiteral("<no accessible interface>");
}

// The press is sent directly, so the meter need not be shown or active. No release follows: the
// tests expect the toggle on the press itself. The point lies 10 pixels in from the right edge, so
// the meter must have its size first; at width 40 the press lands on (30, 10).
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
    // Magenta serves as the marker colour: a pixel that nothing paints keeps it and so still
    // compares equal between two renderings.
    image.fill(qRgb(255, 0, 255));
    // DrawChildren alone leaves out DrawWindowBackground, so the background is not filled in
    // before the meter paints itself.
    pMeter->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Counts the key presses that reach it, and the paints of one child.
class HostWindow : public QWidget
{
public:
    // Qt offers a key event to the parent widget when the child ignores it, so this count tells
    // whether the meter passed the key on.
    int nKeyPresses = 0;
    // The region of each recorded paint, in the child's own coordinates and in order of arrival.
    QList<QRegion> paints;
    // The child whose paints are recorded. Setting it is not enough: the test must also install
    // this window as the child's event filter.
    QWidget *pWatched = 0;

protected:
    // The base class is not called, so the event stays accepted and travels no further up.
    void keyPressEvent(QKeyEvent *) override { ++nKeyPresses; }
    bool eventFilter(QObject *pObject, QEvent *e) override
    {
        if (pObject == pWatched && e->type() == QEvent::Paint)
            paints.append(static_cast<QPaintEvent *>(e)->region());
        // False lets the event go on to the child, which therefore still paints as usual.
        return false;
    }
};

// Collects the meters in layout order, which the tests use as processor order. Layout items that
// hold no widget, or another kind of widget, are skipped. A panel without a layout gives an empty
// list, so callers compare the size with 4 before they index into it.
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

// Tab or Backtab as the keyboard delivers it: to the focus widget.
void pressTab(bool bForward)
{
    // The key goes to whichever widget holds the focus at this moment, so a caller must wait for
    // one focus change to settle before it sends the next key.
    QWidget *pFocus = QApplication::focusWidget();
    QVERIFY(pFocus);
    QTest::keyClick(pFocus, bForward ? Qt::Key_Tab : Qt::Key_Backtab);
}

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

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
};

// A fixed style keeps the palette and the drawing independent of the desktop the tests run on,
// which the pixel comparisons rely on. The application takes ownership of the style.
void tst_Accessibility::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// The first comparison comes before any setter, so it fixes index 0 as the default. The later ones
// show that the name follows setQueueIndex() at once, with no trip through the event loop.
void tst_Accessibility::accessibleName()
{
    ZuCpuInfoWidget meter;
    QCOMPARE(accessibleText(&meter, QAccessible::Name), QStringLiteral("CPU 0"));
    meter.setQueueIndex(3);
    QCOMPARE(accessibleText(&meter, QAccessible::Name), QStringLiteral("CPU 3"));
    meter.setQueueIndex(39);
    QCOMPARE(accessibleText(&meter, QAccessible::Name), QStringLiteral("CPU 39"));
}

// The expected texts are plain literals: Qt Test turns a char pointer streamed into a row into a
// QString, matching the column's type.
void tst_Accessibility::accessibleDescription_data()
{
    QTest::addColumn<QList<float> >("samples");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("description");

    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    // Without a sample there is no load to put in front, so the state stands alone and is
    // capitalised; after a figure it is written in lower case.
    QTest::newRow("no sample") << QList<float>() << true << "Enabled";
    QTest::newRow("no sample, disabled") << QList<float>() << false << "Disabled";
    QTest::newRow("42%") << (QList<float>() << 0.42f) << true << "Load 42%, enabled";
    QTest::newRow("42%, disabled") << (QList<float>() << 0.42f) << false << "Load 42%, disabled";
    // 0.9 is followed by 0.07, so the text must read 7%: neither the first sample nor an average
    // counts.
    QTest::newRow("the newest sample counts") << (QList<float>() << 0.9f << 0.07f) << true << "Load 7%, enabled";
    // 0.994 is 99.4 percent and reads as 99; a load short of full must not be rounded up to 100.
    QTest::newRow("rounded") << (QList<float>() << 0.994f) << true << "Load 99%, enabled";
    QTest::newRow("idle") << (QList<float>() << 0.0f) << true << "Load 0%, enabled";
    QTest::newRow("busy") << (QList<float>() << 1.0f) << true << "Load 100%, enabled";
    // Bounded as the bar is, which never leaves the meter.
    QTest::newRow("above 1") << (QList<float>() << 1.7f) << true << "Load 100%, enabled";
    QTest::newRow("below 0") << (QList<float>() << -0.3f) << true << "Load 0%, enabled";
    // An infinite sample has a direction and so takes the bound on its side, 100 or 0, while a
    // sample that is not a number has none and loses its figure.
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

    // The meter is not shown, so the description has to come from the meter's state and cannot
    // depend on a paint having happened.
    ZuCpuInfoWidget meter;
    meter.resize(40, 20);
    meter.setEnabled(enabled);
    for (int i = 0; i < samples.size(); ++i)
        meter.addCpuInfo(samples.at(i));
    QCOMPARE(accessibleText(&meter, QAccessible::Description), description);
}

// Changes one meter through every route, setter, mouse press, space bar and new sample, and reads
// the text straight after each. The state and the load must move independently: the toggles leave
// 42% alone, and the new 50% leaves the meter disabled.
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
    // The line edit holds the focus so that a click which moved it would show. The window must be
    // active first, since a widget in an inactive window does not get the keyboard focus.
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
    // The point (40, 10) is 10 pixels in from the right edge of the 50 pixel wide meter, the same
    // spot that pressInSquare() uses.
    QTest::mouseClick(pMeter, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    QCOMPARE(spy.count(), 1);
    QVERIFY(pEdit->hasFocus());
}

// The columns toggles and passedOn are not opposites. An auto-repeated space does neither: the
// meter swallows it, so the host does not act on a held key either.
void tst_Accessibility::spaceBar_data()
{
    QTest::addColumn<int>("key");
    // Modifiers travel as int and are cast back to Qt::KeyboardModifiers in the test.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("toggles");
    QTest::addColumn<bool>("passedOn");

    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << true << true << false;
    // The keypad modifier tells where a key sits rather than that another key is held, so it does
    // not stop the toggle as Ctrl and Shift do.
    QTest::newRow("space, keypad") << int(Qt::Key_Space) << int(Qt::KeypadModifier) << false << true << true << false;
    // With the button withdrawn the key means nothing to the meter, so the host window gets it.
    QTest::newRow("space, button not offered") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << false << false << true;
    // A key held down must not flicker the processor on and off.
    QTest::newRow("space, auto-repeat") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << true << false << false;
    // Space with a real modifier is left to the host, which may have a shortcut on it.
    QTest::newRow("ctrl+space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << false << true << false << true;
    QTest::newRow("shift+space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false << true << false << true;
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true << false << true;
    QTest::newRow("x") << int(Qt::Key_X) << int(Qt::NoModifier) << false << true << false << true;
}

// Sends one hand-built key event, which can carry the auto-repeat flag, and checks both possible
// outcomes: the meter's signal and the host's key count. Nothing is shown, because the event goes
// to the meter directly and needs no focus.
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
    // Delivery through the application matters: QApplication hands an ignored key event on to the
    // parent, whereas calling the handler directly would leave the host's count at 0.
    QApplication::sendEvent(pMeter, &press);
    QCOMPARE(window.nKeyPresses, passedOn ? 1 : 0);
    QCOMPARE(spy.count(), toggles ? 1 : 0);
    // The rest toggles the meter back, which makes sense only where the first press toggled it.
    if (!toggles)
        return;
    // The signal carries the new state first (0 disabled, 1 enabled) and then the processor index,
    // here the 2 set above.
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

    // The list was emptied just before, so its first entry is the first paint after this key.
    QTest::keyClick(pMeter, Qt::Key_Space);
    QTRY_VERIFY(!window.paints.isEmpty());
    // The first paint has to cover the full 50 by 20 rectangle; an update of the square alone
    // would leave the graph in the old colours.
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

    // The frame follows the meter's width, which the panel changes on resizes.
    pMeter->setFixedWidth(30);
    const QImage narrowed = renderWithChildren(pMeter);
    QCOMPARE(narrowed.pixel(29, 10) | 0xff000000u, highlight | 0xff000000u);

    pressTab(true);
    QTRY_VERIFY(pEdit->hasFocus());
    pMeter->setFixedWidth(50);
    QCOMPARE(renderWithChildren(pMeter), unfocused);
}

// Builds the expected focus chain, edit, four meters, edit, and walks it with Tab from entry 1 to
// entry 5, then with Backtab from entry 4 down to 0. Checking every stop shows that no meter is
// skipped and that nothing else in the panel takes the focus.
void tst_Accessibility::panelTabOrder()
{
    QWidget window;
    QVBoxLayout *pLayout = new QVBoxLayout(&window);
    QLineEdit *pBefore = new QLineEdit;
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
    QLineEdit *pAfter = new QLineEdit;
    // The widgets were made without a parent; adding them to the layout hands them to the window,
    // which deletes them. The order of creation equals the order on screen.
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
        // Retries because the focus change may take the event loop to settle; the next key must
        // not be sent before it has.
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
    // Bit i of the mask stands for processor i. From 15 with all four enabled, switching off 1, 2
    // and 3 gives 15 - 2 = 13, 13 - 4 = 9 and 9 - 8 = 1.
    QCOMPARE(spy.at(0).at(0).toInt(), 13);
    QCOMPARE(spy.at(1).at(0).toInt(), 9);
    QCOMPARE(spy.at(2).at(0).toInt(), 1);

    // Processor 0 is now the only one in the mask. Switching it off would leave the mask at 0, so
    // the key must raise no signal and change nothing.
    QTest::keyClick(lstMeters.at(0), Qt::Key_Space);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(panel.cpuMask(), 1);
    // No sample has reached the meters yet, so their descriptions are the state alone.
    QCOMPARE(accessibleText(lstMeters.at(0), QAccessible::Description), QStringLiteral("Enabled"));
    QCOMPARE(accessibleText(lstMeters.at(3), QAccessible::Description), QStringLiteral("Disabled"));

    QTest::keyClick(lstMeters.at(2), Qt::Key_Space);
    QCOMPARE(spy.count(), 4);
    // Enabling processor 2 makes the mask 1 + 4 = 5. With two enabled, processor 0 may go, which
    // leaves 4.
    QCOMPARE(spy.at(3).at(0).toInt(), 5);
    QTest::keyClick(lstMeters.at(0), Qt::Key_Space);
    QCOMPARE(spy.count(), 5);
    QCOMPARE(spy.at(4).at(0).toInt(), 4);

    for (int i = 0; i < lstMeters.size(); ++i)
        QCOMPARE(accessibleText(lstMeters.at(i), QAccessible::Name), QStringLiteral("CPU %1").arg(i));
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
