#ifndef ZUMETERFLOWLAYOUT_H
#define ZUMETERFLOWLAYOUT_H

#include <QtCore/QList>
#include <QtWidgets/QLayout>

class QWidget;

// The rows of meters of the panel's wrapped layout, and the rule that
// gives their number and the meters' width.
//
// The meters keep the single row's margins (1 pixel) and spacing (2
// pixels between meters, and between rows), and its upper limit of 50
// pixels a meter. Of a panel W pixels wide, the content is W - 2 pixels.
//  - While all n meters fit into one row at least nMinWidth pixels wide
//    each, there is one row, worked out as the single row is:
//    (W - 2 - 2 (n - 1)) / n pixels a meter, at most 50.
//  - Otherwise a row holds c = (W - 2 + 2) / (nMinWidth + 2) meters (at
//    least 1), and every meter is (W - 2 - 2 (c - 1)) / c pixels wide, at
//    most 50: the rows are filled from the left, all meters equally wide,
//    the last row of a block maybe shorter. A panel narrower than one
//    meter of nMinWidth gets meters as wide as it is.
//  - The meters are placed in blocks; each block (the processors of one
//    package and node, when the panel orders its meters by topology)
//    begins a row of its own, but only when there is more than one row.
class ZuMeterFlowLayout : public QLayout
{
public:
    // How many meters a row holds and how wide they are.
    struct Geometry {
        int nColumns;
        int nMeterWidth;
    };
    static Geometry geometryFor(int nMeters, int nPanelWidth, int nMinWidth);
    static const int s_nMargin = 1;
    static const int s_nSpacing = 2;
    static constexpr int s_nMaxMeterWidth = 50;
    static const int s_nMeterHeight = 20;

    explicit ZuMeterFlowLayout(int nMinWidth);
    virtual ~ZuMeterFlowLayout();

    // Appends a meter; bNewBlock begins a new block with it.
    void addMeter(QWidget *pMeter, bool bNewBlock);

    // The number of rows at a panel width.
    int rowsFor(int nPanelWidth) const;

    virtual void addItem(QLayoutItem *pItem);
    virtual QLayoutItem *itemAt(int nIndex) const;
    virtual QLayoutItem *takeAt(int nIndex);
    virtual int count() const;
    virtual QSize sizeHint() const;
    virtual QSize minimumSize() const;
    virtual bool hasHeightForWidth() const;
    virtual int heightForWidth(int nWidth) const;
    virtual Qt::Orientations expandingDirections() const;
    virtual void setGeometry(const QRect &rect);

private:
    // Calls place(index, column, row) for every meter, returns the rows.
    template <typename Place>
    int arrange(int nColumns, Place place) const;

    QList<QLayoutItem *> m_lstItems;
    QList<bool> m_lstNewBlock;
    int m_nMinWidth;
};

#endif // ZUMETERFLOWLAYOUT_H
