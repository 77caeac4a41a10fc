#ifndef ZUCPUINFOWIDGET_H
#define ZUCPUINFOWIDGET_H

#include "zucpuinfoglobal.h"
#include "zuprocessoravailability.h"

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

Q_SIGNALS:
    //! Emitted on a press in the button, or on the space bar while the meter
    //! has the focus: 1 if the meter is now enabled, else 0.
    void enableState(int nEnableState, int nIndex);

public Q_SLOTS:
    //! Appends a load fraction; the history keeps one sample more than the
    //! meter is wide.
    void addCpuInfo(float cupInfo = 0);

protected:
    //! Shows the button's tooltip, or why the processor cannot be used.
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
