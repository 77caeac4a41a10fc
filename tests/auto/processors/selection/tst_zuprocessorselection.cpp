// The model of the choice on its own, without a panel, on the fake
// platform's eight processors: the enabled and the available set, their
// signals at every change, whoever made it, and the exact choice kept in
// the host's store.

#include "fakeplatform.h"
#include "zuprocessorselection.h"
#include "zustoredchoice.h"

#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtTest/QtTest>

namespace {

ZuProcessorSet set(const char *pszList)
{
    return ZuProcessorSet::fromListText(QString::fromLatin1(pszList));
}

// The signals of one selection in the order they came, as
// "available 0-1,3-7" or "enabled 0-1,3-7"; enabledProcessorsChanged(),
// which only the panel's user changes emit, as "user ...".
class SignalLog : public QObject
{
public:
    explicit SignalLog(ZuProcessorSelection *pSelection)
    {
        connect(pSelection, &ZuProcessorSelection::availableProcessorsChanged, this,
                [this](const ZuProcessorSet &set) { lst << QStringLiteral("available ") + set.toListText(); });
        connect(pSelection, &ZuProcessorSelection::enabledSetChanged, this,
                [this](const ZuProcessorSet &set) { lst << QStringLiteral("enabled ") + set.toListText(); });
        connect(pSelection, &ZuProcessorSelection::enabledProcessorsChanged, this,
                [this](const ZuProcessorSet &set) { lst << QStringLiteral("user ") + set.toListText(); });
    }
    QStringList lst;
};

} // namespace

class TestZuProcessorSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FakePlatform::reset();
    }

    // The sets are readable as properties, each with the signal that
    // reports its every change.
    void properties_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("notify");
        QTest::newRow("enabled") << QByteArray("enabledProcessors") << QByteArray("enabledSetChanged(ZuProcessorSet)");
        QTest::newRow("available") << QByteArray("availableProcessors")
                                   << QByteArray("availableProcessorsChanged(ZuProcessorSet)");
    }
    void properties()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, notify);
        FakePlatform::setOfflineIds({ 2 });
        ZuProcessorSelection selection;
        const QMetaObject &mo = ZuProcessorSelection::staticMetaObject;
        const QMetaProperty property = mo.property(mo.indexOfProperty(name.constData()));
        QVERIFY(property.isValid());
        QVERIFY(property.isReadable());
        QVERIFY(!property.isWritable());
        QVERIFY(property.hasNotifySignal());
        QCOMPARE(property.notifySignal().methodSignature(), notify);
        QCOMPARE(property.read(&selection).value<ZuProcessorSet>(), set("0-1,3-7"));
    }

    // A selection made without a panel starts from every processor the
    // application can use, enabled, and tells no change at its start.
    void startsFromTheAvailableProcessors()
    {
        FakePlatform::setOfflineIds({ 5 });
        FakePlatform::setAllowedIds({ 0, 1, 2, 3, 4, 5, 6 });
        ZuProcessorSelection selection;
        QCOMPARE(selection.availableProcessors(), set("0-4,6"));
        QCOMPARE(selection.enabledProcessors(), set("0-4,6"));
        SignalLog log(&selection);
        QVERIFY(!selection.refreshAvailability());
        QCOMPARE(log.lst, QStringList());
    }

    // An availability change made with no panel at all: the available set
    // reports it, then the enabled set, and a processor that comes back
    // returns in the state it had.
    void availabilityChangeWithoutPanel()
    {
        ZuProcessorSelection selection;
        SignalLog log(&selection);
        selection.setEnabledProcessors(set("0-3"));
        QCOMPARE(log.lst, QStringList{ "enabled 0-3" });
        log.lst.clear();

        FakePlatform::setOfflineIds({ 3, 6 });
        QVERIFY(selection.refreshAvailability());
        QCOMPARE(log.lst, (QStringList{ "available 0-2,4-5,7", "enabled 0-2" }));
        log.lst.clear();

        // Processor 6 was disabled when it went: its return leaves the
        // enabled set as it is.
        FakePlatform::setOfflineIds({ 3 });
        QVERIFY(selection.refreshAvailability());
        QCOMPARE(log.lst, QStringList{ "available 0-2,4-7" });
        log.lst.clear();

        FakePlatform::setOfflineIds({});
        QVERIFY(selection.refreshAvailability());
        QCOMPARE(log.lst, (QStringList{ "available 0-7", "enabled 0-3" }));
        QCOMPARE(selection.enabledProcessors(), set("0-3"));

        // Nothing new: no signal.
        log.lst.clear();
        QVERIFY(!selection.refreshAvailability());
        QCOMPARE(log.lst, QStringList());
    }

    // The host's writes: once for a change, never for a write that leaves
    // the set as it was; ids of unavailable processors are kept for their
    // return, ids of no processor ignored.
    void hostWrites()
    {
        FakePlatform::setOfflineIds({ 7 });
        ZuProcessorSelection selection;
        SignalLog log(&selection);
        selection.setEnabledProcessors(set("1,7,40"));
        QCOMPARE(log.lst, QStringList{ "enabled 1" });
        selection.setEnabledProcessors(set("1,40"));
        QCOMPARE(log.lst, QStringList{ "enabled 1" });
        selection.setEnabledProcessors(set("1,7"));
        QCOMPARE(log.lst, QStringList{ "enabled 1" });
        FakePlatform::setOfflineIds({});
        QVERIFY(selection.refreshAvailability());
        QCOMPARE(log.lst, (QStringList{ "enabled 1", "available 0-7", "enabled 1,7" }));
        // A set that enables nothing disables every processor.
        selection.setEnabledProcessors(ZuProcessorSet());
        QCOMPARE(selection.enabledProcessors(), ZuProcessorSet());
        QCOMPARE(log.lst.last(), QStringLiteral("enabled "));
    }

    // A receiver that deletes the selection when the available set changes
    // ends the signals there.
    void receiverDeletesSelection()
    {
        QPointer<ZuProcessorSelection> pSelection(new ZuProcessorSelection);
        int nEnabledSignals = 0;
        connect(pSelection.data(), &ZuProcessorSelection::availableProcessorsChanged, pSelection.data(),
                [&pSelection]() { delete pSelection.data(); });
        connect(pSelection.data(), &ZuProcessorSelection::enabledSetChanged, this,
                [&nEnabledSignals]() { ++nEnabledSignals; });
        FakePlatform::setOfflineIds({ 0 });
        pSelection->refreshAvailability();
        QVERIFY(pSelection.isNull());
        QCOMPARE(nEnabledSignals, 0);
    }

    // A slot that changes the set again is reported in its own right, and
    // the first change is not reported a second time.
    void receiverChangesSetAgain()
    {
        ZuProcessorSelection selection;
        QStringList lst;
        connect(&selection, &ZuProcessorSelection::enabledSetChanged, this, [&](const ZuProcessorSet &enabled) {
            lst << enabled.toListText();
            if (enabled == set("0-1"))
                selection.setEnabledProcessors(set("0"));
        });
        selection.setEnabledProcessors(set("0-1"));
        QCOMPARE(lst, (QStringList{ "0-1", "0" }));
        FakePlatform::setOfflineIds({ 5 });
        QVERIFY(selection.refreshAvailability());
        QCOMPARE(lst, (QStringList{ "0-1", "0" }));
    }

    // What the selection restores from the exact choice in the store.
    void storedChoice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("available");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("log");
        QTest::newRow("nothing stored") << QVariant() << "0-15" << int(ZuStoredChoice::NothingStored) << ""
                                        << "" << "";
        QTest::newRow("valid") << QVariant("0-3,8") << "0-15" << int(ZuStoredChoice::Restored) << "0-3,8"
                               << "0-3,8" << "";
        QTest::newRow("valid, with spaces") << QVariant(" 1,3 ") << "0-3" << int(ZuStoredChoice::Restored) << "1,3"
                                            << "1,3" << "";
        QTest::newRow("written by hand without quotes")
            << QVariant(QStringList{ "0", "2-3" }) << "0-3" << int(ZuStoredChoice::Restored) << "0,2-3" << "0,2-3"
            << "";
        QTest::newRow("some not available") << QVariant("0-1,3-14") << "0-3" << int(ZuStoredChoice::RestoredInPart)
                                            << "0-1,3" << "0-1,3-14" << "4-14";
        QTest::newRow("unreadable") << QVariant("0-3,x") << "0-15" << int(ZuStoredChoice::Unreadable) << "" << ""
                                    << "cannot be read";
        QTest::newRow("reversed range") << QVariant("5-2") << "0-15" << int(ZuStoredChoice::Unreadable) << ""
                                        << "" << "reversed range";
        QTest::newRow("only unavailable") << QVariant("20-23") << "0-15" << int(ZuStoredChoice::NoneAvailable)
                                          << "" << "20-23" << "no processor";
        QTest::newRow("empty") << QVariant("") << "0-15" << int(ZuStoredChoice::EmptyList) << "" << ""
                               << "empty";
        QTest::newRow("huge range") << QVariant("0-4194303") << "0-15" << int(ZuStoredChoice::RestoredInPart)
                                    << "0-15" << "0-4194303" << "16-4194303";
        QTest::newRow("past the largest id") << QVariant("0-2147483646") << "0-15" << int(ZuStoredChoice::Unreadable)
                                             << "" << "" << "too large";
        QTest::newRow("huge number") << QVariant("99999999999") << "0-15" << int(ZuStoredChoice::Unreadable) << ""
                                     << "" << "too large";
        QString strLong;
        for (int i = 0; i < 5000; ++i)
            strLong += QString::number(i * 2) + QLatin1Char(',');
        strLong.chop(1);
        QTest::newRow("huge text") << QVariant(strLong) << "0-3" << int(ZuStoredChoice::RestoredInPart) << "0,2"
                                   << ZuProcessorSet::fromListText(strLong).toListText() << "4,6,8";
    }
    void storedChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, available);
        QFETCH(int, outcome);
        QFETCH(QString, enabled);
        QFETCH(QString, choice);
        QFETCH(QString, log);
        const ZuStoredChoice::Restore restore =
            ZuStoredChoice::restore(stored, ZuProcessorSet::fromListText(available));
        QCOMPARE(int(restore.outcome), outcome);
        QCOMPARE(restore.enabled.toListText(), enabled);
        QCOMPARE(restore.choice.toListText(), choice);
        QVERIFY2(log.isEmpty() ? restore.strLog.isEmpty() : restore.strLog.contains(log), qPrintable(restore.strLog));
        // The log quotes a long value cut short.
        QVERIFY(restore.strLog.size() < 300);
        // What is stored reads back as the same choice.
        if (!restore.choice.isEmpty())
            QCOMPARE(ZuStoredChoice::restore(ZuStoredChoice::storedValue(restore.choice),
                                             ZuProcessorSet::range(0, 0x7ffffffe))
                         .choice,
                     restore.choice);
    }

    // The user's choice is kept for every processor, also for those the
    // panel cannot offer at the moment.
    void choiceKeepsUnavailableProcessors_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("merged");
        QTest::newRow("disabled under taskset -c 0-3") << "0-14" << "0-1,3" << "0-3" << "0-1,3-14";
        QTest::newRow("enabled again under taskset") << "0-1,3-14" << "0-3" << "0-3" << "0-14";
        QTest::newRow("a disabled one stays off while away") << "0-1,3-14" << "0-1" << "0-1" << "0-1,3-14";
        QTest::newRow("unconfined") << "0-14" << "0,5" << "0-14" << "0,5";
        QTest::newRow("no choice yet") << "" << "0-3" << "0-3" << "0-3";
    }
    void choiceKeepsUnavailableProcessors()
    {
        QFETCH(QString, choice);
        QFETCH(QString, enabled);
        QFETCH(QString, available);
        QFETCH(QString, merged);
        QCOMPARE(ZuStoredChoice::merged(ZuProcessorSet::fromListText(choice), ZuProcessorSet::fromListText(enabled),
                                        ZuProcessorSet::fromListText(available))
                     .toListText(),
                 merged);
    }
};

QTEST_GUILESS_MAIN(TestZuProcessorSelection)
#include "tst_zuprocessorselection.moc"
