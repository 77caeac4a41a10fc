// What the real machine cannot show: a thread per processor group and the
// reach of a 32-bit process as Windows has them, refusals and drift, on the
// fake backend's own table of threads.

#include "fakeplatform.h"
#include "zuthreadaffinity.h"
#include "zuthreadkeeper.h"

#include <QtTest/QtTest>

#include <functional>
#include <thread>

namespace {

ZuProcessorSet set(const char *pszList)
{
    return ZuProcessorSet::fromListText(QString::fromLatin1(pszList));
}

ZuProcessorSet setOf(const std::vector<int> &vecIds)
{
    ZuProcessorSet result;
    for (int nId : vecIds)
        result.insert(nId);
    return result;
}

// Runs the function in a thread of its own and waits for it.
void inThread(const std::function<void()> &function)
{
    std::thread thread(function);
    thread.join();
}

} // namespace

class TestZuThreadsFake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FakePlatform::reset();
        // Two processor groups of four.
        FakePlatform::setProcessorCount(8);
        FakePlatform::setProcessorIds({ 0, 1, 2, 3, 64, 65, 66, 67 });
        FakePlatform::setAffinityMaskBits(64);
    }

    // What one pin gives and leaves out, with the reach of the mask.
    void pinResult_data()
    {
        QTest::addColumn<int>("maskBits");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("spread");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<QString>("unavailable");
        QTest::addColumn<QString>("beyondReach");
        QTest::addColumn<QString>("otherGroups");
        const int ok = ZuPinResult::NoError;
        QTest::newRow("one group") << 64 << "1-2" << 0 << ok << "1-2" << "" << "" << "";
        QTest::newRow("two groups, thread 0") << 64 << "0-1,64" << 0 << ok << "0-1" << "" << "" << "64";
        QTest::newRow("two groups, thread 1") << 64 << "0-1,64" << 1 << ok << "64" << "" << "" << "0-1";
        QTest::newRow("two groups, thread 2") << 64 << "0-1,64" << 2 << ok << "0-1" << "" << "" << "64";
        QTest::newRow("an unavailable id") << 64 << "2,40" << 0 << ok << "2" << "40" << "" << "";
        QTest::newRow("32 bits: past the reach left out") << 32 << "3,64" << 0 << ok << "3" << "" << "" << "64";
        QTest::newRow("empty set") << 64 << "" << 0 << int(ZuPinResult::EmptySet) << "" << "" << "" << "";
        QTest::newRow("only unavailable ids")
            << 64 << "4-63,100" << 0 << int(ZuPinResult::NoAvailableProcessor) << "" << "4-63,100" << "" << "";
    }
    void pinResult()
    {
        QFETCH(int, maskBits);
        QFETCH(QString, request);
        QFETCH(int, spread);
        QFETCH(int, error);
        QFETCH(QString, applied);
        QFETCH(QString, unavailable);
        QFETCH(QString, beyondReach);
        QFETCH(QString, otherGroups);
        FakePlatform::setAffinityMaskBits(maskBits);
        ZuPinResult result;
        std::vector<int> vecAfter;
        inThread([&]() {
            const std::uintptr_t nRef = FakePlatform::currentThreadRef();
            result = ZuThreadAffinity::pinCurrentThread(ZuProcessorSet::fromListText(request), spread);
            vecAfter = FakePlatform::threadAffinityOf(nRef);
        });
        QCOMPARE(int(result.error()), error);
        QCOMPARE(result.applied().toListText(), applied);
        QCOMPARE(result.unavailable().toListText(), unavailable);
        QCOMPARE(result.beyondReach().toListText(), beyondReach);
        QCOMPARE(result.otherGroups().toListText(), otherGroups);
        QCOMPARE(result.isComplete(), error == int(ZuPinResult::NoError) && result.notApplied().isEmpty());
        // A thread that was not pinned keeps every processor.
        QCOMPARE(setOf(vecAfter).toListText(), error == int(ZuPinResult::NoError) ? applied : QStringLiteral("0-3,64-67"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("32 bits, only processors past the reach") << "reach";
        QTest::newRow("the system refuses") << "refused";
        QTest::newRow("a handle of another process") << "foreign";
        QTest::newRow("a finished thread") << "finished";
    }
    void refusals()
    {
        QFETCH(QString, kind);
        ZuPinResult result;
        std::uintptr_t nRef = 0;
        inThread([&]() { nRef = FakePlatform::currentThreadRef(); });
        const ZuProcessorSet request = set("0-1,40-41");
        if (kind == QLatin1String("reach")) {
            FakePlatform::setProcessorIds({ 0, 1, 2, 3, 40, 41, 64, 65 });
            FakePlatform::setAffinityMaskBits(32);
            result = ZuThreadAffinity::pinNativeThread(ZuNativeThread(nRef), set("40-41,104"));
            QCOMPARE(result.error(), ZuPinResult::NoReachableProcessor);
            QCOMPARE(result.beyondReach(), set("40-41"));
            QCOMPARE(result.unavailable(), set("104"));
            QVERIFY(result.errorString().contains(QLatin1String("32-bit")));
        } else if (kind == QLatin1String("refused")) {
            FakePlatform::setAffinityRefused(true);
            result = ZuThreadAffinity::pinNativeThread(ZuNativeThread(nRef), request);
            QCOMPARE(result.error(), ZuPinResult::SystemRefused);
        } else if (kind == QLatin1String("foreign")) {
            result = ZuThreadAffinity::pinNativeThread(ZuNativeThread(nRef + 1000), request);
            QCOMPARE(result.error(), ZuPinResult::ForeignThread);
        } else {
            FakePlatform::setThreadFinished(nRef);
            result = ZuThreadAffinity::pinNativeThread(ZuNativeThread(nRef), request);
            QCOMPARE(result.error(), ZuPinResult::ThreadFinished);
        }
        QVERIFY(!result.isPinned());
        QVERIFY(result.applied().isEmpty());
        QCOMPARE(result.pinnedThreads(), 0);
        QCOMPARE(FakePlatform::threadAffinityOf(nRef).size(), std::size_t(8));
    }

    // Threads go round the groups in the order they registered; one that
    // replaces a thread that left takes its group; a change re-pins all.
    void keeperSpreadsOverGroups()
    {
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(set("0-1,64-65"));
        std::vector<std::uintptr_t> vecRefs;
        for (int i = 0; i < 4; ++i) {
            inThread([&]() {
                vecRefs.push_back(FakePlatform::currentThreadRef());
                QVERIFY(keeper.addCurrentThread().isPinned());
            });
        }
        const QStringList lstExpected{ "0-1", "64-65", "0-1", "64-65" };
        for (int i = 0; i < 4; ++i)
            QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecRefs[i])).toListText(), lstExpected[i]);
        QVERIFY(keeper.removeNativeThread(ZuNativeThread(vecRefs[1])));
        std::uintptr_t nNewRef = 0;
        inThread([&]() {
            nNewRef = FakePlatform::currentThreadRef();
            keeper.addCurrentThread();
        });
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(nNewRef)), set("64-65"));

        keeper.setProcessors(set("2,66-67"));
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecRefs[0])), set("2"));
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(nNewRef)), set("66-67"));
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecRefs[1])), set("64-65"));
    }

    // A check reads each thread once, puts back the one that drifted, and
    // drops the one that ended; a refusal is signalled.
    void keeperChecks()
    {
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(set("1"));
        std::vector<std::uintptr_t> vecRefs(3);
        for (std::uintptr_t &nRef : vecRefs) {
            inThread([&]() { nRef = FakePlatform::currentThreadRef(); });
            QVERIFY(keeper.addNativeThread(ZuNativeThread(nRef)).isPinned());
        }
        const int nReadsBefore = FakePlatform::readAffinityCalls();
        QCOMPARE(keeper.checkThreads(), 0);
        QCOMPARE(FakePlatform::readAffinityCalls() - nReadsBefore, 3);

        FakePlatform::setThreadAffinityOf(vecRefs[0], { 0, 1 });
        FakePlatform::setThreadAffinityOf(vecRefs[1], { 2 });
        FakePlatform::setThreadFinished(vecRefs[2]);
        QCOMPARE(keeper.checkThreads(), 2);
        QCOMPARE(keeper.threadCount(), 2);
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecRefs[0])), set("1"));
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecRefs[1])), set("1"));

        QSignalSpy failures(&keeper, &ZuThreadKeeper::pinFailed);
        FakePlatform::setAffinityRefused(true);
        keeper.setProcessors(set("2"));
        QCOMPARE(failures.count(), 2);
        QCOMPARE(failures.first().first().value<ZuPinResult>().error(), ZuPinResult::SystemRefused);
        // An empty set keeps the threads as they are, without a complaint.
        keeper.setProcessors(ZuProcessorSet());
        QCOMPARE(failures.count(), 2);
        QCOMPARE(keeper.checkThreads(), 0);
    }

    // A registered thread ends and its id passes to a stranger, of another
    // process or of this one: whatever the keeper does next, it drops the
    // entry and leaves the stranger's affinity alone.
    void keeperNeverPinsAStranger_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::addColumn<QString>("action");
        for (bool bOther : { true, false }) {
            const char *pszWho = bOther ? "another process" : "this process";
            for (const char *pszAction : { "set", "check", "check without a set", "register again" }) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(pszWho), QLatin1String(pszAction))))
                    << bOther << QString::fromLatin1(pszAction);
            }
        }
    }
    void keeperNeverPinsAStranger()
    {
        QFETCH(bool, otherProcess);
        QFETCH(QString, action);
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(set("1"));
        std::uintptr_t nRef = 0;
        inThread([&]() { nRef = FakePlatform::currentThreadRef(); });
        QVERIFY(keeper.addNativeThread(ZuNativeThread(nRef)).isPinned());
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), set("1"));
        QSignalSpy failures(&keeper, &ZuThreadKeeper::pinFailed);

        FakePlatform::reuseThreadRef(nRef, otherProcess);
        const ZuProcessorSet stranger = setOf(FakePlatform::threadAffinityOf(nRef));
        const int nSetsBefore = FakePlatform::setAffinityCalls();
        if (action == QLatin1String("set")) {
            keeper.setProcessors(set("2-3"));
        } else if (action == QLatin1String("check")) {
            QCOMPARE(keeper.checkThreads(), 0);
        } else if (action == QLatin1String("check without a set")) {
            keeper.setProcessors(ZuProcessorSet());
            QCOMPARE(keeper.checkThreads(), 0);
        } else {
            // The newcomer of this process registers by the same ref: it is a
            // new thread, and the old entry is gone.
            if (!otherProcess) {
                QVERIFY(keeper.addNativeThread(ZuNativeThread(nRef)).isPinned());
                QCOMPARE(keeper.threadCount(), 1);
                QVERIFY(keeper.removeNativeThread(ZuNativeThread(nRef)));
                QCOMPARE(keeper.threadCount(), 0);
                return;
            }
            // The stranger cannot be opened; the old entry goes at the
            // next check.
            QCOMPARE(keeper.addNativeThread(ZuNativeThread(nRef)).error(), ZuPinResult::ThreadFinished);
            QCOMPARE(keeper.checkThreads(), 0);
        }
        QCOMPARE(keeper.threadCount(), 0);
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), stranger);
        QCOMPARE(FakePlatform::setAffinityCalls(), nSetsBefore);
        QCOMPARE(failures.count(), 0);
        // Nothing is left to pin later either.
        keeper.setProcessors(set("0"));
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), stranger);
    }

    // What a check counts and drops, with and without a set to keep the
    // threads on.
    void keeperCheckOutcomes_data()
    {
        QTest::addColumn<QString>("processors");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("repinned");
        QTest::addColumn<int>("threadsAfter");
        QTest::addColumn<int>("failures");
        QTest::newRow("ended, with a set") << "1" << "end" << 0 << 1 << 0;
        QTest::newRow("ended, while the set is empty") << "" << "end" << 0 << 1 << 0;
        QTest::newRow("drifted, re-pinned") << "1" << "drift" << 1 << 2 << 0;
        QTest::newRow("drifted, the re-pin refused") << "1" << "drift refused" << 0 << 2 << 1;
        QTest::newRow("drifted, while the set is empty") << "" << "drift" << 0 << 2 << 0;
    }
    void keeperCheckOutcomes()
    {
        QFETCH(QString, processors);
        QFETCH(QString, change);
        QFETCH(int, repinned);
        QFETCH(int, threadsAfter);
        QFETCH(int, failures);
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(set("1"));
        std::vector<std::uintptr_t> vecRefs(2);
        for (std::uintptr_t &nRef : vecRefs) {
            inThread([&]() { nRef = FakePlatform::currentThreadRef(); });
            QVERIFY(keeper.addNativeThread(ZuNativeThread(nRef)).isPinned());
        }
        keeper.setProcessors(set(qPrintable(processors)));
        QSignalSpy failed(&keeper, &ZuThreadKeeper::pinFailed);
        if (change == QLatin1String("end")) {
            FakePlatform::setThreadFinished(vecRefs[0]);
        } else {
            FakePlatform::setThreadAffinityOf(vecRefs[0], { 0, 1 });
            FakePlatform::setAffinityRefused(change == QLatin1String("drift refused"));
        }
        QCOMPARE(keeper.checkThreads(), repinned);
        QCOMPARE(keeper.threadCount(), threadsAfter);
        QCOMPARE(failed.count(), failures);
        if (failures > 0)
            QCOMPARE(failed.first().first().value<ZuPinResult>().error(), ZuPinResult::SystemRefused);
        if (change != QLatin1String("end"))
            QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecRefs[0])), set(repinned ? "1" : "0-1"));
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecRefs[1])), set("1"));
    }

    // A thread moved from outside off a processor of its set is re-pinned
    // when that processor can be used, and left as it is when the
    // processor went offline since (the pin would give it no more).
    void keeperRepinsAThreadMovedOffItsSet_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("the processor it lost is available") << false;
        QTest::newRow("the processor it lost is offline") << true;
    }
    void keeperRepinsAThreadMovedOffItsSet()
    {
        QFETCH(bool, offline);
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(set("1-2"));
        std::uintptr_t nRef = 0;
        inThread([&]() { nRef = FakePlatform::currentThreadRef(); });
        QVERIFY(keeper.addNativeThread(ZuNativeThread(nRef)).isPinned());
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), set("1-2"));
        FakePlatform::setThreadAffinityOf(nRef, { 1 });
        if (offline)
            FakePlatform::setOfflineIds({ 2 });
        QSignalSpy failed(&keeper, &ZuThreadKeeper::pinFailed);
        QCOMPARE(keeper.checkThreads(), offline ? 0 : 1);
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(nRef)), set(offline ? "1" : "1-2"));
        QCOMPARE(failed.count(), 0);
    }

    // A registration costs as many system calls with thousands of threads
    // registered as with a few, in each form; so does taking the lowest
    // free place of the spread.
    void keeperRegistrationCost_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("by native handle") << "native";
        QTest::newRow("from inside the thread") << "current";
    }
    void keeperRegistrationCost()
    {
        QFETCH(QString, form);
        ZuThreadKeeper keeper;
        keeper.setCheckInterval(0);
        keeper.setProcessors(set("0-1,64-65"));
        // Threads of the fake's table, made without a real thread each.
        std::uintptr_t nNextRef = 0x40000000 + (form == QLatin1String("native") ? 0 : 0x100000);
        const auto addFakeThreads = [&](int nCount) {
            for (int i = 0; i < nCount; ++i) {
                FakePlatform::setThreadAffinityOf(nNextRef, { 0 });
                QVERIFY(keeper.addNativeThread(ZuNativeThread(nNextRef++)).isPinned());
            }
        };
        const auto oneRegistration = [&]() {
            std::uintptr_t nRef = 0;
            if (form == QLatin1String("native")) {
                inThread([&]() { nRef = FakePlatform::currentThreadRef(); });
                const int nOpened = FakePlatform::threadCalls();
                keeper.addNativeThread(ZuNativeThread(nRef));
                return FakePlatform::threadCalls() - nOpened;
            }
            int nCalls = 0;
            inThread([&]() {
                nRef = FakePlatform::currentThreadRef();
                const int nOpened = FakePlatform::threadCalls();
                keeper.addCurrentThread();
                nCalls = FakePlatform::threadCalls() - nOpened;
            });
            return nCalls;
        };
        addFakeThreads(8);
        const int nFew = oneRegistration();
        addFakeThreads(8000);
        QCOMPARE(keeper.threadCount(), 8009);
        const int nMany = oneRegistration();
        QVERIFY(nFew > 0);
        QCOMPARE(nMany, nFew);
        // Places 0 to 8009 are taken; the place freed low down (1, an odd
        // one: group 1) is taken before the top (8010: group 0).
        const std::uintptr_t nFirstFake = 0x40000000 + (form == QLatin1String("native") ? 0 : 0x100000);
        QVERIFY(keeper.removeNativeThread(ZuNativeThread(nFirstFake + 1)));
        std::vector<std::uintptr_t> vecLast(2);
        for (std::uintptr_t &nRef : vecLast) {
            inThread([&]() {
                nRef = FakePlatform::currentThreadRef();
                keeper.addCurrentThread();
            });
        }
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecLast[0])), set("64-65"));
        QCOMPARE(setOf(FakePlatform::threadAffinityOf(vecLast[1])), set("0-1"));
    }
};

QTEST_GUILESS_MAIN(TestZuThreadsFake)
#include "tst_zuthreadsfake.moc"
