#include "zumeterflowlayout.h"

#include <QtWidgets/QWidget>

namespace {

// The rule's share of each meter before its limits.
int shareOf(int nColumns, int nPanelWidth)
{
    const int nContent = nPanelWidth - 2 * ZuMeterFlowLayout::s_nMargin;
    return (nContent - ZuMeterFlowLayout::s_nSpacing * (nColumns - 1)) / nColumns;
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

ZuMeterFlowLayout::ZuMeterFlowLayout(int nMinWidth)
    : m_nMinWidth(nMinWidth)
{
    setContentsMargins(s_nMargin, s_nMargin, s_nMargin, s_nMargin);
    setSpacing(s_nSpacing);
}

ZuMeterFlowLayout::~ZuMeterFlowLayout()
{
    while (!m_lstItems.isEmpty())
        delete m_lstItems.takeFirst();
}

void ZuMeterFlowLayout::addMeter(QWidget *pMeter, bool bNewBlock)
{
    addChildWidget(pMeter);
    m_lstItems.append(new QWidgetItem(pMeter));
    m_lstNewBlock.append(bNewBlock);
    invalidate();
}

void ZuMeterFlowLayout::addItem(QLayoutItem *pItem)
{
    m_lstItems.append(pItem);
    m_lstNewBlock.append(false);
}

QLayoutItem *ZuMeterFlowLayout::itemAt(int nIndex) const
{
    return m_lstItems.value(nIndex);
}

QLayoutItem *ZuMeterFlowLayout::takeAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_lstItems.size())
        return 0;
    m_lstNewBlock.removeAt(nIndex);
    return m_lstItems.takeAt(nIndex);
}

int ZuMeterFlowLayout::count() const
{
    return m_lstItems.size();
}

template <typename Place>
int ZuMeterFlowLayout::arrange(int nColumns, Place place) const
{
    int nColumn = 0;
    int nRow = 0;
    const bool bOneRow = nColumns >= m_lstItems.size();
    for (int i = 0; i < m_lstItems.size(); ++i) {
        if (i > 0 && (nColumn == nColumns || (m_lstNewBlock.at(i) && !bOneRow))) {
            nColumn = 0;
            ++nRow;
        }
        place(i, nColumn, nRow);
        ++nColumn;
    }
    return m_lstItems.isEmpty() ? 0 : nRow + 1;
}

int ZuMeterFlowLayout::rowsFor(int nPanelWidth) const
{
    const Geometry geometry = geometryFor(m_lstItems.size(), nPanelWidth, m_nMinWidth);
    return arrange(geometry.nColumns, [](int, int, int) {});
}

int ZuMeterFlowLayout::heightForWidth(int nWidth) const
{
    const int nRows = rowsFor(nWidth);
    if (nRows == 0)
        return 2 * s_nMargin;
    return 2 * s_nMargin + nRows * s_nMeterHeight + (nRows - 1) * s_nSpacing;
}

bool ZuMeterFlowLayout::hasHeightForWidth() const
{
    return true;
}

QSize ZuMeterFlowLayout::sizeHint() const
{
    // As wide as every meter at its minimum in one row.
    const int nMeters = m_lstItems.size();
    const int nWidth = 2 * s_nMargin + nMeters * m_nMinWidth + qMax(0, nMeters - 1) * s_nSpacing;
    return QSize(nWidth, heightForWidth(nWidth));
}

QSize ZuMeterFlowLayout::minimumSize() const
{
    // No width, as for the single row; the height of the current width.
    return QSize(0, heightForWidth(geometry().width() > 0 ? geometry().width() : sizeHint().width()));
}

Qt::Orientations ZuMeterFlowLayout::expandingDirections() const
{
    return Qt::Orientations();
}

void ZuMeterFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const Geometry geometry = geometryFor(m_lstItems.size(), rect.width(), m_nMinWidth);
    const int nLeft = rect.x() + s_nMargin;
    const int nTop = rect.y() + s_nMargin;
    arrange(geometry.nColumns, [&](int i, int nColumn, int nRow) {
        QWidget *pMeter = m_lstItems.at(i)->widget();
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
