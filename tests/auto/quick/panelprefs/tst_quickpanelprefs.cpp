// The QML panel in a host whose application is a ZuApplication with a
// store: after every change by the user on the panel's meters the enabled
// count goes to "SettingCpuCoreCount", and with exactChoiceKey set the
// exact choice under its key, as the widget panel writes them; the exact
// choice is restored when the key is set, and a stored value that cannot
// be used leaves the states and says why. (The module here is built on
// its own copy of the fake backend, so the test's processors are all
// available: what the exact choice makes of unavailable ones is the
// selection's, tested with the widget panel.)

#include "preftestsupport.h"

#include "zuapplication.h"
#include "zuprocessormodel.h"
#include "zuprocessorset.h"
#include "zupref.h"

#include <QtCore/QScopedPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlProperty>
#include <QtTest/QtTest>

using namespace PanelTest;

namespace {

const char s_szChoiceKey[] = "ExactChoice";

ZuProcessorSet idSet(const QString &strList)
{
    return ZuProcessorSet::fromListText(strList);
}

} // namespace

class tst_QuickPanelPrefs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void userChangesWriteThePreference_data();
    void userChangesWriteThePreference();
    void exactChoiceRestored_data();
    void exactChoiceRestored();

private:
    // A CpuPanel with its properties set by the QML text qmlProperties.
    QObject *newPanel(const QByteArray &qmlProperties = QByteArray())
    {
        QQmlComponent component(&m_engine);
        component.setData("import ZuCpuInfo\nCpuPanel { width: 400\n" + qmlProperties + "\n}\n", QUrl());
        m_pPanel.reset(component.create());
        if (!m_pPanel)
            qWarning("%s", qPrintable(component.errorString()));
        else
            modelOf(m_pPanel.data())->setRunning(false);
        return m_pPanel.data();
    }

    static ZuProcessorModel *modelOf(QObject *pPanel)
    {
        return qvariant_cast<ZuProcessorModel *>(pPanel->property("model"));
    }

    // What a click on the button square of meter nRow sends.
    static void clickMeter(QObject *pPanel, int nRow)
    {
        QVariant meter;
        QMetaObject::invokeMethod(pPanel, "meterAt", Q_RETURN_ARG(QVariant, meter), Q_ARG(QVariant, nRow));
        QObject *pMeter = meter.value<QObject *>();
        QVERIFY(pMeter);
        QMetaObject::invokeMethod(pMeter, "toggleRequested");
    }

    static bool meterEnabled(QObject *pPanel, int nRow)
    {
        QVariant meter;
        QMetaObject::invokeMethod(pPanel, "meterAt", Q_RETURN_ARG(QVariant, meter), Q_ARG(QVariant, nRow));
        QObject *pMeter = meter.value<QObject *>();
        return pMeter && pMeter->property("processorEnabled").toBool();
    }

    QQmlEngine m_engine;
    QScopedPointer<ZuPref> m_pPref;
    QScopedPointer<QObject> m_pPanel;
};

void tst_QuickPanelPrefs::init()
{
    useFreshPref(m_pPref, "tst_quickpanelprefs.ini");
}

void tst_QuickPanelPrefs::cleanup()
{
    m_pPanel.reset();
    dropPref(m_pPref);
}

void tst_QuickPanelPrefs::userChangesWriteThePreference_data()
{
    QTest::addColumn<QString>("strKey");     // the exact choice's key, empty for none
    QTest::addColumn<QString>("strChange");  // "click <row>", "only <row>", "all", "host <list>"
    QTest::addColumn<QString>("strEnabled"); // the enabled set after it
    QTest::addColumn<QVariant>("count");     // stored under SettingCpuCoreCount, invalid for nothing
    QTest::addColumn<QVariant>("choice");    // stored under the key

    QTest::newRow("click") << "" << "click 1" << "0,2-3" << QVariant(3) << QVariant();
    QTest::newRow("click, exact choice") << s_szChoiceKey << "click 1" << "0,2-3" << QVariant(3)
                                         << QVariant(QStringLiteral("0,2-3"));
    QTest::newRow("only this") << s_szChoiceKey << "only 2" << "2" << QVariant(1) << QVariant(QStringLiteral("2"));
    QTest::newRow("refused click") << s_szChoiceKey << "only 2; click 2" << "2" << QVariant(1)
                                   << QVariant(QStringLiteral("2"));
    // The host's calls write nothing, as on the widget panel.
    QTest::newRow("host call") << s_szChoiceKey << "host 0-1" << "0-1" << QVariant() << QVariant();
}

void tst_QuickPanelPrefs::userChangesWriteThePreference()
{
    QFETCH(QString, strKey);
    QFETCH(QString, strChange);
    QFETCH(QString, strEnabled);
    QFETCH(QVariant, count);
    QFETCH(QVariant, choice);

    QObject *pPanel = newPanel(strKey.isEmpty() ? QByteArray()
                                                : "exactChoiceKey: \"" + strKey.toLatin1() + "\"");
    QVERIFY(pPanel);
    ZuProcessorModel *pModel = modelOf(pPanel);
    QCOMPARE(pModel->exactChoiceKey(), strKey);
    for (const QString &strStep : strChange.split(QLatin1String("; "))) {
        const QStringList lstWords = strStep.split(QLatin1Char(' '));
        if (lstWords.at(0) == QLatin1String("click"))
            clickMeter(pPanel, lstWords.at(1).toInt());
        else if (lstWords.at(0) == QLatin1String("only"))
            QVERIFY(pModel->enableOnlyRow(lstWords.at(1).toInt()));
        else if (lstWords.at(0) == QLatin1String("host"))
            pModel->setEnabledProcessors(idSet(lstWords.at(1)));
    }
    QCOMPARE(pModel->enabledProcessors(), idSet(strEnabled));
    for (int i = 0; i < pModel->rowCount(); ++i)
        QCOMPARE(meterEnabled(pPanel, i), idSet(strEnabled).contains(i));
    QCOMPARE(m_pPref->value(QStringLiteral("SettingCpuCoreCount")), count);
    if (!strKey.isEmpty())
        QCOMPARE(m_pPref->value(strKey), choice);
}

void tst_QuickPanelPrefs::exactChoiceRestored_data()
{
    QTest::addColumn<QString>("strStored");
    QTest::addColumn<QString>("strEnabled");
    QTest::addColumn<bool>("bProblem");

    QTest::newRow("restored") << "1-2" << "1-2" << false;
    QTest::newRow("unreadable") << "two" << "0-3" << true;
    QTest::newRow("empty list") << "," << "0-3" << true;
    QTest::newRow("nothing stored") << "" << "0-3" << false;
}

void tst_QuickPanelPrefs::exactChoiceRestored()
{
    QFETCH(QString, strStored);
    QFETCH(QString, strEnabled);
    QFETCH(bool, bProblem);

    if (!strStored.isEmpty())
        m_pPref->setValue(QLatin1String(s_szChoiceKey), strStored, false);
    QObject *pPanel = newPanel(QByteArray("exactChoiceKey: \"") + s_szChoiceKey + "\"");
    QVERIFY(pPanel);
    ZuProcessorModel *pModel = modelOf(pPanel);
    QCOMPARE(pModel->enabledProcessors(), idSet(strEnabled));
    QCOMPARE(!pPanel->property("exactChoiceProblem").toString().isEmpty(), bProblem);
    QCOMPARE(pPanel->property("exactChoiceProblem").toString(), pModel->exactChoiceProblem());

    // Off again: a change by the user stores the count alone.
    pPanel->setProperty("exactChoiceKey", QString());
    QCOMPARE(pModel->exactChoiceKey(), QString());
    m_pPref->setValue(QLatin1String(s_szChoiceKey), QStringLiteral("untouched"), false);
    clickMeter(pPanel, 0);
    QVERIFY(m_pPref->value(QStringLiteral("SettingCpuCoreCount")).isValid());
    QCOMPARE(m_pPref->value(QLatin1String(s_szChoiceKey)).toString(), QStringLiteral("untouched"));
}

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_QuickPanelPrefs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quickpanelprefs.moc"
