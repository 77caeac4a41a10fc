// Processor availability on the fake platform, at the processor count that
// ZU_FAKE_CPUS gives the process (registered with 4, 40, 130 and 1100):
// processors going offline and coming back between refreshes, the affinity
// shrinking and growing, sparse ids, failures, and the cost of a refresh
// that finds nothing new.

#include "zuprocessoravailability.h"

#include "alloccount.h"
#include "fakeplatform.h"
#include "zucpuinfoex.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QQueue>
#include <QtTest/QtTest>

#include <functional>
#include <vector>

// A set of ids made for the id of the last processor, so that one table
// row holds at every processor count.
typedef std::function<ZuProcessorSet(int)> IdsOfLast;
Q_DECLARE_METATYPE(IdsOfLast)

namespace {

typedef ZuProcessorAvailability Availability;

ZuProcessorSet setOf(const char *pszList)
{
    bool bOk = false;
    const ZuProcessorSet set = ZuProcessorSet::fromListText(QString::fromLatin1(pszList), &bOk);
    Q_ASSERT(bOk);
    return set;
}

std::vector<int> idsOf(const ZuProcessorSet &set)
{
    const QVector<int> vecIds = set.toVector();
    return std::vector<int>(vecIds.begin(), vecIds.end());
}

// The ids of every processor, 0 to n - 1 while the fake numbers them so.
ZuProcessorSet everyProcessor()
{
    return ZuProcessorSet::range(0, CZuCpuInfoEx::GetCpuNumber() - 1);
}

// The states of all processors in one text, "A" available, "o" offline,
// "x" not allowed, for messages.
QByteArray stateText(const Availability &availability)
{
    QByteArray baText;
    for (int i = 0; i < availability.count(); ++i)
        baText += "Aox"[availability.state(i)];
    return baText;
}

// The three sets and the states agree, and hold every processor once.
bool consistent(const Availability &availability)
{
    const ZuProcessorSet setAll = availability.availableSet()
                                      .united(availability.offlineSet())
                                      .united(availability.notAllowedSet());
    if (setAll.count() != availability.count())
        return false;
    for (int i = 0; i < availability.count(); ++i) {
        const int nId = CZuCpuInfoEx::GetProcessorId(i);
        const ZuProcessorSet &set = availability.state(i) == Availability::Available
                                        ? availability.availableSet()
                                    : availability.state(i) == Availability::Offline
                                        ? availability.offlineSet()
                                        : availability.notAllowedSet();
        if (!set.contains(nId))
            return false;
    }
    return true;
}

QString logPath()
{
    return QDir::tempPath() + QLatin1String("/libzucpuinfo.so.1.log");
}

} // namespace

class TestZuProcessorAvailability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void everyProcessorAvailableAtFirst();
    void steadyMachineNeverChanges();
    void states_data();
    void states();
    void processorsGoOfflineAndComeBack();
    void affinityShrinksAndGrows();
    void sparseIds();
    void failureKeepsTheStates();
    void copyIsASnapshot();
    void samplerAndAvailabilityCountAlike();
    void steadyRefreshAllocatesNothing();
    void environmentSetsAvailability();
};

void TestZuProcessorAvailability::init()
{
    FakePlatform::reset();
    QFile::remove(logPath());
}

void TestZuProcessorAvailability::everyProcessorAvailableAtFirst()
{
    // Whatever the system would say: nothing has been read yet.
    FakePlatform::setOfflineIds(std::vector<int>{1});
    const Availability availability;
    QCOMPARE(availability.count(), CZuCpuInfoEx::GetCpuNumber());
    for (int i = 0; i < availability.count(); ++i)
        QCOMPARE(availability.state(i), Availability::Available);
    QCOMPARE(availability.availableSet(), everyProcessor());
    QVERIFY(availability.offlineSet().isEmpty());
    QVERIFY(availability.notAllowedSet().isEmpty());
    QCOMPARE(availability.state(-1), Availability::Offline);
    QCOMPARE(availability.state(availability.count()), Availability::Offline);
    QVERIFY(!availability.isAvailable(availability.count()));
    QCOMPARE(FakePlatform::availabilityCalls(), 0);
}

void TestZuProcessorAvailability::steadyMachineNeverChanges()
{
    Availability availability;
    for (int i = 0; i < 5; ++i)
        QVERIFY(!availability.refresh());
    QCOMPARE(FakePlatform::availabilityCalls(), 5);
    QCOMPARE(availability.availableSet(), everyProcessor());
    QVERIFY(!QFile::exists(logPath()));
}

void TestZuProcessorAvailability::states_data()
{
    typedef IdsOfLast Ids;
    QTest::addColumn<Ids>("offline");
    QTest::addColumn<Ids>("allowed"); // every processor when it gives an empty set
    QTest::addColumn<Ids>("expectedOffline");
    QTest::addColumn<Ids>("expectedNotAllowed");

    const Ids none = [](int) { return ZuProcessorSet(); };
    const Ids all = [](int nLast) { return ZuProcessorSet::range(0, nLast); };
    const Ids fiveAndSeven = [](int nLast) {
        return setOf("5,7").intersected(ZuProcessorSet::range(0, nLast));
    };
    const Ids firstFour = [](int nLast) { return ZuProcessorSet::range(0, std::min(3, nLast)); };
    const Ids afterFirstFour = [](int nLast) { return ZuProcessorSet::range(4, nLast); };
    const Ids lastOnly = [](int nLast) { return ZuProcessorSet::range(nLast, nLast); };
    const Ids allButLast = [](int nLast) { return ZuProcessorSet::range(0, nLast - 1); };
    const Ids zeroOnly = [](int) { return ZuProcessorSet::range(0, 0); };
    const Ids allButZero = [](int nLast) { return ZuProcessorSet::range(1, nLast); };

    QTest::newRow("nothing unavailable") << none << none << none << none;
    QTest::newRow("processors 5 and 7 offline") << fiveAndSeven << none << fiveAndSeven << none;
    QTest::newRow("affinity 0-3") << none << firstFour << none << afterFirstFour;
    QTest::newRow("affinity 0-3, 5 and 7 offline: offline wins")
        << fiveAndSeven << firstFour << fiveAndSeven << Ids([](int nLast) {
               return ZuProcessorSet::range(4, nLast).subtracted(setOf("5,7"));
           });
    QTest::newRow("an offline processor the affinity names is offline")
        << firstFour << all << firstFour << none;
    QTest::newRow("all but the last one offline") << allButLast << none << allButLast << none;
    QTest::newRow("all but processor 0 not allowed") << none << zeroOnly << none << allButZero;
    QTest::newRow("only the last one allowed") << none << lastOnly << none << allButLast;
    QTest::newRow("every processor offline") << all << none << all << none;
}

void TestZuProcessorAvailability::states()
{
    typedef IdsOfLast Ids;
    QFETCH(Ids, offline);
    QFETCH(Ids, allowed);
    QFETCH(Ids, expectedOffline);
    QFETCH(Ids, expectedNotAllowed);

    const int nLast = CZuCpuInfoEx::GetCpuNumber() - 1;
    FakePlatform::setOfflineIds(idsOf(offline(nLast)));
    if (!allowed(nLast).isEmpty())
        FakePlatform::setAllowedIds(idsOf(allowed(nLast)));
    const ZuProcessorSet setOffline = expectedOffline(nLast);
    const ZuProcessorSet setNotAllowed = expectedNotAllowed(nLast);
    const ZuProcessorSet setAvailable = everyProcessor().subtracted(setOffline).subtracted(setNotAllowed);

    Availability availability;
    QCOMPARE(availability.refresh(), setAvailable != everyProcessor());
    QCOMPARE(availability.offlineSet(), setOffline);
    QCOMPARE(availability.notAllowedSet(), setNotAllowed);
    QCOMPARE(availability.availableSet(), setAvailable);
    QCOMPARE(availability.availableProcessors(), setAvailable);
    QVERIFY2(consistent(availability), stateText(availability).constData());
    QVERIFY(!availability.refresh());
}

void TestZuProcessorAvailability::processorsGoOfflineAndComeBack()
{
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    if (nCount < 2)
        QSKIP("needs two processors");
    const int nLast = nCount - 1;
    Availability availability;
    QVERIFY(!availability.refresh());

    FakePlatform::setOfflineIds(std::vector<int>{nLast});
    QVERIFY(availability.refresh());
    QCOMPARE(availability.state(nLast), Availability::Offline);
    QCOMPARE(availability.offlineSet(), ZuProcessorSet::range(nLast, nLast));
    QVERIFY(!availability.refresh());

    // A second one leaves while the first stays away.
    FakePlatform::setOfflineIds(std::vector<int>{0, nLast});
    QVERIFY(availability.refresh());
    QCOMPARE(availability.state(0), Availability::Offline);
    QCOMPARE(availability.availableSet().count(), nCount - 2);

    FakePlatform::setOfflineIds(std::vector<int>());
    QVERIFY(availability.refresh());
    QCOMPARE(availability.availableSet(), everyProcessor());
    QVERIFY(availability.offlineSet().isEmpty());
    QVERIFY(!availability.refresh());
}

void TestZuProcessorAvailability::affinityShrinksAndGrows()
{
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    Availability availability;
    const std::vector<std::vector<int>> steps = {{0, 1, 2, 3}, {0}, {0, 1}, {}, {0, 1, 2, 3}};
    for (const std::vector<int> &vecAllowed : steps) {
        FakePlatform::setAllowedIds(vecAllowed);
        ZuProcessorSet setAllowed;
        for (int nId : vecAllowed)
            setAllowed.insert(nId);
        setAllowed = setAllowed.intersected(everyProcessor());
        availability.refresh();
        QCOMPARE(availability.availableSet(), setAllowed);
        QCOMPARE(availability.notAllowedSet(), everyProcessor().subtracted(setAllowed));
        QVERIFY2(consistent(availability), stateText(availability).constData());
    }
    // The last step allowed 0-3, which on 4 processors is every one.
    FakePlatform::allowAllIds();
    QCOMPARE(availability.refresh(), nCount > 4);
    QCOMPARE(availability.availableSet(), everyProcessor());
    QCOMPARE(availability.state(nCount - 1), Availability::Available);
}

void TestZuProcessorAvailability::sparseIds()
{
    // Processor i is named 2i: the lists name ids, the states indexes.
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    std::vector<int> vecIds;
    for (int i = 0; i < nCount; ++i)
        vecIds.push_back(2 * i);
    FakePlatform::setProcessorIds(vecIds);
    FakePlatform::setOfflineIds(std::vector<int>{2 * (nCount - 1), 2 * nCount - 1});
    FakePlatform::setAllowedIds(std::vector<int>{0, 1, 2 * (nCount - 1)});

    Availability availability;
    QVERIFY(availability.refresh());
    QCOMPARE(availability.state(nCount - 1), Availability::Offline);
    QCOMPARE(availability.offlineSet(), ZuProcessorSet::range(2 * (nCount - 1), 2 * (nCount - 1)));
    if (nCount > 1) {
        QCOMPARE(availability.state(0), Availability::Available);
        QCOMPARE(availability.availableSet(), ZuProcessorSet::range(0, 0));
        for (int i = 1; i < nCount - 1; ++i)
            QCOMPARE(availability.state(i), Availability::NotAllowed);
        QCOMPARE(availability.notAllowedSet().count(), nCount - 2);
    }
    QVERIFY2(consistent(availability), stateText(availability).constData());
}

void TestZuProcessorAvailability::failureKeepsTheStates()
{
    FakePlatform::setOfflineIds(std::vector<int>{0});
    Availability availability;
    QVERIFY(availability.refresh());
    const ZuProcessorSet setAvailable = availability.availableSet();

    // The system cannot be read: the states stay, the failure is reported.
    FakePlatform::setOfflineIds(std::vector<int>());
    FakePlatform::setAvailabilityError(5);
    QVERIFY(!availability.refresh());
    QVERIFY(!availability.refresh());
    QCOMPARE(availability.state(0), Availability::Offline);
    QCOMPARE(availability.availableSet(), setAvailable);
    QFile log(logPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Two reports of two lines each, then the empty rest after the last line feed.
    QCOMPARE(lines.size(), 5);
    for (int i = 0; i < 4; i += 2) {
        QVERIFY2(lines.at(i).contains("zuprocessoravailability.cpp(")
                     && lines.at(i).contains(": in ZuProcessorAvailability::refresh : ")
                     && lines.at(i).endsWith(" 00000005"),
                 lines.at(i).constData());
        QCOMPARE(lines.at(i + 1), QByteArray());
    }

    FakePlatform::setAvailabilityError(0);
    QVERIFY(availability.refresh());
    QCOMPARE(availability.availableSet(), everyProcessor());
}

void TestZuProcessorAvailability::copyIsASnapshot()
{
    Availability availability;
    FakePlatform::setOfflineIds(std::vector<int>{0});
    QVERIFY(availability.refresh());
    const Availability snapshot = availability;
    FakePlatform::setOfflineIds(std::vector<int>());
    QVERIFY(availability.refresh());
    QCOMPARE(snapshot.state(0), Availability::Offline);
    QCOMPARE(snapshot.offlineSet(), ZuProcessorSet::range(0, 0));
    QCOMPARE(availability.state(0), Availability::Available);

    Availability copy = snapshot;
    QVERIFY(copy.refresh());
    QCOMPARE(copy.state(0), Availability::Available);
    QCOMPARE(snapshot.state(0), Availability::Offline);
}

void TestZuProcessorAvailability::samplerAndAvailabilityCountAlike()
{
    // The sampler's buffers and the availability's bytes are both sized by
    // the processor count, however large.
    const int nCount = CZuCpuInfoEx::GetCpuNumber();
    for (int i = 0; i < nCount; ++i)
        FakePlatform::setTimes(i, 100, 200, 100);
    CZuCpuInfoEx sampler;
    for (int i = 0; i < nCount; ++i)
        FakePlatform::addTimes(i, i % 2 ? 100 : 0, 100, 100);
    QQueue<float> queCpuUsage;
    sampler.GetCpuUsage(queCpuUsage);
    QCOMPARE(queCpuUsage.size(), nCount);
    QCOMPARE(queCpuUsage.last(), nCount % 2 ? 1.0f : 0.5f);
    QCOMPARE(FakePlatform::lastQueryLength(), uint32_t(nCount) * 48u);

    FakePlatform::setOfflineIds(std::vector<int>{nCount - 1});
    Availability availability;
    QVERIFY(availability.refresh());
    QCOMPARE(availability.count(), queCpuUsage.size());
    QCOMPARE(availability.state(nCount - 1), Availability::Offline);
}

void TestZuProcessorAvailability::steadyRefreshAllocatesNothing()
{
    FakePlatform::setOfflineIds(std::vector<int>{0});
    Availability availability;
    QVERIFY(availability.refresh());
    const AllocCount::Counts start = AllocCount::now();
    for (int i = 0; i < 50; ++i)
        availability.refresh();
    const AllocCount::Counts end = AllocCount::now();
    QCOMPARE(end.nNew - start.nNew, uint64_t(0));
    if (AllocCount::countsMalloc())
        QCOMPARE(end.nMalloc - start.nMalloc, uint64_t(0));
}

void TestZuProcessorAvailability::environmentSetsAvailability()
{
    // Run as its own process with ZU_FAKE_OFFLINE=5,7 ZU_FAKE_ALLOWED=0-3,5-9.
    if (qgetenv("ZU_FAKE_OFFLINE") != "5,7" || qgetenv("ZU_FAKE_ALLOWED") != "0-3,5-9")
        QSKIP("runs with ZU_FAKE_OFFLINE=5,7 ZU_FAKE_ALLOWED=0-3,5-9 only");
    Availability availability;
    QVERIFY(availability.refresh());
    QCOMPARE(availability.offlineSet(), setOf("5,7"));
    QCOMPARE(availability.availableSet(), setOf("0-3,6,8-9"));
    QCOMPARE(availability.notAllowedSet(), everyProcessor().subtracted(setOf("0-3,5-9")));
}

QTEST_GUILESS_MAIN(TestZuProcessorAvailability)

#include "tst_zuprocessoravailability.moc"
