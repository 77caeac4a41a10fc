#ifndef PANELTESTSUPPORT_H
#define PANELTESTSUPPORT_H

// What the panel tests need to look at a panel from outside: its meters in
// layout order, what a meter shows, real mouse input on a meter's button.

#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessorset.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QTimer>
#include <QtCore/QVector>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QLayout>
#include <QtTest/QTest>

#include <vector>

namespace PanelTest {

// The set a list text names ("0-3,8"); a bad list in a test is the test's fault.
inline ZuProcessorSet setOf(const QString &strList)
{
    bool bOk = false;
    const ZuProcessorSet set = ZuProcessorSet::fromListText(strList, &bOk);
    if (!bOk)
        qFatal("bad processor list in a test: %s", qPrintable(strList));
    return set;
}

// The ids a list text names, in increasing order.
inline std::vector<int> idsOf(const QString &strList)
{
    const QVector<int> vecIds = setOf(strList).toVector();
    return std::vector<int>(vecIds.begin(), vecIds.end());
}

// Meters in the order of the panel's layout, which is processor order.
inline QList<ZuCpuInfoWidget *> metersOf(const ZuCpuInfoWnd &panel)
{
    QList<ZuCpuInfoWidget *> lstMeters;
    QLayout *pLayout = panel.layout();
    for (int i = 0; pLayout && i < pLayout->count(); ++i) {
        if (ZuCpuInfoWidget *pMeter = qobject_cast<ZuCpuInfoWidget *>(pLayout->itemAt(i)->widget()))
            lstMeters.append(pMeter);
    }
    return lstMeters;
}

inline QTimer *timerOf(const ZuCpuInfoWnd &panel)
{
    return panel.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Delivers a resize event of the given width, as a layout would.
inline void resizePanel(ZuCpuInfoWnd &panel, int nWidth)
{
    QResizeEvent e(QSize(nWidth, 22), panel.size());
    QCoreApplication::sendEvent(&panel, &e);
}

// The centre of a meter's button square, in the meter's coordinates.
inline QPoint buttonCentre(const ZuCpuInfoWidget *pMeter)
{
    return QPoint(pMeter->width() - 10, 10);
}

inline void moveMouse(ZuCpuInfoWidget *pMeter, const QPoint &pt)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pt), QPointF(pMeter->mapToGlobal(pt)),
                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pMeter, &e);
}

// A user's click in the middle of the meter's button square.
inline void clickButton(ZuCpuInfoWidget *pMeter)
{
    QTest::mouseClick(pMeter, Qt::LeftButton, Qt::NoModifier, buttonCentre(pMeter));
}

const QRgb MarkerColour = 0xffff00ff;

// The meter drawn alone on a magenta canvas; a meter that paints nothing
// leaves the canvas as it was.
inline QImage renderMeter(ZuCpuInfoWidget *pMeter)
{
    QImage image(pMeter->size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    image.fill(MarkerColour);
    pMeter->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

inline bool isBarColour(QRgb rgb)
{
    return rgb == qRgb(7, 216, 0) || rgb == qRgb(94, 140, 94);
}

// How many of the rightmost columns hold a full bar: the number of
// samples of full load the meter has drawn.
inline int fullColumnsAtRight(const QImage &image)
{
    int nColumns = 0;
    for (int x = image.width() - 1; x >= 0; --x) {
        bool bFull = true;
        for (int y = 0; y < image.height() && bFull; ++y)
            bFull = isBarColour(image.pixel(x, y));
        if (!bFull)
            break;
        ++nColumns;
    }
    return nColumns;
}

struct MeterLook
{
    bool bPainted;      // the meter has a sample and draws its graph
    bool bEnabledLook;  // drawn in the enabled colours
    bool bOffered;      // the button glyph shows while the pointer is on it
    bool bUnavailable;  // drawn in the look of a processor that cannot be used
};

// Puts the pointer on the button square, draws the meter and takes the
// pointer away again. The glyph shows only where the button is offered.
// Needs a meter that has a sample and is wider than its button square.
inline MeterLook lookOf(ZuCpuInfoWidget *pMeter)
{
    moveMouse(pMeter, buttonCentre(pMeter));
    const QImage image = renderMeter(pMeter);
    moveMouse(pMeter, QPoint(0, pMeter->height() - 1));

    int nEnabledPattern = 0;
    int nDisabledPattern = 0;
    int nHatch = 0;
    int nGlyph = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            if (rgb == qRgb(22, 118, 0))
                ++nEnabledPattern;
            else if (rgb == qRgb(128, 128, 128))
                ++nDisabledPattern;
            else if (rgb == qRgb(170, 170, 170))
                ++nHatch;
            else if (rgb == qRgb(255, 0, 0) || rgb == qRgb(0, 255, 0))
                ++nGlyph;
        }
    }
    MeterLook look;
    look.bPainted = nEnabledPattern + nDisabledPattern + nHatch > 0;
    look.bEnabledLook = nEnabledPattern > 0 && nDisabledPattern == 0 && nHatch == 0;
    look.bOffered = nGlyph > 0;
    look.bUnavailable = nHatch > 0 && nEnabledPattern + nDisabledPattern == 0;
    return look;
}

// One character per meter: '1' where the meter shows the enabled look
// (bLooks) or offers its button (!bLooks), '0' elsewhere, '-' for a meter
// that draws nothing; with bLooks, 'x' for the look of a processor that
// cannot be used.
inline QString lookString(const ZuCpuInfoWnd &panel, bool bLooks)
{
    QString str;
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    for (int i = 0; i < lstMeters.size(); ++i) {
        const MeterLook look = lookOf(lstMeters.at(i));
        if (!look.bPainted)
            str += QLatin1Char('-');
        else if (bLooks && look.bUnavailable)
            str += QLatin1Char('x');
        else
            str += QLatin1Char((bLooks ? look.bEnabledLook : look.bOffered) ? '1' : '0');
    }
    return str;
}

} // namespace PanelTest

#endif // PANELTESTSUPPORT_H
