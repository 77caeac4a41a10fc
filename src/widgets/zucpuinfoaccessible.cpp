#include "zucpuinfoaccessible.h"
#include "zucpuinfoex.h"
#include "zucpuinfowidget.h"
#include "zucpuinfownd.h"
#include "zuprocessortopology.h"

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QtNumeric>
#include <QtGui/QAccessible>
#include <QtGui/QKeySequence>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QWidget>

namespace {

// The accessible value of a load figure: 0 while there is none.
int shownValueOf(int nPercent)
{
    return qMax(0, nPercent);
}

} // namespace

// A meter as assistive technologies see it: a progress bar from 0 to 100
// whose value is the newest load, which no one can set, with the toggle as
// an action while the meter offers its button. A friend of the meter, so
// that it reads the meter's state where the meter keeps it.
class ZuCpuInfoWidgetAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ZuCpuInfoWidgetAccessible(ZuCpuInfoWidget *pMeter)
        : QAccessibleWidget(pMeter, QAccessible::ProgressBar)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The focus frame is a child widget of the meter, but part of its
    // look, not an object of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return 0; }

    QVariant currentValue() const override { return QVariant(shownValue()); }
    // The value is measured, not chosen.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return QVariant(100); }
    QVariant minimumValue() const override { return QVariant(0); }
    QVariant minimumStepSize() const override { return QVariant(1); }

    // The toggle comes first, as the action that a screen reader offers
    // by default; its name is the text of the tooltip, translated.
    QStringList actionNames() const override
    {
        QStringList lstNames;
        if (meter()->buttonOffered())
            lstNames << toggleName();
        return lstNames + QAccessibleWidget::actionNames();
    }

    QString localizedActionName(const QString &strAction) const override
    {
        if (isToggle(strAction))
            return strAction;
        return QAccessibleWidget::localizedActionName(strAction);
    }

    QString localizedActionDescription(const QString &strAction) const override
    {
        if (isToggle(strAction))
            return strAction;
        return QAccessibleWidget::localizedActionDescription(strAction);
    }

    // The space bar toggles the meter that has the focus.
    QStringList keyBindingsForAction(const QString &strAction) const override
    {
        if (isToggle(strAction))
            return QStringList(QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText));
        return QAccessibleWidget::keyBindingsForAction(strAction);
    }

    void doAction(const QString &strAction) override
    {
        if (isToggle(strAction))
            meter()->toggleByUser();
        else
            QAccessibleWidget::doAction(strAction);
    }

private:
    ZuCpuInfoWidget *meter() const { return static_cast<ZuCpuInfoWidget *>(widget()); }

    // While there is no load figure (no sample yet, or one that is not a
    // number), the value is 0 and the description says so.
    int shownValue() const { return shownValueOf(ZuCpuInfoAccessible::loadPercent(meter()->m_queCpuInfo)); }

    QString toggleName() const
    {
        return meter()->m_bEnabled ? ZuCpuInfoWidget::tr("Disable CPU") : ZuCpuInfoWidget::tr("Enable CPU");
    }

    // Only while the button is offered, and only by the name that the
    // toggle has now.
    bool isToggle(const QString &strAction) const
    {
        return meter()->buttonOffered() && strAction == toggleName();
    }
};

namespace {

QAccessibleInterface *accessibleFactory(const QString &strClassName, QObject *pObject)
{
    // Matched by the class name alone, not by inheritance: Qt asks again
    // for every base class, so a subclass whose own interface the host
    // provides keeps it, and any other subclass gets these.
    if (!pObject || !pObject->isWidgetType())
        return 0;
    if (strClassName == QLatin1String("ZuCpuInfoWidget"))
        return new ZuCpuInfoWidgetAccessible(static_cast<ZuCpuInfoWidget *>(pObject));
    if (strClassName == QLatin1String("ZuCpuInfoWnd"))
        return new QAccessibleWidget(static_cast<QWidget *>(pObject), QAccessible::Grouping);
    return 0;
}

QString panelName()
{
    //: Accessible name of the panel, the group of all processors' load meters.
    return ZuCpuInfoWnd::tr("Processors");
}

// Renews the panel's name when the application changes its language, as
// long as the name is still the one given here.
class PanelNameKeeper : public QObject
{
public:
    explicit PanelNameKeeper(QWidget *pPanel)
        : QObject(pPanel)
        , m_strGiven(panelName())
    {
        pPanel->setAccessibleName(m_strGiven);
        pPanel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *pObject, QEvent *e) override
    {
        if (e->type() == QEvent::LanguageChange && pObject == parent()) {
            QWidget *pPanel = static_cast<QWidget *>(pObject);
            const QString strName = panelName();
            if (pPanel->accessibleName() == m_strGiven && strName != m_strGiven) {
                m_strGiven = strName;
                pPanel->setAccessibleName(strName);
            }
        }
        return false;
    }

private:
    QString m_strGiven;
};

} // namespace

namespace ZuCpuInfoAccessible {

void installFactory()
{
    static const bool s_bInstalled = (QAccessible::installFactory(&accessibleFactory), true);
    Q_UNUSED(s_bInstalled);
}

void initPanel(QWidget *pPanel)
{
    installFactory();
    new PanelNameKeeper(pPanel);
}

void showPlaces(const QList<ZuCpuInfoWidget *> &lstMeters, const ZuProcessorTopology &topology)
{
    if (!topology.hasStructure())
        return;
    for (int i = 0; i < lstMeters.size(); ++i) {
        const int nId = CZuCpuInfoEx::GetProcessorId(i);
        lstMeters.at(i)->setPlaceText(topology.placeText(nId));
        lstMeters.at(i)->setCapacityGroupText(topology.capacityGroupText(topology.capacityGroup(nId)));
    }
}

int loadPercent(const QQueue<float> &queCpuInfo)
{
    if (queCpuInfo.isEmpty())
        return -1;
    const float v = queCpuInfo.last();
    if (qIsNaN(v))
        return -1;
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 100;
    return qRound(v * 100.0f);
}

void announceLoad(QWidget *pMeter, int nPercentBefore, int nPercentNow)
{
    const int nValue = shownValueOf(nPercentNow);
    if (nValue == shownValueOf(nPercentBefore))
        return;
    QAccessibleValueChangeEvent event(pMeter, QVariant(nValue));
    QAccessible::updateAccessibility(&event);
}

} // namespace ZuCpuInfoAccessible
