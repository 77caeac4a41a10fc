#ifndef ZUQUICKCPUMETER_H
#define ZUQUICKCPUMETER_H

#include <QtCore/QQueue>
#include <QtCore/QVariantList>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

// The meter of one processor for Qt Quick, drawn by the widget meter's
// painter: the graph of its history, the button's glyph while the pointer
// is on the button's square, the hatched look of a processor that cannot
// be used. At the same size and state its pixels are the widget's.
//
// The item keeps no enable state of its own: a click on the button's
// square, or Space while it has focus, asks for a toggle with
// toggleRequested(), and whoever holds the choice (the panel's model)
// answers by setting processorEnabled and canToggle.
class ZuQuickCpuMeter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CpuMeter)
    Q_PROPERTY(QVariantList history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(bool processorEnabled READ isProcessorEnabled WRITE setProcessorEnabled NOTIFY processorEnabledChanged)
    Q_PROPERTY(bool available READ isAvailable WRITE setAvailable NOTIFY availableChanged)
    Q_PROPERTY(bool canToggle READ canToggle WRITE setCanToggle NOTIFY canToggleChanged)
    Q_PROPERTY(bool buttonHovered READ isButtonHovered NOTIFY buttonHoveredChanged)
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme WRITE setColorScheme NOTIFY colorSchemeChanged)
    // The newest load in whole percent, bounded as the bar is (0 to 100);
    // -1 while there is none (no sample yet, or one that is not a number):
    // the widget meter's figure for assistive technologies.
    Q_PROPERTY(int loadPercent READ loadPercent NOTIFY historyChanged)

public:
    // As ZuCpuInfoWidget's schemes.
    enum ColorScheme { ClassicColors, PaletteColors, HighContrastColors };
    Q_ENUM(ColorScheme)

    explicit ZuQuickCpuMeter(QQuickItem *parent = nullptr);

    void paint(QPainter *pPainter) override;

    QVariantList history() const;
    void setHistory(const QVariantList &lstHistory);
    bool isProcessorEnabled() const { return m_bEnabled; }
    void setProcessorEnabled(bool bEnabled);
    bool isAvailable() const { return m_bAvailable; }
    void setAvailable(bool bAvailable);
    bool canToggle() const { return m_bCanToggle; }
    void setCanToggle(bool bCanToggle);
    bool isButtonHovered() const { return m_bHover; }
    ColorScheme colorScheme() const { return m_eScheme; }
    void setColorScheme(ColorScheme eScheme);
    int loadPercent() const;

    //! Shows the glyph as the pointer on the button's square does (for a
    //! host's own pointer handling, and a picture of that state).
    Q_INVOKABLE void setButtonHovered(bool bHover);

Q_SIGNALS:
    void historyChanged();
    void processorEnabledChanged();
    void availableChanged();
    void canToggleChanged();
    void buttonHoveredChanged();
    void colorSchemeChanged();
    //! A click on the button's square, or Space, while canToggle.
    void toggleRequested();

protected:
    void hoverEnterEvent(QHoverEvent *e) override;
    void hoverMoveEvent(QHoverEvent *e) override;
    void hoverLeaveEvent(QHoverEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool onButton(const QPointF &ptPos) const;

    QQueue<float> m_queHistory;
    bool m_bEnabled = true;
    bool m_bAvailable = true;
    bool m_bCanToggle = true;
    bool m_bHover = false;
    ColorScheme m_eScheme = ClassicColors;
};

#endif // ZUQUICKCPUMETER_H
