#ifndef ZUCPUINFOWIDGET_H
#define ZUCPUINFOWIDGET_H

#include "zucpuinfoglobal.h"
#include "zuprocessoravailability.h"
class ZuCpuTimeSplit;
class ZuCpuClock;

#include <QtCore/QPoint>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class ZuCpuInfoWidgetPrivate;

//! The load meter of one processor: a 20 pixel high bar graph of the most
//! recent load fractions, one column per sample with the newest at the
//! right, and a 20 x 20 enable/disable button in its top-right corner that
//! shows while the pointer is over it.
//!
//! The meter takes the keyboard focus by Tab; while it has the focus, the
//! space bar toggles it exactly as a press in the button square does, and
//! only while the button is offered. A frame marks the focused meter once
//! the keyboard is used: Tab brought the focus, or a key was pressed on it.
//! For screen readers the meter is named after its processor ("CPU 3") and
//! described by its newest load and its look ("Load 42%, enabled"), then
//! its processor's place when it has one (setPlaceText()); both texts are
//! translated and follow the index, the samples, the look and the
//! application's language.
//!
//! Colours. The meter has colours of its own (ClassicColors, the default):
//! green bars over a dark green checkerboard while enabled, grey-green bars
//! over a grey checkerboard while disabled. setColorScheme() makes it take
//! them from its palette instead (QWidget::palette(), which follows the
//! application's), so that it fits light and dark themes; it repaints when
//! the palette changes. Which role paints which part, "a third" being the
//! colour a third of the way from QPalette::Window to QPalette::WindowText
//! and "two thirds" the one two thirds of the way:
//!
//!  - PaletteColors
//!    - enabled: the background is QPalette::Base, solid; the bars are
//!      QPalette::Highlight; the button's cross is QPalette::Text.
//!    - disabled: the background is Window and the bars are two thirds;
//!      a checkerboard of a third screens the background and the bars
//!      alike; the button's tick is WindowText.
//!  - HighContrastColors: solid colours, no checkerboard, and a one-pixel
//!    frame of WindowText on the meter's edge with the graph inside it
//!    (two columns and two rows fewer). The button's glyph is WindowText
//!    on a square of Window.
//!    - enabled: WindowText bars on Window.
//!    - disabled: bars of two thirds on a background of a third.
//!  - SystemColors: HighContrastColors while the system's high-contrast
//!    setting is on, PaletteColors otherwise. The setting is read on
//!    Windows, and wherever Qt 6.10 or later reports it; elsewhere this is
//!    PaletteColors.
//!
//! In every scheme but the classic one the enabled and the disabled look
//! differ in grey level or pattern at any load, not in hue alone (the
//! classic looks differ in their backgrounds, so a meter full in every
//! column shows its look by hue only); the glyphs keep their shapes (a
//! cross to disable, a tick to enable).
//!
//! A meter whose processor the application cannot use (setAvailability())
//! shows a third look instead: a diagonal hatch and no bars, told apart
//! from the other two by its pattern, not only its colour. It offers no
//! button then, whatever setEnableShowBt() said: no glyph, no click, no
//! space bar, no accessible toggle. A tooltip request anywhere on it, and
//! its accessible description, say why: "CPU 5 is offline" or "CPU 5 is
//! not available to this application", with the number of its name.
class ZUCPUINFO_EXPORT ZuCpuInfoWidget : public QWidget
{
    Q_OBJECT
    //! The colours the meter paints with (setColorScheme()).
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme WRITE setColorScheme)
    //! Whether the graph stacks the time split (setBreakdownShown()).
    Q_PROPERTY(bool breakdownShown READ isBreakdownShown WRITE setBreakdownShown)
    //! Whether the graph shades the process's own share (setOwnShareShown()).
    Q_PROPERTY(bool ownShareShown READ isOwnShareShown WRITE setOwnShareShown)
    //! Whether the tooltip tells the processor's clock (setClockShown()).
    Q_PROPERTY(bool clockShown READ isClockShown WRITE setClockShown)

public:
    //! Where the meter takes its colours from (see above).
    enum ColorScheme { ClassicColors, PaletteColors, HighContrastColors, SystemColors };
    Q_ENUM(ColorScheme)

    //! Builds an empty meter, 20 pixels high, enabled, offering its button,
    //! with processor index 0, mouse tracking and Tab focus.
    explicit ZuCpuInfoWidget(QWidget *parent = nullptr);
    ~ZuCpuInfoWidget() override;

    // The setters store their value only; the change shows at the next
    // paint. Of the accessible texts, setQueueIndex renews the name and
    // setEnabled the description at once; setEnableShowBt(false) takes a
    // glyph that shows away at once (below).

    //! The processor index sent with enableState and named by the
    //! accessible name.
    void setQueueIndex(int nIndex);
    //! Chooses the enabled or disabled look. Hides QWidget::setEnabled: the
    //! meter itself stays enabled, so that its button keeps working.
    void setEnabled(bool bEnabled);
    //! 80 x 40; the panel sets the meters' widths itself.
    QSize sizeHint() const override;
    //! The processor's place in the machine ("core 3, thread 1, node 0"),
    //! added to the accessible description, which it renews at once; empty
    //! (the default) adds nothing. The panel sets it from the processor
    //! topology.
    void setPlaceText(const QString &strPlace);
    //! The capacity group of the processor on a big.LITTLE machine ("big
    //! core", ZuProcessorTopology::capacityGroupText()), which the tooltip
    //! names: outside the button square the tooltip is then "CPU 3, big
    //! core" (the first line of the longer one while the graph shows more
    //! than the load). Empty (the default) leaves the tooltips as they are.
    //! The panel sets it from the processor topology.
    void setCapacityGroupText(const QString &strGroup);
    //! Whether the enable/disable button is offered at all. Withdrawn while
    //! the pointer is over it, the button's glyph goes at once: its square
    //! is repainted.
    void setEnableShowBt(bool bEnableShowBt);
    //! Unlike the setters above, a new scheme shows at once: the meter is
    //! repainted.
    void setColorScheme(ColorScheme colorScheme);
    //! The scheme the meter takes its colours from; ClassicColors after construction.
    ColorScheme colorScheme() const;

    //! Whether the processor can be used, or why not (see above); Available
    //! after construction. Unlike the setters above it repaints the meter
    //! when the look changes, so that the new look shows at once.
    void setAvailability(ZuProcessorAvailability::State availability);
    //! Whether the processor can be used, as set by setAvailability().
    ZuProcessorAvailability::State availability() const;

    // What the processor is doing beyond its load, each shown only when
    // switched on (all off after construction; the meter then looks and
    // reads exactly as without them). The meter reads nothing itself: the
    // panel, or the host, hands it the values (ZuCpuInfoWnd does so only
    // for the options switched on there). The split's and the own share's
    // switches repaint the meter; the clock is not drawn.
    // While any is on, a tooltip request outside the button square shows
    // insightText().

    //! Stacks the time split in each column that has one, a colour per
    //! kind of the scheme (docs: colour schemes), in place of its load bar;
    //! the accessible description then ends with the newest split.
    void setBreakdownShown(bool bShown);
    //! Whether the time split is shown.
    bool isBreakdownShown() const;
    //! Appends the split of the newest interval; kept beside the loads, as
    //! many. An invalid split leaves its column to the load bar.
    void addTimeSplit(const ZuCpuTimeSplit &split);

    //! Shades the lowest part of each column, as high as the process's own
    //! share of the processor, as the second shade of what it covers; the
    //! tooltip tells the newest share or why it is not available.
    void setOwnShareShown(bool bShown);
    //! Whether the process's own share is shown.
    bool isOwnShareShown() const;
    //! Appends the process's own share of the newest interval, 0.0 to 1.0.
    void addOwnShare(double dShare);
    //! The own share is not available, for strReason; the shares kept go.
    void setOwnShareNotAvailable(const QString &strReason);

    //! Tells the processor's clock in the tooltip.
    void setClockShown(bool bShown);
    //! Whether the clock is told.
    bool isClockShown() const;
    //! The processor's clock as read now.
    void setClock(const ZuCpuClock &clock);

    //! The tooltip's text while an option is on: the processor's name, then
    //! a line for each option shown ("user 40%, system 10%, idle 50%",
    //! "clock 2400 MHz (cpufreq)", "own share 12%", or why a value is not
    //! available). Empty while every option is off.
    QString insightText() const;

Q_SIGNALS:
    //! Emitted on a press in the button, or on the space bar while the meter
    //! has the focus: 1 if the meter is now enabled, else 0.
    void enableState(int nEnableState, int nIndex);

public Q_SLOTS:
    //! Appends a load fraction; the history keeps one sample more than the
    //! meter is wide.
    void addCpuInfo(float cupInfo = 0);

protected:
    //! Shows the button's tooltip, or why the processor cannot be used, or
    //! the processor's capacity group (setCapacityGroupText()).
    bool event(QEvent *e) override;
    //! The space bar toggles while the button is offered.
    void keyPressEvent(QKeyEvent *e) override;
    //! Shows the focus frame when the keyboard brought the focus.
    void focusInEvent(QFocusEvent *e) override;
    //! Hides the focus frame.
    void focusOutEvent(QFocusEvent *e) override;
    //! Renews the accessible texts on a language change.
    void changeEvent(QEvent *e) override;
    //! A press in the button square toggles while the button is offered.
    void mousePressEvent(QMouseEvent *e) override;
    //! A release in the button square asks for the tooltip again after the next paint.
    void mouseReleaseEvent(QMouseEvent *e) override;
    //! Tracks whether the pointer is over the button square.
    void mouseMoveEvent(QMouseEvent *e) override;
    //! The pointer has left: the button's glyph goes.
    void leaveEvent(QEvent *e) override;
    //! Paints the graph, or the unavailable look, and the glyph while the pointer is over the button.
    void paintEvent(QPaintEvent *e) override;

private:
    //! The toggle of a press in the button square, of the space bar and of
    //! the accessible action alike.
    void toggleByUser();
    //! The button is offered and the processor can be used.
    bool buttonOffered() const;
    friend class ZuCpuInfoWidgetAccessible;

    QQueue<float> m_queCpuInfo;
    QPoint m_ptTip;
    QPoint m_ptTipGlobal;
    bool m_bEnableShowBt;
    bool m_bHover;
    bool m_bEnabled;
    bool m_bTipPending;
    int m_nQueueIndex;
    // The rest of the meter's state; what a later release adds goes there,
    // so the size of the class stays as it is.
    ZuCpuInfoWidgetPrivate *const d;
};

#endif // ZUCPUINFOWIDGET_H
