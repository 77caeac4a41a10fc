// Forms built by uic-generated code, as a host application compiles them.
#include "ui_meterform.h"
#include "ui_panelform.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

class tst_DesignerForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void meterForm();
    void panelForm();
};

// Two meters in a layout, the first one's enableState connected to the
// second one's addCpuInfo() by the form.
void tst_DesignerForm::meterForm()
{
    QWidget host;
    Ui::MeterForm ui;
    ui.setupUi(&host);

    QVERIFY(ui.firstMeter);
    QVERIFY(ui.secondMeter);
    QCOMPARE(ui.firstMeter->parentWidget(), &host);
    QCOMPARE(ui.secondMeter->objectName(), QStringLiteral("secondMeter"));
    QCOMPARE(host.layout()->indexOf(ui.firstMeter), 0);
    QCOMPARE(host.layout()->indexOf(ui.secondMeter), 1);
    // The form sets the second meter's colour scheme, the first keeps its own.
    QCOMPARE(ui.firstMeter->colorScheme(), ZuCpuInfoWidget::ClassicColors);
    QCOMPARE(ui.secondMeter->colorScheme(), ZuCpuInfoWidget::HighContrastColors);

    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(ui.firstMeter->height(), 20);
    QVERIFY(ui.firstMeter->width() > 20);

    QSignalSpy spy(ui.firstMeter, SIGNAL(enableState(int,int)));
    QCOMPARE(ui.secondMeter->accessibleDescription(), QStringLiteral("Enabled"));
    QTest::mouseClick(ui.firstMeter, Qt::LeftButton, Qt::NoModifier,
                      QPoint(ui.firstMeter->width() - 10, 10));
    QCOMPARE(spy.count(), 1);
    // The form's connection fed the second meter a sample of 0.
    QCOMPARE(ui.secondMeter->accessibleDescription(), QStringLiteral("Load 0%, enabled"));
}

// The panel, its mean load shown in a label by the form's connection.
void tst_DesignerForm::panelForm()
{
    QWidget host;
    Ui::PanelForm ui;
    ui.setupUi(&host);
    QVERIFY(ui.cpuInfoPanel);
    QCOMPARE(ui.cpuInfoPanel->parentWidget(), &host);
    QVERIFY(!ui.cpuInfoPanel->isWindow());
    QVERIFY(ui.cpuInfoPanel->cpuMask() != 0);
    QCOMPARE(ui.cpuInfoPanel->colorScheme(), ZuCpuInfoWidget::PaletteColors);

    ui.cpuInfoPanel->showCpuUsage();
    QVERIFY(ui.usageLabel->text().startsWith(QLatin1String("CPU:")));
}

QTEST_MAIN(tst_DesignerForm)
#include "tst_designerform.moc"
