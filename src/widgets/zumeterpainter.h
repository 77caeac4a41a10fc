#ifndef ZUMETERPAINTER_H
#define ZUMETERPAINTER_H

#include "zumetercolors.h"

#include <QtCore/QQueue>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QVector>

class QPainter;

// Draws a load meter of the given size on an open painter, whose origin is
// the meter's top-left corner: the graph of a history of load fractions
// (oldest first), one column per sample with the newest at the right, and
// the enable/disable button's glyph in the bottom-right corner. Made for
// one paint pass; it keeps nothing of the meter.
//
// On a scaled device (a device pixel ratio above 1, a scaled render) the
// meter looks like the unscaled one magnified.
class ZuMeterPainter
{
public:
    ZuMeterPainter(QPainter &painter, const QSize &size, const ZuMeterColors &colors);

    // The background over the whole meter and a bar for each of the newest
    // samples, as many as there are columns. A bar fills its column from
    // the row h - h * sample (in double precision, truncated) down to the
    // bottom; a sample that is not a number draws none. Only what lies in
    // rcPaint has to be drawn; the painter's clip decides what changes.
    // In a look with a frame, the frame takes the meter's outermost pixels
    // and the graph, columns and rows, lies inside it.
    void paintGraph(const QQueue<float> &queCpuInfo, bool bEnabled, const QRect &rcPaint);
    void paintGraph(const QQueue<float> &queCpuInfo, const ZuMeterColors::Look &look, const QRect &rcPaint);

    // Over a graph that paintGraph() drew with look: the columns that have
    // a valid split in pSplits (newest last, as the loads) show it instead
    // of their load, stacked from the bottom in the order of stackOrder(),
    // each kind's rows from h - h * (the fractions so far) as the bars are;
    // idle is left background. Where pOwnShares has a value for a column,
    // the rows of its lowest h * share (the same rounding) are shaded as
    // the process's own work (ZuInsightColors). Either may be null.
    void paintInsight(const QQueue<float> &queCpuInfo, const QQueue<ZuCpuTimeSplit> *pSplits,
                      const QQueue<float> *pOwnShares, const ZuMeterColors::Look &look,
                      const ZuInsightColors &insightColors);

    // The kinds a stacked column shows, from the bottom up.
    static const QVector<ZuCpuTimeSplit::Kind> &stackOrder();

    // The button's glyph over the graph: a square with a cross in the
    // enabled look, a square with a tick in the disabled look.
    void paintButtonGlyph(bool bEnabled);

    // The look of a processor the application cannot use, in place of the
    // graph: the hatched background over the whole meter, no bars.
    void paintUnavailable();

private:
    QPainter &m_painter;
    const QSize m_size;
    const ZuMeterColors &m_colors;
    const bool m_bScaled;
};

#endif // ZUMETERPAINTER_H
