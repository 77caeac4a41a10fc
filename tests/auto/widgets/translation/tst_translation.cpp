#include "zucpuinfotranslation.h"
#include "zucpuinfowidget.h"

#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QToolTip>

namespace {

// A shown meter, 50 pixels wide, whose button square is under the pointer.
class HoveredMeter
{
public:
    HoveredMeter()
    {
        window.resize(100, 40);
        meter = new ZuCpuInfoWidget(&window);
        meter->setGeometry(10, 10, 50, 20);
        meter->setQueueIndex(3);
        meter->addCpuInfo(0.42f);
        window.show();
    }

    bool hover()
    {
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        const QPoint pos(40, 10);
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(meter->mapToGlobal(pos)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(meter, &move);
        return true;
    }

    // The text that a tooltip request over the square shows.
    QString toolTip()
    {
        QToolTip::hideText();
        const QPoint pos(41, 11);
        QHelpEvent help(QEvent::ToolTip, pos, meter->mapToGlobal(pos));
        QCoreApplication::sendEvent(meter, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    QWidget window;
    ZuCpuInfoWidget *meter;
};

int installedTranslators()
{
    return qApp->findChildren<QTranslator *>().size();
}

} // namespace

class tst_Translation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void languages_data();
    void languages();
    void noTranslation_data();
    void noTranslation();
    void englishTakesTheTranslationOut();
    void laterLoadReplacesEarlier();
    void failedLoadKeepsEarlier();
};

void tst_Translation::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

void tst_Translation::cleanup()
{
    QVERIFY(zuCpuInfoLoadTranslation(QLocale::c()));
    QToolTip::hideText();
}

void tst_Translation::languages_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("disable");
    QTest::addColumn<QString>("enable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // The tooltip and the description of a meter whose processor is
    // offline, and of one this application may not run on.
    QTest::addColumn<QString>("offline");
    QTest::addColumn<QString>("notAllowed");
    // The panel's group menu: its first and last entry.
    QTest::addColumn<QString>("onlyThis");
    QTest::addColumn<QString>("allAvailable");

    const QString nbsp(QChar(0x00a0));
    const QString strGermanOffline = QStringLiteral("CPU 3 ist offline");
    const QString strGermanNotAllowed = QString::fromUtf8("CPU 3 steht dieser Anwendung nicht zur Verfügung");
    const QString strFrenchOffline = QStringLiteral("Le processeur 3 est hors ligne");
    const QString strFrenchNotAllowed = QString::fromUtf8("Le processeur 3 n’est pas disponible pour cette application");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
        << "CPU deaktivieren" << "CPU aktivieren" << "CPU 3" << "Auslastung 42" + nbsp + "%, aktiviert"
        << strGermanOffline << strGermanNotAllowed
        << "Nur diesen Prozessor aktivieren" << QString::fromUtf8("Alle verfügbaren Prozessoren aktivieren");
    QTest::newRow("German, Austria (no file of its own)") << QLocale(QLocale::German, QLocale::Austria)
        << "CPU deaktivieren" << "CPU aktivieren" << "CPU 3" << "Auslastung 42" + nbsp + "%, aktiviert"
        << strGermanOffline << strGermanNotAllowed
        << "Nur diesen Prozessor aktivieren" << QString::fromUtf8("Alle verfügbaren Prozessoren aktivieren");
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
        << QString::fromUtf8("Désactiver le processeur") << "Activer le processeur" << "Processeur 3"
        << QString::fromUtf8("Charge 42") + nbsp + QString::fromUtf8("%, activé")
        << strFrenchOffline << strFrenchNotAllowed
        << "Activer seulement ce processeur" << "Activer tous les processeurs disponibles";
    QTest::newRow("French, Canada") << QLocale(QLocale::French, QLocale::Canada)
        << QString::fromUtf8("Désactiver le processeur") << "Activer le processeur" << "Processeur 3"
        << QString::fromUtf8("Charge 42") + nbsp + QString::fromUtf8("%, activé")
        << strFrenchOffline << strFrenchNotAllowed
        << "Activer seulement ce processeur" << "Activer tous les processeurs disponibles";
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan)
        << QString::fromUtf8("CPU を無効にする") << QString::fromUtf8("CPU を有効にする") << "CPU 3"
        << QString::fromUtf8("負荷 42%、有効")
        << QString::fromUtf8("CPU 3 はオフラインです") << QString::fromUtf8("CPU 3 はこのアプリケーションでは使用できません")
        << QString::fromUtf8("このプロセッサのみを有効にする") << QString::fromUtf8("利用可能なすべてのプロセッサを有効にする");
    QTest::newRow("Simplified Chinese") << QLocale(QLocale::Chinese, QLocale::China)
        << QString::fromUtf8("禁用 CPU") << QString::fromUtf8("启用 CPU") << "CPU 3"
        << QString::fromUtf8("负载 42%，已启用")
        << QString::fromUtf8("CPU 3 已离线") << QString::fromUtf8("CPU 3 对此应用程序不可用")
        << QString::fromUtf8("仅启用此处理器") << QString::fromUtf8("启用所有可用的处理器");
}

// The tooltip, and the accessible texts of a meter that existed before the
// translation was loaded, are in the locale's language.
void tst_Translation::languages()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, disable);
    QFETCH(QString, enable);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, offline);
    QFETCH(QString, notAllowed);
    QFETCH(QString, onlyThis);
    QFETCH(QString, allAvailable);

    HoveredMeter shown;
    QVERIFY(shown.hover());
    QCOMPARE(shown.toolTip(), QStringLiteral("Disable CPU"));

    QVERIFY(zuCpuInfoLoadTranslation(locale));
    QCOMPARE(installedTranslators(), 1);
    QCOMPARE(shown.toolTip(), disable);
    shown.meter->setEnabled(false);
    QCOMPARE(shown.toolTip(), enable);
    shown.meter->setEnabled(true);

    QTRY_COMPARE(shown.meter->accessibleName(), name);
    QCOMPARE(shown.meter->accessibleDescription(), description);

    shown.meter->setAvailability(ZuProcessorAvailability::Offline);
    QCOMPARE(shown.toolTip(), offline);
    QCOMPARE(shown.meter->accessibleDescription(), offline);
    shown.meter->setAvailability(ZuProcessorAvailability::NotAllowed);
    QCOMPARE(shown.toolTip(), notAllowed);
    QCOMPARE(shown.meter->accessibleDescription(), notAllowed);

    QCOMPARE(QCoreApplication::translate("ZuCpuInfoWnd", "Enable only this processor"), onlyThis);
    QCOMPARE(QCoreApplication::translate("ZuCpuInfoWnd", "Enable all available processors"), allAvailable);
}

void tst_Translation::noTranslation_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("Swahili") << QLocale(QLocale::Swahili, QLocale::Kenya);
    QTest::newRow("Icelandic") << QLocale(QLocale::Icelandic, QLocale::Iceland);
    // Traditional Chinese must not fall back to the Simplified translation.
    QTest::newRow("Chinese, Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan);
}

void tst_Translation::noTranslation()
{
    QFETCH(QLocale, locale);

    HoveredMeter shown;
    QVERIFY(shown.hover());
    QVERIFY(!zuCpuInfoLoadTranslation(locale));
    QCOMPARE(installedTranslators(), 0);
    QCOMPARE(shown.toolTip(), QStringLiteral("Disable CPU"));
}

void tst_Translation::englishTakesTheTranslationOut()
{
    HoveredMeter shown;
    QVERIFY(shown.hover());
    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Germany)));
    QCOMPARE(shown.toolTip(), QStringLiteral("CPU deaktivieren"));
    QTRY_COMPARE(shown.meter->accessibleDescription(), QStringLiteral("Auslastung 42\u00a0%, aktiviert"));

    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    QCOMPARE(installedTranslators(), 0);
    QCOMPARE(shown.toolTip(), QStringLiteral("Disable CPU"));
    QTRY_COMPARE(shown.meter->accessibleDescription(), QStringLiteral("Load 42%, enabled"));

    // The description of a processor that cannot be used follows too.
    shown.meter->setAvailability(ZuProcessorAvailability::Offline);
    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Germany)));
    QTRY_COMPARE(shown.meter->accessibleDescription(), QStringLiteral("CPU 3 ist offline"));
    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::English, QLocale::UnitedKingdom)));
    QTRY_COMPARE(shown.meter->accessibleDescription(), QStringLiteral("CPU 3 is offline"));
}

// A second load replaces the first translator rather than stacking on it:
// taking the second out must not bring the first one back.
void tst_Translation::laterLoadReplacesEarlier()
{
    HoveredMeter shown;
    QVERIFY(shown.hover());
    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::German, QLocale::Germany)));
    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::Japanese, QLocale::Japan)));
    QCOMPARE(installedTranslators(), 1);
    QCOMPARE(shown.toolTip(), QString::fromUtf8("CPU を無効にする"));

    QVERIFY(zuCpuInfoLoadTranslation(QLocale::c()));
    QCOMPARE(installedTranslators(), 0);
    QCOMPARE(shown.toolTip(), QStringLiteral("Disable CPU"));
}

void tst_Translation::failedLoadKeepsEarlier()
{
    HoveredMeter shown;
    QVERIFY(shown.hover());
    QVERIFY(zuCpuInfoLoadTranslation(QLocale(QLocale::French, QLocale::France)));
    QVERIFY(!zuCpuInfoLoadTranslation(QLocale(QLocale::Swahili, QLocale::Kenya)));
    QCOMPARE(installedTranslators(), 1);
    QCOMPARE(shown.toolTip(), QString::fromUtf8("Désactiver le processeur"));
}

QTEST_MAIN(tst_Translation)
#include "tst_translation.moc"
