#include "zumeterflowlayout.h"

#include "zucpuinfowidget.h"
#include "zuprocessortopology.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// The rule's share of each meter before its limits.
int shareOf(int nColumns, int nPanelWidth)
{
    const int nContent = nPanelWidth - 2 * ZuMeterFlowLayout::s_nMargin;
    return (nContent - ZuMeterFlowLayout::s_nSpacing * (nColumns - 1)) / nColumns;
}

// The meters' indices in the order of package, node, core and thread;
// processors of which a part is unknown come first within the others
// (unknown is -1), in id order.
QVector<int> topologyOrder(const QVector<int> &vecIds, const ZuProcessorTopology &topology)
{
    QVector<int> vecOrder(vecIds.size());
    std::iota(vecOrder.begin(), vecOrder.end(), 0);
    auto key = [&](int i) {
        const int nId = vecIds.at(i);
        return std::make_tuple(topology.package(nId), topology.node(nId), topology.core(nId),
                               topology.thread(nId), nId);
    };
    std::stable_sort(vecOrder.begin(), vecOrder.end(), [&](int a, int b) { return key(a) < key(b); });
    return vecOrder;
}

} // namespace

int ZuMeterFlowLayout::meterWidth(int nColumns, int nPanelWidth)
{
    if (nColumns < 1)
        return 0;
    return qBound(0, shareOf(nColumns, nPanelWidth), s_nMaxMeterWidth);
}

ZuMeterFlowLayout::Geometry ZuMeterFlowLayout::geometryFor(int nMeters, int nPanelWidth, int nMinWidth)
{
    Geometry geometry = { 0, 0 };
    if (nMeters < 1)
        return geometry;
    if (shareOf(nMeters, nPanelWidth) >= nMinWidth) {
        geometry.nColumns = nMeters;
    } else {
        const int nContent = nPanelWidth - 2 * s_nMargin;
        geometry.nColumns = qBound(1, (nContent + s_nSpacing) / (nMinWidth + s_nSpacing), nMeters);
    }
    geometry.nMeterWidth = meterWidth(geometry.nColumns, nPanelWidth);
    return geometry;
}

ZuMeterFlowLayout::ZuMeterFlowLayout(const QList<QWidget *> &lstMeters)
{
    setContentsMargins(s_nMargin, s_nMargin, s_nMargin, s_nMargin);
    setSpacing(s_nSpacing);
    setMeters(lstMeters, 0, QVector<bool>());
}

void ZuMeterFlowLayout::setMeters(const QList<QWidget *> &lstMeters, int nMinWidth, const QVector<bool> &vecNewBlock)
{
    // The meters stay: a layout owns its items, not its widgets. Each is
    // out of the layout before it comes back, so Qt does not take it for
    // a widget of another layout.
    while (QLayoutItem *pItem = takeAt(0))
        delete pItem;
    m_nMinWidth = nMinWidth;
    m_vecNewBlock = vecNewBlock;
    m_vecNewBlock.resize(lstMeters.size());
    for (QWidget *pMeter : lstMeters)
        addWidget(pMeter, 0);
    if (!isWrapped() && !lstMeters.isEmpty())
        addStretch(0);
    invalidate();
}

void ZuMeterFlowLayout::arrangeMeters(const QList<ZuCpuInfoWidget *> &lstMeters, const QVector<int> &vecIds,
                                      const ZuProcessorTopology &topology, int nMinWidth, bool bTopologyOrder)
{
    QVector<int> vecOrder(lstMeters.size());
    std::iota(vecOrder.begin(), vecOrder.end(), 0);
    if (nMinWidth > 0 && bTopologyOrder)
        vecOrder = topologyOrder(vecIds, topology);
    QList<QWidget *> lstShown;
    QVector<bool> vecNewBlock;
    for (int k = 0; k < vecOrder.size(); ++k) {
        lstShown.append(lstMeters.at(vecOrder.at(k)));
        if (k > 0)
            QWidget::setTabOrder(lstShown.at(k - 1), lstShown.at(k));
        const int nId = vecIds.at(vecOrder.at(k));
        const int nPrevious = k > 0 ? vecIds.at(vecOrder.at(k - 1)) : -1;
        vecNewBlock.append(bTopologyOrder && k > 0
                           && (topology.package(nId) != topology.package(nPrevious)
                               || topology.node(nId) != topology.node(nPrevious)));
    }
    setMeters(lstShown, nMinWidth, vecNewBlock);
}

void ZuMeterFlowLayout::fitRowWidths(int nPanelWidth)
{
    // Never negative: QWidget would turn a negative fixed width into 0
    // anyway, but warn about it once per meter and resize.
    QList<ZuCpuInfoWidget *> lstMeters;
    for (int i = 0; i < count(); ++i) {
        if (ZuCpuInfoWidget *pMeter = qobject_cast<ZuCpuInfoWidget *>(itemAt(i)->widget()))
            lstMeters.append(pMeter);
    }
    const int nWidth = meterWidth(lstMeters.size(), nPanelWidth);
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        pMeter->setFixedWidth(nWidth);
}

template <typename Place>
int ZuMeterFlowLayout::arrange(int nColumns, Place place) const
{
    int nColumn = 0;
    int nRow = 0;
    const int nMeters = count();
    const bool bOneRow = nColumns >= nMeters;
    for (int i = 0; i < nMeters; ++i) {
        if (i > 0 && (nColumn == nColumns || (m_vecNewBlock.value(i) && !bOneRow))) {
            nColumn = 0;
            ++nRow;
        }
        place(i, nColumn, nRow);
        ++nColumn;
    }
    return nMeters == 0 ? 0 : nRow + 1;
}

int ZuMeterFlowLayout::rowsFor(int nPanelWidth) const
{
    const Geometry geometry = geometryFor(count(), nPanelWidth, m_nMinWidth);
    return arrange(geometry.nColumns, [](int, int, int) {});
}

int ZuMeterFlowLayout::heightForWidth(int nWidth) const
{
    if (!isWrapped())
        return QHBoxLayout::heightForWidth(nWidth);
    const int nRows = rowsFor(nWidth);
    if (nRows == 0)
        return 2 * s_nMargin;
    return 2 * s_nMargin + nRows * s_nMeterHeight + (nRows - 1) * s_nSpacing;
}

int ZuMeterFlowLayout::minimumHeightForWidth(int nWidth) const
{
    return isWrapped() ? heightForWidth(nWidth) : QHBoxLayout::minimumHeightForWidth(nWidth);
}

bool ZuMeterFlowLayout::hasHeightForWidth() const
{
    return isWrapped() || QHBoxLayout::hasHeightForWidth();
}

QSize ZuMeterFlowLayout::sizeHint() const
{
    if (!isWrapped())
        return QHBoxLayout::sizeHint();
    // As wide as every meter at its minimum in one row.
    const int nMeters = count();
    const int nWidth = 2 * s_nMargin + nMeters * m_nMinWidth + qMax(0, nMeters - 1) * s_nSpacing;
    return QSize(nWidth, heightForWidth(nWidth));
}

QSize ZuMeterFlowLayout::minimumSize() const
{
    if (!isWrapped())
        return QHBoxLayout::minimumSize();
    // No width, as for the single row; the height of the current width.
    return QSize(0, heightForWidth(geometry().width() > 0 ? geometry().width() : sizeHint().width()));
}

QSize ZuMeterFlowLayout::maximumSize() const
{
    return isWrapped() ? QLayout::maximumSize() : QHBoxLayout::maximumSize();
}

Qt::Orientations ZuMeterFlowLayout::expandingDirections() const
{
    return isWrapped() ? Qt::Orientations() : QHBoxLayout::expandingDirections();
}

void ZuMeterFlowLayout::setGeometry(const QRect &rect)
{
    if (!isWrapped()) {
        QHBoxLayout::setGeometry(rect);
        return;
    }
    QLayout::setGeometry(rect);
    const Geometry geometry = geometryFor(count(), rect.width(), m_nMinWidth);
    const int nLeft = rect.x() + s_nMargin;
    const int nTop = rect.y() + s_nMargin;
    arrange(geometry.nColumns, [&](int i, int nColumn, int nRow) {
        QWidget *pMeter = itemAt(i)->widget();
        if (!pMeter)
            return;
        // The meters' width is fixed, as in the single row, so that their
        // histories know it.
        if (pMeter->minimumWidth() != geometry.nMeterWidth || pMeter->maximumWidth() != geometry.nMeterWidth)
            pMeter->setFixedWidth(geometry.nMeterWidth);
        pMeter->setGeometry(nLeft + nColumn * (geometry.nMeterWidth + s_nSpacing),
                            nTop + nRow * (s_nMeterHeight + s_nSpacing),
                            geometry.nMeterWidth, s_nMeterHeight);
    });
}
