// The Designer plugin loaded as Qt Designer loads it, its two widgets as
// the widget box lists them and as a form gets them.
#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaProperty>
#include <QtCore/QPluginLoader>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

#include <sched.h>
#ifdef ZU_HAVE_UITOOLS
#include <QtUiTools/QUiLoader>
#endif

namespace {

// The meters of a panel; the plugin's library reads the real processor
// count, which this test does not link.
QList<QWidget *> metersOf(QWidget *pPanel)
{
    QList<QWidget *> lstMeters;
    const QList<QWidget *> lstChildren = pPanel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *pChild : lstChildren) {
        if (qstrcmp(pChild->metaObject()->className(), "ZuCpuInfoWidget") == 0)
            lstMeters.append(pChild);
    }
    return lstMeters;
}

// The mask of a new panel on this machine: every processor this process
// may run on starts enabled, the processor at index i setting bit i % 32.
// Processors are numbered as their meters where they are all online,
// as on the machines these tests run on; a process confined by taskset or
// a container's cpuset has fewer.
int startMask(int nCount)
{
    cpu_set_t *pSet = CPU_ALLOC(nCount);
    const std::size_t nSize = CPU_ALLOC_SIZE(nCount);
    unsigned nMask = 0;
    if (pSet && sched_getaffinity(0, nSize, pSet) == 0) {
        for (int i = 0; i < nCount; ++i) {
            if (CPU_ISSET_S(i, nSize, pSet))
                nMask |= 1u << (unsigned(i) % 32u);
        }
    }
    CPU_FREE(pSet);
    return int(nMask);
}

} // namespace

class tst_DesignerPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void metaData();
    void widgetBoxEntry_data();
    void widgetBoxEntry();
    void createWidget_data();
    void createWidget();
    void panelThroughThePlugin();
    void formThroughUiLoader();

private:
    QDesignerCustomWidgetInterface *widget(const QString &strName) const;

    QPluginLoader m_loader;
    QDesignerCustomWidgetCollectionInterface *m_pCollection = nullptr;
};

void tst_DesignerPlugin::initTestCase()
{
    m_loader.setFileName(QStringLiteral(ZU_DESIGNER_PLUGIN));
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    m_pCollection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(m_loader.instance());
    QVERIFY(m_pCollection);

    QStringList lstNames;
    const QList<QDesignerCustomWidgetInterface *> lstWidgets = m_pCollection->customWidgets();
    for (QDesignerCustomWidgetInterface *pWidget : lstWidgets)
        lstNames << pWidget->name();
    QCOMPARE(lstNames, QStringList() << "ZuCpuInfoWidget" << "ZuCpuInfoWnd");
}

QDesignerCustomWidgetInterface *tst_DesignerPlugin::widget(const QString &strName) const
{
    const QList<QDesignerCustomWidgetInterface *> lstWidgets = m_pCollection->customWidgets();
    for (QDesignerCustomWidgetInterface *pWidget : lstWidgets) {
        if (pWidget->name() == strName)
            return pWidget;
    }
    return 0;
}

// What Designer reads before it loads the plugin at all.
void tst_DesignerPlugin::metaData()
{
    const QJsonObject metaData = m_loader.metaData();
    QCOMPARE(metaData.value(QStringLiteral("IID")).toString(),
             QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"));
    QCOMPARE(metaData.value(QStringLiteral("className")).toString(), QStringLiteral("ZuCpuInfoDesignerPlugin"));
}

void tst_DesignerPlugin::widgetBoxEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("includeFile");
    QTest::newRow("meter") << "ZuCpuInfoWidget" << "zucpuinfowidget.h";
    QTest::newRow("panel") << "ZuCpuInfoWnd" << "zucpuinfownd.h";
}

void tst_DesignerPlugin::widgetBoxEntry()
{
    QFETCH(QString, name);
    QFETCH(QString, includeFile);

    QDesignerCustomWidgetInterface *pWidget = widget(name);
    QVERIFY(pWidget);
    QCOMPARE(pWidget->group(), QStringLiteral("ZuCpuInfo"));
    QCOMPARE(pWidget->includeFile(), includeFile);
    QVERIFY(!pWidget->isContainer());
    QVERIFY(!pWidget->toolTip().isEmpty());
    QVERIFY(pWidget->whatsThis().size() > pWidget->toolTip().size());

    pWidget->initialize(0);
    QVERIFY(pWidget->isInitialized());

    // Drawn, not blank.
    const QIcon icon = pWidget->icon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    int nOpaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            nOpaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
    }
    QVERIFY2(nOpaque > image.width() * image.height() / 4, qPrintable(QString::number(nOpaque)));

    // The XML a new instance starts from: one widget of the class, named.
    QXmlStreamReader xml(pWidget->domXml());
    QString strClass;
    QString strObjectName;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget")) {
            strClass = xml.attributes().value(QLatin1String("class")).toString();
            strObjectName = xml.attributes().value(QLatin1String("name")).toString();
            break;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(strClass, name);
    QVERIFY(!strObjectName.isEmpty());
}

void tst_DesignerPlugin::createWidget_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("meter") << "ZuCpuInfoWidget";
    QTest::newRow("panel") << "ZuCpuInfoWnd";
}

void tst_DesignerPlugin::createWidget()
{
    QFETCH(QString, name);

    QWidget form;
    QWidget *pWidget = widget(name)->createWidget(&form);
    QVERIFY(pWidget);
    QCOMPARE(QString::fromLatin1(pWidget->metaObject()->className()), name);
    QCOMPARE(pWidget->parentWidget(), &form);
    QVERIFY(!pWidget->isWindow());

    form.resize(300, 60);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(pWidget->isVisible());
}

// The panel built by the plugin works as one built by a host.
void tst_DesignerPlugin::panelThroughThePlugin()
{
    QWidget form;
    QWidget *pPanel = widget(QStringLiteral("ZuCpuInfoWnd"))->createWidget(&form);
    QVERIFY(pPanel);
    const int nMeters = metersOf(pPanel).size();
    QVERIFY(nMeters >= 1);

    int nMask = 0;
    QVERIFY(QMetaObject::invokeMethod(pPanel, "cpuMask", Q_RETURN_ARG(int, nMask)));
    QCOMPARE(nMask, startMask(nMeters));

    QSignalSpy spy(pPanel, SIGNAL(totleCpuUsage(QString)));
    QVERIFY(QMetaObject::invokeMethod(pPanel, "showCpuUsage"));
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.at(0).at(0).toString().startsWith(QLatin1String("CPU:")));
}

// A form loaded at run time gets both widgets from the plugin, the panel
// included, which QUiLoader builds through createWidget().
void tst_DesignerPlugin::formThroughUiLoader()
{
#ifndef ZU_HAVE_UITOOLS
    QSKIP("built without Qt's UiTools module");
#else
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QFileInfo(QStringLiteral(ZU_DESIGNER_PLUGIN)).absolutePath());
    const QStringList lstAvailable = loader.availableWidgets();
    QVERIFY(lstAvailable.contains(QStringLiteral("ZuCpuInfoWidget")));
    QVERIFY(lstAvailable.contains(QStringLiteral("ZuCpuInfoWnd")));

    QByteArray form(
        "<ui version=\"4.0\">\n"
        " <class>Form</class>\n"
        " <widget class=\"QWidget\" name=\"Form\">\n"
        "  <layout class=\"QVBoxLayout\" name=\"layout\">\n"
        "   <item><widget class=\"ZuCpuInfoWnd\" name=\"cpuInfoPanel\">"
        "<property name=\"colorScheme\"><enum>ZuCpuInfoWidget::HighContrastColors</enum></property>"
        "</widget></item>\n"
        "   <item><widget class=\"ZuCpuInfoWidget\" name=\"cpuMeter\">"
        "<property name=\"colorScheme\"><enum>ZuCpuInfoWidget::PaletteColors</enum></property>"
        "</widget></item>\n"
        "  </layout>\n"
        " </widget>\n"
        " <customwidgets>\n"
        "  <customwidget><class>ZuCpuInfoWnd</class><extends>QWidget</extends>"
        "<header>zucpuinfownd.h</header></customwidget>\n"
        "  <customwidget><class>ZuCpuInfoWidget</class><extends>QWidget</extends>"
        "<header>zucpuinfowidget.h</header></customwidget>\n"
        " </customwidgets>\n"
        "</ui>\n");
    QBuffer buffer(&form);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QWidget host;
    QWidget *pForm = loader.load(&buffer, &host);
    QVERIFY2(pForm, qPrintable(loader.errorString()));

    QWidget *pPanel = pForm->findChild<QWidget *>(QStringLiteral("cpuInfoPanel"));
    QWidget *pMeter = pForm->findChild<QWidget *>(QStringLiteral("cpuMeter"));
    QVERIFY(pPanel);
    QVERIFY(pMeter);
    QCOMPARE(pPanel->metaObject()->className(), "ZuCpuInfoWnd");
    QCOMPARE(pMeter->metaObject()->className(), "ZuCpuInfoWidget");
    QCOMPARE(pPanel->parentWidget(), pForm);
    QCOMPARE(pForm->layout()->indexOf(pPanel), 0);
    QVERIFY(!metersOf(pPanel).isEmpty());
    // The colour scheme, a property that Designer lists, reaches the panel's
    // meters and the meter. Compared by key: this test does not link the
    // library that declares the enumeration.
    const auto schemeOf = [](const QWidget *pWidget) {
        const QMetaProperty metaProperty =
            pWidget->metaObject()->property(pWidget->metaObject()->indexOfProperty("colorScheme"));
        return QByteArray(metaProperty.enumerator().valueToKey(metaProperty.read(pWidget).toInt()));
    };
    for (const QWidget *pPanelMeter : metersOf(pPanel))
        QCOMPARE(schemeOf(pPanelMeter), QByteArray("HighContrastColors"));
    QCOMPARE(schemeOf(pMeter), QByteArray("PaletteColors"));
#endif
}

QTEST_MAIN(tst_DesignerPlugin)
#include "tst_designerplugin.moc"
