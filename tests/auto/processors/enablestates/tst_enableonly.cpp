// The decisions of a meter's "enable only" menu, on their own: which
// entries show, which of them are enabled, and the states each gives.

#include "zuenableonly.h"
#include "zuenablestates.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtTest/QtTest>

namespace {

// One character per processor: '1' enabled, '0' disabled, 'x' enabled but
// unavailable (its state kept for its return).
ZuEnableStates statesOf(const QString &strStates)
{
    ZuEnableStates states(strStates.size());
    std::vector<bool> vecEnabled;
    std::vector<bool> vecAvailable;
    for (const QChar c : strStates) {
        vecEnabled.push_back(c != QLatin1Char('0'));
        vecAvailable.push_back(c != QLatin1Char('x'));
    }
    states.setEnabledWhere(vecEnabled);
    states.setAvailability(vecAvailable);
    return states;
}

std::vector<bool> flagsOf(const QString &strFlags)
{
    std::vector<bool> vec;
    for (const QChar c : strFlags)
        vec.push_back(c == QLatin1Char('1'));
    return vec;
}

// A digit per processor, '-' for a node that is not known.
std::vector<int> nodesOf(const QString &strNodes)
{
    std::vector<int> vec;
    for (const QChar c : strNodes)
        vec.push_back(c == QLatin1Char('-') ? -1 : c.digitValue());
    return vec;
}

QString nameOf(ZuEnableOnly what)
{
    switch (what) {
    case ZuEnableOnly::ThisProcessor: return QStringLiteral("processor");
    case ZuEnableOnly::ThisCore: return QStringLiteral("core");
    case ZuEnableOnly::ThisNode: return QStringLiteral("node");
    case ZuEnableOnly::PerformanceCores: return QStringLiteral("performance");
    case ZuEnableOnly::CapacityGroup: return QStringLiteral("group");
    case ZuEnableOnly::AllAvailable: return QStringLiteral("all");
    }
    return QString();
}

} // namespace

class tst_EnableOnly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entries_data();
    void entries();
    void capacityGroupEntries_data();
    void capacityGroupEntries();
};

void tst_EnableOnly::entries_data()
{
    QTest::addColumn<QString>("strStates");
    QTest::addColumn<int>("nIndex");
    QTest::addColumn<QString>("strSameCore");
    QTest::addColumn<QString>("strNodes");
    QTest::addColumn<QString>("strPerformance");
    // One line per entry shown, in the menu's order: what, its states,
    // and "on" when it would change anything.
    QTest::addColumn<QStringList>("lstExpected");

    QTest::newRow("cores of their own, one node, no kinds")
        << "1111" << 0 << "1000" << "0000" << "0000"
        << QStringList{"processor 1000 on", "all 1111 off"};
    QTest::newRow("two threads a core, two nodes, hybrid")
        << "1111" << 1 << "1100" << "0011" << "1100"
        << QStringList{"processor 0100 on", "core 1100 on", "node 1100 on", "performance 1100 on", "all 1111 off"};
    QTest::newRow("an unavailable processor is named by no entry")
        << "1x11" << 0 << "1100" << "0011" << "1100"
        << QStringList{"processor 1000 on", "core 1000 on", "node 1000 on", "performance 1000 on", "all 1011 off"};
    QTest::newRow("an entry of unavailable processors only is left out")
        << "1xx1" << 0 << "1100" << "0011" << "0110"
        << QStringList{"processor 1000 on", "core 1000 on", "node 1000 on", "all 1001 off"};
    QTest::newRow("the meter's node unknown: no node entry")
        << "1111" << 0 << "1000" << "-011" << "0000"
        << QStringList{"processor 1000 on", "all 1111 off"};
    QTest::newRow("one node known, the others not: no node entry")
        << "1111" << 1 << "1000" << "-0--" << "0000"
        << QStringList{"processor 0100 on", "all 1111 off"};
    QTest::newRow("the one enabled processor: its entry changes nothing")
        << "1000" << 0 << "1000" << "0000" << "0000"
        << QStringList{"processor 1000 off", "all 1111 on"};
    QTest::newRow("the meter itself unavailable: only the others")
        << "x111" << 0 << "1100" << "0011" << "0000"
        << QStringList{"core 0100 on", "node 0100 on", "all 0111 off"};
    QTest::newRow("no facts at all")
        << "11" << 1 << "" << "" << ""
        << QStringList{"processor 01 on", "all 11 off"};
    QTest::newRow("an index past the processors") << "11" << 2 << "" << "" << "" << QStringList();
    QTest::newRow("a negative index") << "11" << -1 << "" << "" << "" << QStringList();
}

void tst_EnableOnly::entries()
{
    QFETCH(QString, strStates);
    QFETCH(int, nIndex);
    QFETCH(QString, strSameCore);
    QFETCH(QString, strNodes);
    QFETCH(QString, strPerformance);
    QFETCH(QStringList, lstExpected);

    const ZuEnableStates states = statesOf(strStates);
    ZuEnableOnlyFacts facts;
    facts.vecSameCore = flagsOf(strSameCore);
    facts.vecNode = nodesOf(strNodes);
    facts.vecPerformance = flagsOf(strPerformance);

    QStringList lstSeen;
    for (const ZuEnableOnlyEntry &entry : zuEnableOnlyEntries(states, nIndex, facts)) {
        QString strStatesGiven;
        for (const bool b : entry.vecStates)
            strStatesGiven += b ? QLatin1Char('1') : QLatin1Char('0');
        lstSeen << nameOf(entry.what) + QLatin1Char(' ') + strStatesGiven
                       + (entry.bEnabled ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    QCOMPARE(lstSeen, lstExpected);
}

void tst_EnableOnly::capacityGroupEntries_data()
{
    QTest::addColumn<QString>("strStates");
    QTest::addColumn<int>("nIndex");
    // A digit per processor, its capacity group; '-' for none.
    QTest::addColumn<QString>("strGroups");
    QTest::addColumn<QStringList>("lstExpected");

    QTest::newRow("two groups: both, highest first")
        << "1111" << 0 << "1100"
        << QStringList{"processor 1000 on", "group0 0011 on", "group1 1100 on", "all 1111 off"};
    QTest::newRow("three groups, listed in rank order whatever the ids")
        << "111111" << 5 << "221100"
        << QStringList{"processor 000001 on", "group0 000011 on", "group1 001100 on", "group2 110000 on",
                       "all 111111 off"};
    QTest::newRow("the group already enabled: shown, changes nothing")
        << "0011" << 2 << "1100"
        << QStringList{"processor 0010 on", "group0 0011 off", "group1 1100 on", "all 1111 on"};
    QTest::newRow("unavailable processors are left out, a group of them only too")
        << "1xx1" << 0 << "0112"
        << QStringList{"processor 1000 on", "group0 1000 on", "group2 0001 on", "all 1001 off"};
    QTest::newRow("one group only: no entry") << "1111" << 0 << "00--" << QStringList{"processor 1000 on", "all 1111 off"};
    QTest::newRow("groups shorter than the states") << "1111" << 1 << "01"
        << QStringList{"processor 0100 on", "group0 1000 on", "group1 0100 on", "all 1111 off"};
}

// The capacity groups' entries, one per group beside the others; the
// group's number follows its name.
void tst_EnableOnly::capacityGroupEntries()
{
    QFETCH(QString, strStates);
    QFETCH(int, nIndex);
    QFETCH(QString, strGroups);
    QFETCH(QStringList, lstExpected);

    ZuEnableOnlyFacts facts;
    facts.vecCapacityGroup = nodesOf(strGroups);
    QStringList lstSeen;
    for (const ZuEnableOnlyEntry &entry : zuEnableOnlyEntries(statesOf(strStates), nIndex, facts)) {
        QString strStatesGiven;
        for (const bool b : entry.vecStates)
            strStatesGiven += b ? QLatin1Char('1') : QLatin1Char('0');
        const QString strGroup = entry.nGroup >= 0 ? QString::number(entry.nGroup) : QString();
        QCOMPARE(entry.what == ZuEnableOnly::CapacityGroup, entry.nGroup >= 0);
        lstSeen << nameOf(entry.what) + strGroup + QLatin1Char(' ') + strStatesGiven
                       + (entry.bEnabled ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    QCOMPARE(lstSeen, lstExpected);
}

QTEST_APPLESS_MAIN(tst_EnableOnly)

#include "tst_enableonly.moc"
