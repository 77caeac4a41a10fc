#include "zucpuinfodesignerplugin.h"

#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"
#include "zumetercolors.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QBrush>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QPixmap>

namespace {

const int kIconSize = 32;

QWidget *createMeter(QWidget *parent)
{
    return new ZuCpuInfoWidget(parent);
}

// The panel is built without a parent, as a host builds it, and then put
// into the form.
QWidget *createPanel(QWidget *parent)
{
    ZuCpuInfoWnd *pPanel = new ZuCpuInfoWnd;
    pPanel->setParent(parent);
    return pPanel;
}

// A meter in miniature, in the colours of an enabled meter: the checkered
// background and a few bars of load.
void paintMiniMeter(QPainter &painter, const QRect &rc, const int *pnBarPercent, int nBars)
{
    const ZuMeterColors::Look &look = ZuMeterColors::standard().enabledLook;
    painter.fillRect(rc, look.backgroundColor);
    painter.fillRect(rc, QBrush(look.patternColor, Qt::Dense4Pattern));
    painter.setPen(look.barColor);
    for (int x = rc.right(), i = 0; x >= rc.left(); --x, ++i) {
        const int nHeight = rc.height() * pnBarPercent[i % nBars] / 100;
        if (nHeight > 0)
            painter.drawLine(x, rc.bottom(), x, rc.bottom() - nHeight + 1);
    }
}

void paintMeterIcon(QPainter &painter, const QRect &rcIcon)
{
    static const int s_anLoad[] = { 70, 55, 80, 35, 20, 45, 60, 25, 10, 30, 50 };
    const QRect rc(rcIcon.left(), rcIcon.center().y() - 7, rcIcon.width(), 14);
    paintMiniMeter(painter, rc, s_anLoad, int(sizeof(s_anLoad) / sizeof(s_anLoad[0])));
    // The button's cross, as it shows under the pointer.
    painter.setPen(QPen(QBrush(ZuMeterColors::standard().enabledLook.glyphColor), 1.0));
    painter.drawRect(rc.right() - 9, rc.top() + 2, 8, 8);
    painter.drawLine(rc.right() - 7, rc.top() + 4, rc.right() - 3, rc.top() + 8);
    painter.drawLine(rc.right() - 3, rc.top() + 4, rc.right() - 7, rc.top() + 8);
}

void paintPanelIcon(QPainter &painter, const QRect &rcIcon)
{
    static const int s_anLoad[][4] = { { 80, 60, 90, 70 }, { 20, 35, 10, 25 }, { 50, 65, 40, 55 } };
    const int nMeterWidth = (rcIcon.width() - 2) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRect rc(rcIcon.left() + i * (nMeterWidth + 1), rcIcon.center().y() - 7, nMeterWidth, 14);
        paintMiniMeter(painter, rc, s_anLoad[i], 4);
    }
}

QString domXmlFor(const char *pszClassName, const char *pszObjectName, const QSize &size)
{
    return QString::fromLatin1(
               "<ui language=\"c++\">\n"
               " <widget class=\"%1\" name=\"%2\">\n"
               "  <property name=\"geometry\">\n"
               "   <rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect>\n"
               "  </property>\n"
               " </widget>\n"
               "</ui>\n")
        .arg(QLatin1String(pszClassName), QLatin1String(pszObjectName))
        .arg(size.width())
        .arg(size.height());
}

const ZuCpuInfoDesignerWidget::Description s_meterDescription = {
    "ZuCpuInfoWidget",
    "zucpuinfowidget.h",
    "cpuMeter",
    QSize(80, 20),
    "Load meter of one processor",
    "The load meter of one processor: a bar graph, 20 pixels high, of its "
    "most recent load, newest at the right, one column per sample. Feed it "
    "with addCpuInfo(float) once a second. Its enable/disable button in the "
    "top-right corner (or the space bar, once it has the focus) emits "
    "enableState(int,int) with the new state and the index set by "
    "setQueueIndex(int). The colorScheme property chooses its own classic "
    "colours, the palette's, or high-contrast ones.",
    createMeter,
    paintMeterIcon,
};

const ZuCpuInfoDesignerWidget::Description s_panelDescription = {
    "ZuCpuInfoWnd",
    "zucpuinfownd.h",
    "cpuInfoPanel",
    QSize(200, 22),
    "Processor panel: a load meter per processor, refreshed once a second",
    "A row of load meters, one per logical processor of the machine, "
    "refreshed once a second. Emits totleCpuUsage(QString) with the mean load "
    "after every refresh and cpuAffinityChanged(int) with the mask of the "
    "enabled processors whenever the user switches one on or off. Set the "
    "enabled processors with setCpuEnableNumber(int) or setCpuAffinity(int); "
    "read them with cpuMask(). The colorScheme property sets the colours of "
    "every meter.",
    createPanel,
    paintPanelIcon,
};

} // namespace

ZuCpuInfoDesignerWidget::ZuCpuInfoDesignerWidget(const Description &description, QObject *parent)
    : QObject(parent)
    , m_description(description)
    , m_bInitialized(false)
{
}

QString ZuCpuInfoDesignerWidget::name() const
{
    return QLatin1String(m_description.pszClassName);
}

QString ZuCpuInfoDesignerWidget::group() const
{
    return QLatin1String("ZuCpuInfo");
}

QString ZuCpuInfoDesignerWidget::toolTip() const
{
    return QLatin1String(m_description.pszToolTip);
}

QString ZuCpuInfoDesignerWidget::whatsThis() const
{
    return QLatin1String(m_description.pszWhatsThis);
}

QString ZuCpuInfoDesignerWidget::includeFile() const
{
    return QLatin1String(m_description.pszIncludeFile);
}

QIcon ZuCpuInfoDesignerWidget::icon() const
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        m_description.paintIcon(painter, image.rect());
    }
    return QIcon(QPixmap::fromImage(image));
}

bool ZuCpuInfoDesignerWidget::isContainer() const
{
    return false;
}

QWidget *ZuCpuInfoDesignerWidget::createWidget(QWidget *parent)
{
    return m_description.create(parent);
}

bool ZuCpuInfoDesignerWidget::isInitialized() const
{
    return m_bInitialized;
}

void ZuCpuInfoDesignerWidget::initialize(QDesignerFormEditorInterface *)
{
    m_bInitialized = true;
}

QString ZuCpuInfoDesignerWidget::domXml() const
{
    return domXmlFor(m_description.pszClassName, m_description.pszObjectName, m_description.sizeInForm);
}

ZuCpuInfoDesignerPlugin::ZuCpuInfoDesignerPlugin(QObject *parent)
    : QObject(parent)
{
    m_lstWidgets.append(new ZuCpuInfoDesignerWidget(s_meterDescription, this));
    m_lstWidgets.append(new ZuCpuInfoDesignerWidget(s_panelDescription, this));
}

QList<QDesignerCustomWidgetInterface *> ZuCpuInfoDesignerPlugin::customWidgets() const
{
    return m_lstWidgets;
}
