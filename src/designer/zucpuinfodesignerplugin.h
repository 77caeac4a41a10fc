#ifndef ZUCPUINFODESIGNERPLUGIN_H
#define ZUCPUINFODESIGNERPLUGIN_H

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QtPlugin>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class QPainter;
class QRect;

// One of the component's widgets as Qt Designer offers it: its entry in
// the widget box, the XML that a new instance in a form starts from, and
// the function that builds the widget for the form.
class ZuCpuInfoDesignerWidget : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    struct Description
    {
        const char *pszClassName;
        const char *pszIncludeFile;
        const char *pszObjectName;  // of a new instance in a form
        QSize sizeInForm;           // of a new instance in a form
        const char *pszToolTip;
        const char *pszWhatsThis;
        QWidget *(*create)(QWidget *parent);
        void (*paintIcon)(QPainter &painter, const QRect &rcIcon);
    };

    ZuCpuInfoDesignerWidget(const Description &description, QObject *parent);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *core) override;
    QString domXml() const override;

private:
    Description m_description;
    bool m_bInitialized;
};

// The plugin that Designer (and QUiLoader) loads: the meter and the panel.
class ZuCpuInfoDesignerPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit ZuCpuInfoDesignerPlugin(QObject *parent = nullptr);

    QList<QDesignerCustomWidgetInterface *> customWidgets() const override;

private:
    QList<QDesignerCustomWidgetInterface *> m_lstWidgets;
};

#endif // ZUCPUINFODESIGNERPLUGIN_H
