#ifndef ZUMETERFLOWLAYOUT_H
#define ZUMETERFLOWLAYOUT_H

#include <QtCore/QList>
#include <QtWidgets/QLayout>

class QWidget;

// The rows of meters of the panel's wrapped layout, and the rule that
// gives their number and the meters' width (meterWidth(), geometryFor()).
// The meters are placed in blocks; each block (the processors of one
// package and node, when the panel orders its meters by topology) begins
// a row of its own, but only when there is more than one row.
class ZuMeterFlowLayout : public QLayout
{
public:
    // How many meters a row holds and how wide they are.
    struct Geometry {
        int nColumns;
        int nMeterWidth;
    };
    // The width rule of every row of meters, the panel's single row and
    // the wrapped rows alike: nColumns meters side by side in a panel
    // nPanelWidth (W) pixels wide, with a margin of 1 pixel round them and
    // 2 pixels between them, are each (W - 2 - 2 (nColumns - 1)) / nColumns
    // pixels wide, at most 50 and at least 0.
    static int meterWidth(int nColumns, int nPanelWidth);
    // The rows of nMeters meters in a panel nPanelWidth (W) pixels wide,
    // none narrower than nMinWidth. While all of them are that wide in one
    // row, one row of nMeters columns; otherwise c = (W - 2 + 2) /
    // (nMinWidth + 2) columns (from 1 to nMeters), filled from the left,
    // the last row of a block maybe shorter. The width is meterWidth()'s
    // for that many columns; a panel narrower than one meter of nMinWidth
    // gets meters as wide as it is.
    static Geometry geometryFor(int nMeters, int nPanelWidth, int nMinWidth);
    // constexpr, and so inline: qMin() and qBound() take them by reference,
    // which needs a definition in every build type.
    static constexpr int s_nMargin = 1;
    static constexpr int s_nSpacing = 2;
    static constexpr int s_nMaxMeterWidth = 50;
    static constexpr int s_nMeterHeight = 20;

    explicit ZuMeterFlowLayout(int nMinWidth);
    ~ZuMeterFlowLayout() override;

    // Appends a meter; bNewBlock begins a new block with it.
    void addMeter(QWidget *pMeter, bool bNewBlock);

    // The number of rows at a panel width.
    int rowsFor(int nPanelWidth) const;

    void addItem(QLayoutItem *pItem) override;
    QLayoutItem *itemAt(int nIndex) const override;
    QLayoutItem *takeAt(int nIndex) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int nWidth) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Calls place(index, column, row) for every meter, returns the rows.
    template <typename Place>
    int arrange(int nColumns, Place place) const;

    QList<QLayoutItem *> m_lstItems;
    QList<bool> m_lstNewBlock;
    int m_nMinWidth;
};

#endif // ZUMETERFLOWLAYOUT_H
