#ifndef ZUMETERFOCUSFRAME_H
#define ZUMETERFOCUSFRAME_H

#include <QtCore/Qt>
#include <QtWidgets/QWidget>

class QEvent;
class QPaintEvent;

// The frame round a meter that got the focus from the keyboard, or that
// has the focus and was sent a key. It is a child widget that takes no
// input and paints only while shown, so that the meter's own painting, its
// hover tracking and its tooltips stay as they are; it is made when the
// keyboard is first used on the meter, and follows the meter's size. The
// meter reports its focus changes and key presses here.
class ZuMeterFocusFrame : public QWidget
{
public:
    // The focus came to the meter (bIn) or left it, for the reason given.
    // A window that is left and activated again, or a popup that closes,
    // brings back the frame that the meter had before.
    static void focusChanged(QWidget *pMeter, bool bIn, Qt::FocusReason reason);

    // A key reached the meter: the user works with the keyboard, so its
    // focus is to show, whichever way it came (a window that is activated
    // gives the focus to its first meter without a frame).
    static void keyPressed(QWidget *pMeter);

protected:
    bool eventFilter(QObject *pObject, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    explicit ZuMeterFocusFrame(QWidget *pMeter);

    static ZuMeterFocusFrame *of(QWidget *pMeter);

    bool m_bKeyboardFocus;
};

#endif // ZUMETERFOCUSFRAME_H
