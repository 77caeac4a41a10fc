#ifndef ZUMETERFLOWLAYOUT_H
#define ZUMETERFLOWLAYOUT_H

#include <QtCore/QList>
#include <QtCore/QVector>
#include <QtWidgets/QBoxLayout>

class QWidget;
class ZuCpuInfoWidget;
class ZuProcessorTopology;

/// The panel's layout of its meters, in one of two modes:
/// - the single row: the meters side by side from the left, followed by a
///   stretch, their widths set by the panel (meterWidth()); a plain
///   QHBoxLayout in every respect, so that hosts and styles see the
///   layout the panel has always had;
/// - the wrapped rows: as many rows as the meters need, none narrower
///   than a minimum width (geometryFor()). The meters are placed in
///   blocks; each block (the processors of one package and node, when the
///   panel orders its meters by topology) begins a row of its own, but
///   only when there is more than one row.
///
/// The layout stays the panel's from construction on; setMeters() changes
/// the mode and the order of the meters.
class ZuMeterFlowLayout : public QHBoxLayout
{
public:
    /// How many meters a row holds and how wide they are.
    struct Geometry {
        int nColumns;
        int nMeterWidth;
    };
    /// The width rule of every row of meters, the panel's single row and
    /// the wrapped rows alike: \a nColumns meters side by side in a panel
    /// \a nPanelWidth (W) pixels wide, with a margin of 1 pixel round them
    /// and 2 pixels between them, are each (W - 2 - 2 (nColumns - 1)) /
    /// nColumns pixels wide, at most 50 and at least 0.
    static int meterWidth(int nColumns, int nPanelWidth);
    /// The rows of \a nMeters meters in a panel \a nPanelWidth (W) pixels
    /// wide, none narrower than \a nMinWidth. While all of them are that
    /// wide in one row, one row of nMeters columns; otherwise c = (W - 2 +
    /// 2) / (nMinWidth + 2) columns (from 1 to nMeters), filled from the
    /// left, the last row of a block maybe shorter. The width is
    /// meterWidth()'s for that many columns; a panel narrower than one
    /// meter of nMinWidth gets meters as wide as it is.
    static Geometry geometryFor(int nMeters, int nPanelWidth, int nMinWidth);
    // constexpr, and so inline: qMin() and qBound() take them by reference,
    // which needs a definition in every build type.
    static constexpr int s_nMargin = 1;
    static constexpr int s_nSpacing = 2;
    static constexpr int s_nMaxMeterWidth = 50;
    static constexpr int s_nMeterHeight = 20;

    /// The single row of \a lstMeters, in their order.
    explicit ZuMeterFlowLayout(const QList<QWidget *> &lstMeters);

    /// Lays out \a lstMeters anew, in their order: the single row for a
    /// \a nMinWidth of 0, the wrapped rows of meters at least nMinWidth
    /// wide otherwise, where \a vecNewBlock[k] begins a new block with
    /// meter k (missing entries begin none).
    void setMeters(const QList<QWidget *> &lstMeters, int nMinWidth, const QVector<bool> &vecNewBlock);
    /// Lays out the panel's meters \a lstMeters, of the processors with ids
    /// \a vecIds, anew (setMeters()): in processor order, or for the
    /// wrapped rows with \a bTopologyOrder in the order of package, node,
    /// core and thread, each package and node a block of its own. Tab goes
    /// from meter to meter in the order they are shown.
    void arrangeMeters(const QList<ZuCpuInfoWidget *> &lstMeters, const QVector<int> &vecIds,
                       const ZuProcessorTopology &topology, int nMinWidth, bool bTopologyOrder);
    /// Gives every meter of the single row its width at \a nPanelWidth
    /// (meterWidth()).
    void fitRowWidths(int nPanelWidth);
    /// Whether the meters wrap into rows.
    bool isWrapped() const { return m_nMinWidth > 0; }

    /// The number of rows at a panel width.
    int rowsFor(int nPanelWidth) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int nWidth) const override;
    int minimumHeightForWidth(int nWidth) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    /// Calls place(index, column, row) for every meter of the wrapped
    /// rows, returns the rows.
    template <typename Place>
    int arrange(int nColumns, Place place) const;

    /// Entry k: meter k begins a new block (wrapped rows only).
    QVector<bool> m_vecNewBlock;
    /// 0 for the single row.
    int m_nMinWidth = 0;
};

#endif // ZUMETERFLOWLAYOUT_H
