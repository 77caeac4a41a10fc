#include "zuprocessorset.h"

#include <QtCore/QObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QVariant>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <sched.h>

#include <climits>
#include <cstring>
#include <set>

Q_DECLARE_METATYPE(ZuProcessorSet::ParseError)

namespace {

// Emits a set, for the queued connection case.
class SetSender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void setChanged(const ZuProcessorSet &set);
};

std::set<int> toStdSet(const ZuProcessorSet &set)
{
    std::set<int> ids;
    for (int id : set)
        ids.insert(id);
    return ids;
}

ZuProcessorSet fromStdSet(const std::set<int> &ids)
{
    ZuProcessorSet set;
    for (int id : ids)
        set.insert(id);
    return set;
}

// Every range sorted, disjoint, not adjacent: the one form the set keeps,
// on which equality and the list text rely.
bool isCanonical(const ZuProcessorSet &set)
{
    const QVector<ZuProcessorSet::Range> &ranges = set.ranges();
    for (int i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first < 0 || ranges[i].last < ranges[i].first)
            return false;
        if (i > 0 && qint64(ranges[i].first) <= qint64(ranges[i - 1].last) + 1)
            return false;
    }
    return true;
}

} // namespace

class TestZuProcessorSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesGoodTexts_data();
    void parsesGoodTexts();
    void refusesBadTexts_data();
    void refusesBadTexts();
    void editsLikeAStdSet();
    void setAlgebraLikeStdSet();
    void edgesOfTheIdRange();
    void boundOfTheIds_data();
    void boundOfTheIds();
    void cpuSetPastTheLargestId();
    void cpuSetOfAnySize_data();
    void cpuSetOfAnySize();
    void cpuSetTooSmall();
    void groupAffinities();
    void travelsThroughVariantAndQueuedConnection();
    void idsWhere_data();
    void idsWhere();
    void hashesAndSwapsAsAValue();
};

void TestZuProcessorSet::parsesGoodTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << "" << "" << 0;
    QTest::newRow("kernel's empty line") << "\n" << "" << 0;
    QTest::newRow("one") << "0" << "0" << 1;
    QTest::newRow("range") << "0-3" << "0-3" << 4;
    QTest::newRow("mixed") << "0-3,8,10-11" << "0-3,8,10-11" << 7;
    QTest::newRow("line feed at the end") << "0-14\n" << "0-14" << 15;
    QTest::newRow("adjacent pieces merge") << "0,1,2-3,4" << "0-4" << 5;
    QTest::newRow("unordered and overlapping") << "8,0-3,2-5" << "0-5,8" << 7;
    QTest::newRow("one-id range") << "5-5" << "5" << 1;
    QTest::newRow("large ids") << "1023,4095-4096" << "1023,4095-4096" << 3;
    QTest::newRow("leading zeros") << "007" << "7" << 1;
    QTest::newRow("largest id") << "4194303" << "4194303" << 1;
    QTest::newRow("every id") << "0-4194303" << "0-4194303" << 4194304;
}

void TestZuProcessorSet::parsesGoodTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, listText);
    QFETCH(int, count);

    bool bOk = false;
    ZuProcessorSet::ParseError error = ZuProcessorSet::Overflow;
    int nPosition = 0;
    const ZuProcessorSet set = ZuProcessorSet::fromListText(text, &bOk, INT_MAX, &error, &nPosition);
    QVERIFY(bOk);
    QCOMPARE(error, ZuProcessorSet::NoError);
    QCOMPARE(nPosition, -1);
    QCOMPARE(set.toListText(), listText);
    QCOMPARE(set.count(), count);
    QVERIFY(isCanonical(set));
    // The text the set writes reads back as the same set.
    QCOMPARE(ZuProcessorSet::fromListText(set.toListText()), set);
}

void TestZuProcessorSet::refusesBadTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxId");
    QTest::addColumn<ZuProcessorSet::ParseError>("error");
    QTest::addColumn<int>("position");

    const int nAny = INT_MAX;
    QTest::newRow("reversed") << "3-1" << nAny << ZuProcessorSet::ReversedRange << 0;
    QTest::newRow("reversed later") << "0,7-2" << nAny << ZuProcessorSet::ReversedRange << 2;
    QTest::newRow("double comma") << "1,,2" << nAny << ZuProcessorSet::EmptyElement << 2;
    QTest::newRow("leading comma") << ",1" << nAny << ZuProcessorSet::EmptyElement << 0;
    QTest::newRow("trailing comma") << "1," << nAny << ZuProcessorSet::EmptyElement << 2;
    QTest::newRow("letter") << "a" << nAny << ZuProcessorSet::UnexpectedCharacter << 0;
    QTest::newRow("letter after id") << "12x" << nAny << ZuProcessorSet::UnexpectedCharacter << 2;
    QTest::newRow("space before") << " 1" << nAny << ZuProcessorSet::UnexpectedCharacter << 0;
    QTest::newRow("space after comma") << "1, 2" << nAny << ZuProcessorSet::UnexpectedCharacter << 2;
    QTest::newRow("space at end") << "1 " << nAny << ZuProcessorSet::UnexpectedCharacter << 1;
    QTest::newRow("minus sign") << "-1" << nAny << ZuProcessorSet::UnexpectedCharacter << 0;
    QTest::newRow("open range") << "1-" << nAny << ZuProcessorSet::UnexpectedCharacter << 2;
    QTest::newRow("open range before comma") << "1-,2" << nAny << ZuProcessorSet::UnexpectedCharacter << 2;
    QTest::newRow("two dashes") << "1-2-3" << nAny << ZuProcessorSet::UnexpectedCharacter << 3;
    QTest::newRow("stride") << "0-7:2" << nAny << ZuProcessorSet::UnexpectedCharacter << 3;
    QTest::newRow("two line feeds") << "1\n\n" << nAny << ZuProcessorSet::UnexpectedCharacter << 1;
    QTest::newRow("not Latin-1") << QString::fromUtf8("1,\xe4\xb8\x80") << nAny
                                 << ZuProcessorSet::UnexpectedCharacter << 2;
    QTest::newRow("above maximum") << "0-3,16" << 15 << ZuProcessorSet::IdAboveMaximum << 4;
    QTest::newRow("range end above maximum") << "0-16" << 15 << ZuProcessorSet::IdAboveMaximum << 2;
    QTest::newRow("above the largest id") << "4194304" << nAny << ZuProcessorSet::IdAboveMaximum << 0;
    QTest::newRow("range end above the largest id") << "7,0-4194304" << nAny
                                                    << ZuProcessorSet::IdAboveMaximum << 4;
    QTest::newRow("largest int") << "2147483647" << nAny << ZuProcessorSet::IdAboveMaximum << 0;
    QTest::newRow("caller's maximum above the largest id") << "4194304" << ZuProcessorSet::MaxId + 1
                                                           << ZuProcessorSet::IdAboveMaximum << 0;
    QTest::newRow("overflow") << "2147483648" << nAny << ZuProcessorSet::Overflow << 0;
    QTest::newRow("long overflow") << "1,99999999999999999999999" << nAny << ZuProcessorSet::Overflow << 2;
}

void TestZuProcessorSet::refusesBadTexts()
{
    QFETCH(QString, text);
    QFETCH(int, maxId);
    QFETCH(ZuProcessorSet::ParseError, error);
    QFETCH(int, position);

    bool bOk = true;
    ZuProcessorSet::ParseError actualError = ZuProcessorSet::NoError;
    int nPosition = -1;
    const ZuProcessorSet set = ZuProcessorSet::fromListText(text, &bOk, maxId, &actualError, &nPosition);
    QVERIFY(!bOk);
    QCOMPARE(actualError, error);
    QCOMPARE(nPosition, position);
    // Nothing of a refused text is taken.
    QVERIFY(set.isEmpty());
}

void TestZuProcessorSet::editsLikeAStdSet()
{
    // Random inserts, range inserts and removals, small ids so that ranges
    // meet, split and merge often; the set must agree with std::set and keep
    // its canonical form after every step.
    QRandomGenerator random(12345);
    ZuProcessorSet set;
    std::set<int> model;
    for (int nStep = 0; nStep < 5000; ++nStep) {
        const int id = int(random.bounded(200));
        switch (random.bounded(4)) {
        case 0:
            set.insert(id);
            model.insert(id);
            break;
        case 1: {
            const int nLast = id + int(random.bounded(12)) - 2;
            set.insertRange(id, nLast);
            for (int i = id; i <= nLast; ++i)
                model.insert(i);
            break;
        }
        default:
            set.remove(id);
            model.erase(id);
            break;
        }
        QVERIFY2(isCanonical(set), qPrintable(set.toListText()));
        QCOMPARE(set.count(), int(model.size()));
        QVERIFY(toStdSet(set) == model);
        QCOMPARE(set.contains(id), model.count(id) == 1);
        QCOMPARE(set.first(), model.empty() ? -1 : *model.begin());
        QCOMPARE(set.last(), model.empty() ? -1 : *model.rbegin());
        QCOMPARE(set == fromStdSet(model), true);
    }
    set.insert(-1);
    set.insertRange(-5, -2);
    QVERIFY(!set.contains(-1));
    QVERIFY(toStdSet(set) == model);
}

void TestZuProcessorSet::setAlgebraLikeStdSet()
{
    QRandomGenerator random(777);
    for (int nRound = 0; nRound < 500; ++nRound) {
        std::set<int> a;
        std::set<int> b;
        for (int i = 0; i < 40; ++i) {
            a.insert(int(random.bounded(100)));
            b.insert(int(random.bounded(100)));
        }
        const ZuProcessorSet setA = fromStdSet(a);
        const ZuProcessorSet setB = fromStdSet(b);
        std::set<int> unionAB = a;
        unionAB.insert(b.begin(), b.end());
        std::set<int> intersectionAB;
        std::set<int> differenceAB;
        for (int id : a)
            (b.count(id) ? intersectionAB : differenceAB).insert(id);

        const ZuProcessorSet united = setA.united(setB);
        const ZuProcessorSet intersected = setA.intersected(setB);
        const ZuProcessorSet subtracted = setA.subtracted(setB);
        QVERIFY(toStdSet(united) == unionAB);
        QVERIFY(toStdSet(intersected) == intersectionAB);
        QVERIFY(toStdSet(subtracted) == differenceAB);
        QVERIFY(isCanonical(united) && isCanonical(intersected) && isCanonical(subtracted));
        QCOMPARE(setA == setB, a == b);
    }
}

void TestZuProcessorSet::edgesOfTheIdRange()
{
    const int nMax = ZuProcessorSet::MaxId;
    ZuProcessorSet set = ZuProcessorSet::range(nMax - 2, nMax);
    QCOMPARE(set.count(), 3);
    QCOMPARE(set.toListText(), QStringLiteral("4194301-4194303"));
    set.remove(nMax);
    QCOMPARE(set.last(), nMax - 1);
    set.insert(nMax);
    QCOMPARE(set.ranges().size(), 1);
    // Every id: one range, not a bit per id.
    const ZuProcessorSet all = ZuProcessorSet::range(0, nMax);
    QCOMPARE(all.ranges().size(), 1);
    QCOMPARE(all.count(), nMax + 1);
    QVERIFY(all.contains(1 << 21));
    QCOMPARE(all.subtracted(set).last(), nMax - 3);
    QVERIFY(ZuProcessorSet::range(5, 4).isEmpty());
    QCOMPARE(ZuProcessorSet().first(), -1);
    QVERIFY(ZuProcessorSet().begin() == ZuProcessorSet().end());
}

void TestZuProcessorSet::boundOfTheIds_data()
{
    // How a set is made from ids near and past the bound, and what it then
    // holds: its list text, count() and cpuSetCount().
    QTest::addColumn<ZuProcessorSet>("set");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("cpuSetCount");

    const int nMax = ZuProcessorSet::MaxId;
    const QString strAll = QStringLiteral("0-4194303");
    QTest::newRow("range of the largest int") << ZuProcessorSet::range(INT_MAX, INT_MAX) << "" << 0 << 1;
    QTest::newRow("range just past the bound") << ZuProcessorSet::range(nMax + 1, INT_MAX) << "" << 0 << 1;
    QTest::newRow("range of the largest id") << ZuProcessorSet::range(nMax, nMax) << "4194303" << 1 << nMax + 1;
    QTest::newRow("range to the largest int") << ZuProcessorSet::range(0, INT_MAX) << strAll << nMax + 1 << nMax + 1;
    QTest::newRow("range of every int") << ZuProcessorSet::range(INT_MIN, INT_MAX) << strAll << nMax + 1 << nMax + 1;
    QTest::newRow("range across the bound") << ZuProcessorSet::range(nMax - 1, nMax + 1)
                                            << "4194302-4194303" << 2 << nMax + 1;
    ZuProcessorSet inserted = ZuProcessorSet::fromListText(QStringLiteral("1,4194303"));
    inserted.insert(nMax + 1);
    inserted.insert(INT_MAX);
    inserted.insertRange(nMax + 1, INT_MAX);
    QTest::newRow("inserts past the bound") << inserted << "1,4194303" << 2 << nMax + 1;
    ZuProcessorSet removed = ZuProcessorSet::range(0, nMax);
    removed.remove(nMax + 1);
    removed.remove(INT_MAX);
    QTest::newRow("removals past the bound") << removed << strAll << nMax + 1 << nMax + 1;
    QVector<ZuProcessorGroupAffinity> lastGroup;
    lastGroup.append(ZuProcessorGroupAffinity{ 0xffff, ~quint64(0) });
    QTest::newRow("the last Windows group") << ZuProcessorSet::fromGroupAffinities(lastGroup)
                                            << "4194240-4194303" << 64 << nMax + 1;
    QTest::newRow("united, intersected, subtracted at the bound")
        << ZuProcessorSet::range(0, 1).united(ZuProcessorSet::range(nMax, nMax))
               .intersected(ZuProcessorSet::range(1, INT_MAX)).subtracted(ZuProcessorSet::range(0, 0))
        << "1,4194303" << 2 << nMax + 1;
    const QVector<int> vecIds = {nMax - 1, nMax, nMax + 1, INT_MAX - 1, INT_MAX};
    QTest::newRow("idsWhere past the bound")
        << ZuProcessorSet::idsWhere(vecIds, [](int) { return true; }) << "4194302-4194303" << 2 << nMax + 1;
    QTest::newRow("idsWhere of the largest ints")
        << ZuProcessorSet::idsWhere(QVector<int>{INT_MAX, INT_MIN, INT_MAX - 1, INT_MAX}, [](int) { return true; })
        << "" << 0 << 1;
}

void TestZuProcessorSet::boundOfTheIds()
{
    QFETCH(ZuProcessorSet, set);
    QFETCH(QString, listText);
    QFETCH(int, count);
    QFETCH(int, cpuSetCount);

    QCOMPARE(set.toListText(), listText);
    QCOMPARE(set.count(), count);
    QCOMPARE(set.cpuSetCount(), cpuSetCount);
    QVERIFY(isCanonical(set));
    QVERIFY(set.last() <= ZuProcessorSet::MaxId);
    QVERIFY(!set.contains(ZuProcessorSet::MaxId + 1));
    QVERIFY(!set.contains(INT_MAX));
    const QVector<int> vecIds = set.toVector();
    QCOMPARE(vecIds.size(), count);
    if (count > 0) {
        QCOMPARE(vecIds.first(), set.first());
        QCOMPARE(vecIds.last(), set.last());
    }
    // What the set holds goes into a cpu_set_t of cpuSetCount() processors
    // whole, and reads back the same.
    cpu_set_t *pCpuSet = CPU_ALLOC(cpuSetCount);
    QVERIFY(pCpuSet);
    const std::size_t nSize = CPU_ALLOC_SIZE(cpuSetCount);
    QVERIFY(set.toCpuSet(pCpuSet, nSize));
    QCOMPARE(CPU_COUNT_S(nSize, pCpuSet), count);
    QCOMPARE(ZuProcessorSet::fromCpuSet(pCpuSet, nSize), set);
    CPU_FREE(pCpuSet);
    // The list text reads back as the same set.
    bool bOk = false;
    QCOMPARE(ZuProcessorSet::fromListText(listText, &bOk), set);
    QVERIFY(bOk);
}

void TestZuProcessorSet::cpuSetPastTheLargestId()
{
    // A cpu_set_t with room for ids past the bound, every bit set: the set
    // holds the ids up to the bound, and no more.
    const int nProcessors = ZuProcessorSet::MaxId + 1 + 4096;
    cpu_set_t *pCpuSet = CPU_ALLOC(nProcessors);
    QVERIFY(pCpuSet);
    const std::size_t nSize = CPU_ALLOC_SIZE(nProcessors);
    std::memset(pCpuSet, 0xff, nSize);
    const ZuProcessorSet set = ZuProcessorSet::fromCpuSet(pCpuSet, nSize);
    QCOMPARE(set.toListText(), QStringLiteral("0-4194303"));
    // Bits past the bound alone make the empty set.
    CPU_ZERO_S(nSize, pCpuSet);
    CPU_SET_S(ZuProcessorSet::MaxId + 1, nSize, pCpuSet);
    CPU_SET_S(nProcessors - 1, nSize, pCpuSet);
    QVERIFY(ZuProcessorSet::fromCpuSet(pCpuSet, nSize).isEmpty());
    CPU_FREE(pCpuSet);
}

void TestZuProcessorSet::cpuSetOfAnySize_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<QString>("ids");

    QTest::newRow("1") << 1 << "0";
    QTest::newRow("40") << 40 << "0,31-33,35,39";
    QTest::newRow("64 words edge") << 64 << "0,62-63";
    QTest::newRow("130") << 130 << "1,63-65,127-129";
    QTest::newRow("1100, past the fixed 1024") << 1100 << "0-3,1023-1025,1099";
    QTest::newRow("empty") << 300 << "";
}

void TestZuProcessorSet::cpuSetOfAnySize()
{
    QFETCH(int, processors);
    QFETCH(QString, ids);

    const ZuProcessorSet expected = ZuProcessorSet::fromListText(ids);
    cpu_set_t *pSet = CPU_ALLOC(processors);
    QVERIFY(pSet);
    const std::size_t nSize = CPU_ALLOC_SIZE(processors);

    // Made with the C library's own macros, read by the set.
    CPU_ZERO_S(nSize, pSet);
    for (int id : expected)
        CPU_SET_S(id, nSize, pSet);
    QCOMPARE(ZuProcessorSet::fromCpuSet(pSet, nSize), expected);

    // Written by the set over a full set, read by the macros.
    std::memset(pSet, 0xff, nSize);
    QVERIFY(expected.toCpuSet(pSet, nSize));
    QCOMPARE(CPU_COUNT_S(nSize, pSet), expected.count());
    for (int id = 0; id < processors; ++id)
        QCOMPARE(bool(CPU_ISSET_S(id, nSize, pSet)), expected.contains(id));
    QVERIFY(expected.cpuSetCount() <= processors || expected.isEmpty());
    CPU_FREE(pSet);
}

void TestZuProcessorSet::cpuSetTooSmall()
{
    // A set with ids beyond what the cpu_set_t holds says so, and keeps the
    // ids that fit.
    const ZuProcessorSet set = ZuProcessorSet::fromListText(QStringLiteral("3,2000"));
    cpu_set_t fixedSet;
    QVERIFY(!set.toCpuSet(&fixedSet, sizeof(fixedSet)));
    QCOMPARE(CPU_COUNT(&fixedSet), 1);
    QVERIFY(CPU_ISSET(3, &fixedSet));
    QCOMPARE(set.cpuSetCount(), 2001);
}

void TestZuProcessorSet::groupAffinities()
{
    // A machine of 80 processors in two groups of 40: ids 0-39 and 64-103.
    const ZuProcessorSet set = ZuProcessorSet::fromListText(QStringLiteral("0,39,64-65,103"));
    const QVector<ZuProcessorGroupAffinity> affinities = set.toGroupAffinities();
    QCOMPARE(affinities.size(), 2);
    QCOMPARE(int(affinities[0].group), 0);
    QCOMPARE(affinities[0].mask, (quint64(1) << 0) | (quint64(1) << 39));
    QCOMPARE(int(affinities[1].group), 1);
    QCOMPARE(affinities[1].mask, (quint64(1) << 0) | (quint64(1) << 1) | (quint64(1) << 39));
    QCOMPARE(ZuProcessorSet::fromGroupAffinities(affinities), set);

    // Only a later group: one entry, for that group.
    const QVector<ZuProcessorGroupAffinity> third = ZuProcessorSet::range(128, 167).toGroupAffinities();
    QCOMPARE(third.size(), 1);
    QCOMPARE(int(third[0].group), 2);
    QCOMPARE(third[0].mask, (quint64(1) << 40) - 1);

    // A full group is the whole mask, and a range across groups splits.
    const QVector<ZuProcessorGroupAffinity> across = ZuProcessorSet::range(0, 79).toGroupAffinities();
    QCOMPARE(across.size(), 2);
    QCOMPARE(across[0].mask, ~quint64(0));
    QCOMPARE(across[1].mask, quint64(0xffff));
    QVERIFY(ZuProcessorSet().toGroupAffinities().isEmpty());
    QVector<ZuProcessorGroupAffinity> whole;
    whole.append(ZuProcessorGroupAffinity{ 3, ~quint64(0) });
    QCOMPARE(ZuProcessorSet::fromGroupAffinities(whole), ZuProcessorSet::range(192, 255));
}

void TestZuProcessorSet::idsWhere_data()
{
    // The ids of processor indices 0, 1, ... and which of them hold, as a
    // string of '1' and '0' of the same length.
    QTest::addColumn<QVector<int>>("vecIds");
    QTest::addColumn<QString>("strHolds");
    QTest::addColumn<QString>("strExpected");

    const QVector<int> vecCounting = {0, 1, 2, 3, 4, 5};
    QTest::newRow("none") << vecCounting << "000000" << "";
    QTest::newRow("all, one run") << vecCounting << "111111" << "0-5";
    QTest::newRow("runs and gaps") << vecCounting << "110111" << "0-1,3-5";
    QTest::newRow("first and last alone") << vecCounting << "100001" << "0,5";
    QTest::newRow("no ids") << QVector<int>() << "" << "";
    // Ids that jump (Windows groups: group 1 starts at 64), held in a run
    // of indices: not one range.
    QTest::newRow("ids with a gap") << QVector<int>{62, 63, 64, 65, 128} << "11111" << "62-65,128";
    QTest::newRow("ids not counting up") << QVector<int>{5, 4, 3, 0, 1} << "11111" << "0-1,3-5";
    QTest::newRow("a run that ends before a jump back") << QVector<int>{2, 3, 0, 1} << "1101" << "1-3";
}

void TestZuProcessorSet::idsWhere()
{
    QFETCH(QVector<int>, vecIds);
    QFETCH(QString, strHolds);
    QFETCH(QString, strExpected);

    QCOMPARE(strHolds.size(), vecIds.size());
    int nAsked = 0;
    const ZuProcessorSet set = ZuProcessorSet::idsWhere(vecIds, [&](int i) {
        ++nAsked;
        return strHolds.at(i) == QLatin1Char('1');
    });
    QCOMPARE(set.toListText(), strExpected);
    QVERIFY(isCanonical(set));
    // Each index is asked once, and only indices inside vecIds.
    QCOMPARE(nAsked, vecIds.size());
}

void TestZuProcessorSet::travelsThroughVariantAndQueuedConnection()
{
    const ZuProcessorSet set = ZuProcessorSet::fromListText(QStringLiteral("0-3,35,1099"));
    const QVariant variant = QVariant::fromValue(set);
    QVERIFY(variant.canConvert<ZuProcessorSet>());
    QCOMPARE(variant.value<ZuProcessorSet>(), set);

    SetSender sender;
    SetSender receiver;
    connect(&sender, &SetSender::setChanged, &receiver, &SetSender::setChanged, Qt::QueuedConnection);
    QSignalSpy spy(&receiver, &SetSender::setChanged);
    emit sender.setChanged(set);
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ZuProcessorSet>(), set);
}

// Equal sets, however they were made, hash alike and are one key of a
// QSet; swap() exchanges the ids, also through the free swap() that
// Q_DECLARE_SHARED gives.
void TestZuProcessorSet::hashesAndSwapsAsAValue()
{
    ZuProcessorSet inserted;
    for (int nId : { 3, 1, 64, 0, 2, 65 })
        inserted.insert(nId);
    const ZuProcessorSet parsed = ZuProcessorSet::fromListText(QStringLiteral("0-3,64-65"));
    ZuProcessorSet shrunk = ZuProcessorSet::fromListText(QStringLiteral("0-7,64-70"));
    shrunk = shrunk.subtracted(ZuProcessorSet::fromListText(QStringLiteral("4-7,66-70")));
    QCOMPARE(inserted, parsed);
    QCOMPARE(shrunk, parsed);
    QCOMPARE(qHash(inserted), qHash(parsed));
    QCOMPARE(qHash(shrunk, 7), qHash(parsed, 7));

    QSet<ZuProcessorSet> setOfSets{ inserted, parsed, shrunk, ZuProcessorSet(),
                                    ZuProcessorSet::fromListText(QStringLiteral("0-3")),
                                    ZuProcessorSet::fromListText(QStringLiteral("0-3,64")) };
    QCOMPARE(setOfSets.size(), 4);
    QVERIFY(setOfSets.contains(ZuProcessorSet::fromListText(QStringLiteral("64-65,0-3"))));
    QVERIFY(setOfSets.contains(ZuProcessorSet()));
    QVERIFY(!setOfSets.contains(ZuProcessorSet::fromListText(QStringLiteral("0-2,64-65"))));

    ZuProcessorSet first = parsed;
    ZuProcessorSet second = ZuProcessorSet::fromListText(QStringLiteral("9"));
    first.swap(second);
    QCOMPARE(first.toListText(), QStringLiteral("9"));
    QCOMPARE(second, parsed);
    swap(first, second);
    QCOMPARE(first, parsed);
    QCOMPARE(second.toListText(), QStringLiteral("9"));

    // Cheap to move in Qt's containers; a Qt 5 QList keeps the layout it
    // had for the set before it was declared shared.
    QVERIFY(QTypeInfo<ZuProcessorSet>::isRelocatable);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QVERIFY(QTypeInfo<ZuProcessorSet>::isStatic);
#endif
}

QTEST_GUILESS_MAIN(TestZuProcessorSet)
#include "tst_zuprocessorset.moc"
