// The enable rules on their own: sequences of toggles, host calls and
// changes of availability on a few processors, with the states, the mask,
// the count, the buttons and what each call came to after them.

#include "zuenablestates.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtTest/QtTest>

#include <climits>

namespace {

typedef QList<int> States;

// nCount states of nFill, with nOther at the given places.
States states(int nCount, int nFill, const QList<int> &lstOther = QList<int>(), int nOther = 0)
{
    States lst;
    for (int i = 0; i < nCount; ++i)
        lst.append(lstOther.contains(i) ? nOther : nFill);
    return lst;
}

// nCount characters of cFill, with cOther at the given places.
QString pattern(int nCount, char cFill, const QList<int> &lstOther = QList<int>(), char cOther = '0')
{
    QString str(nCount, QLatin1Char(cFill));
    for (int i : lstOther)
        str[i] = QLatin1Char(cOther);
    return str;
}

// A string of '1' and '0' as one flag per processor.
std::vector<bool> flagsOf(const QString &strFlags)
{
    std::vector<bool> vecFlags;
    for (QChar c : strFlags)
        vecFlags.push_back(c == QLatin1Char('1'));
    return vecFlags;
}

QString numberResultName(ZuEnableStates::NumberResult result)
{
    switch (result) {
    case ZuEnableStates::NumberSet: return QStringLiteral("set");
    case ZuEnableStates::TooFewProcessors: return QStringLiteral("too few");
    case ZuEnableStates::NumberOutOfRange: return QStringLiteral("out of range");
    }
    return QStringLiteral("?");
}

} // namespace

class tst_EnableStates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void maskBit_data();
    void maskBit();
    void outsideTheProcessors();
};

void tst_EnableStates::rules_data()
{
    QTest::addColumn<int>("nProcessors");
    QTest::addColumn<QString>("strOperations");
    QTest::addColumn<QStringList>("lstResults");
    QTest::addColumn<States>("lstStates");
    QTest::addColumn<uint>("nMask");
    QTest::addColumn<int>("nCount");
    QTest::addColumn<QString>("strButtons");

    typedef QStringList R;
    // Operations: "state i s" (setState), "number k" (setEnableNumber),
    // "affinity m" (setAffinity), "where 0110" (setEnabledWhere, one flag
    // per processor), "availability 1011" (setAvailability, '1' for an
    // available processor). Results: one per operation, "set", "ignored",
    // "too few" or "out of range"; for availability "changed" or
    // "unchanged". Buttons: one character per processor, '1' where its
    // meter offers the button, 'x' for an unavailable processor (which is
    // enabled nowhere and offers none).

    QTest::newRow("none") << 0 << "" << R() << States() << 0u << 0 << "";
    QTest::newRow("none: nothing to set") << 0 << "state 0 1; number 0; affinity -1"
        << (R() << "ignored" << "too few" << "set") << States() << 0u << 0 << "";

    // A lone processor never offers its button and counts 0.
    QTest::newRow("one") << 1 << "" << R() << (States() << 1) << 1u << 0 << "0";
    QTest::newRow("one: state 0") << 1 << "state 0 0" << (R() << "set") << (States() << 0) << 0u << 0 << "0";
    QTest::newRow("one: state 2") << 1 << "state 0 2" << (R() << "set") << (States() << 2) << 1u << 0 << "0";
    QTest::newRow("one: numbers refused") << 1 << "number 1; number -1; number 5"
        << (R() << "too few" << "too few" << "too few") << (States() << 1) << 1u << 0 << "0";
    QTest::newRow("one: affinity 0") << 1 << "affinity 0" << (R() << "set") << (States() << 0) << 0u << 0 << "0";
    QTest::newRow("one: affinity beyond it") << 1 << "affinity 2" << (R() << "set") << (States() << 0) << 0u << 0 << "0";

    QTest::newRow("two") << 2 << "" << R() << states(2, 1) << 3u << 2 << "11";
    QTest::newRow("two: user disables 0") << 2 << "state 0 0" << (R() << "set") << (States() << 0 << 1)
        << 2u << 1 << "10";
    QTest::newRow("two: number 0") << 2 << "number 0" << (R() << "set") << (States() << 1 << 0) << 1u << 1 << "01";
    QTest::newRow("two: number 3 refused") << 2 << "number 1; number 3" << (R() << "set" << "out of range")
        << (States() << 1 << 0) << 1u << 1 << "01";
    QTest::newRow("two: affinity moves the withdrawn button") << 2 << "affinity 1; affinity 2"
        << (R() << "set" << "set") << (States() << 0 << 1) << 2u << 1 << "10";
    QTest::newRow("two: host state 2 beside a disabled one") << 2 << "state 1 0; state 0 2"
        << (R() << "set" << "set") << (States() << 2 << 0) << 1u << 0 << "11";

    const R set1 = R() << "set";
    const R set2 = R() << "set" << "set";
    const R set3 = R() << "set" << "set" << "set";
    QTest::newRow("four") << 4 << "" << R() << states(4, 1) << 15u << 4 << "1111";
    QTest::newRow("four: user disables 1, 2, 3") << 4 << "state 1 0; state 2 0; state 3 0" << set3
        << (States() << 1 << 0 << 0 << 0) << 1u << 1 << "0111";
    QTest::newRow("four: and enables 2 again") << 4 << "state 1 0; state 2 0; state 3 0; state 2 1"
        << (set3 + set1) << (States() << 1 << 0 << 1 << 0) << 5u << 2 << "1111";
    QTest::newRow("four: index outside") << 4 << "state -1 0; state 4 0; state 2147483647 0"
        << (R() << "ignored" << "ignored" << "ignored") << states(4, 1) << 15u << 4 << "1111";
    QTest::newRow("four: number -1") << 4 << "number 1; number -1" << set2 << states(4, 1) << 15u << 4 << "1111";
    QTest::newRow("four: number 4") << 4 << "number 2; number 4" << set2 << states(4, 1) << 15u << 4 << "1111";
    QTest::newRow("four: number 2") << 4 << "number 2" << set1 << (States() << 1 << 1 << 0 << 0) << 3u << 2 << "1111";
    QTest::newRow("four: number 1") << 4 << "number 1" << set1 << (States() << 1 << 0 << 0 << 0) << 1u << 1 << "0111";
    QTest::newRow("four: number 0") << 4 << "number 0" << set1 << (States() << 1 << 0 << 0 << 0) << 1u << 1 << "0111";
    QTest::newRow("four: numbers out of range change nothing")
        << 4 << "number 2; number 5; number -2; number -2147483648; number 2147483647"
        << (R() << "set" << "out of range" << "out of range" << "out of range" << "out of range")
        << (States() << 1 << 1 << 0 << 0) << 3u << 2 << "1111";
    QTest::newRow("four: number sets host-given states to 0 and 1") << 4 << "state 0 2; state 3 -7; number 3"
        << set3 << (States() << 1 << 1 << 1 << 0) << 7u << 3 << "1111";
    QTest::newRow("four: affinity 4") << 4 << "affinity 4" << set1 << (States() << 0 << 0 << 1 << 0) << 4u << 1
        << "1101";
    QTest::newRow("four: affinity 0") << 4 << "number 1; affinity 0" << set2 << states(4, 0) << 0u << 0 << "1111";
    QTest::newRow("four: affinity of no processor") << 4 << "affinity 0xFFFFFFF0" << set1 << states(4, 0)
        << 0u << 0 << "1111";
    QTest::newRow("four: affinity all") << 4 << "affinity 0; affinity -1" << set2 << states(4, 1) << 15u << 4
        << "1111";
    // The processor left alone gets its button back as soon as another is
    // enabled, by the host just as by the user.
    QTest::newRow("four: no stranded processor") << 4 << "affinity 1; affinity 6" << set2
        << (States() << 0 << 1 << 1 << 0) << 6u << 2 << "1111";
    QTest::newRow("four: number 0, then affinity 6") << 4 << "number 0; affinity 6" << set2
        << (States() << 0 << 1 << 1 << 0) << 6u << 2 << "1111";
    QTest::newRow("four: affinity, then number") << 4 << "affinity 8; number 2" << set2
        << (States() << 1 << 1 << 0 << 0) << 3u << 2 << "1111";

    // Host-given states: enabled for the mask whenever not 0, counted only
    // when 1, and added up for the buttons.
    QTest::newRow("four: state 2") << 4 << "state 2 0; state 3 0; state 1 2" << set3
        << (States() << 1 << 2 << 0 << 0) << 3u << 1 << "1111";
    QTest::newRow("four: state 2 alone") << 4 << "number 1; state 0 2" << set2
        << (States() << 2 << 0 << 0 << 0) << 1u << 0 << "1111";
    // Two processors enabled, yet the sum of 1 takes the button of the last.
    QTest::newRow("four: state -1") << 4 << "number 2; state 2 -1" << set2
        << (States() << 1 << 1 << -1 << 0) << 7u << 2 << "1011";
    QTest::newRow("four: states summing to 1, none of them 1") << 4 << "number 1; state 0 2; state 1 -1"
        << set3 << (States() << 2 << -1 << 0 << 0) << 3u << 0 << "0111";
    // In 32 bits this sum would wrap round to exactly 1.
    QTest::newRow("four: states summing past 32 bits")
        << 4 << "state 3 0; state 2 3; state 1 2147483647; state 0 2147483647" << (set2 + set2)
        << (States() << INT_MAX << INT_MAX << 3 << 0) << 7u << 0 << "1111";
    QTest::newRow("four: a toggle keeps host-given states") << 4 << "state 0 5; state 3 0"
        << set2 << (States() << 5 << 1 << 1 << 0) << 7u << 2 << "1111";

    // Unavailable processors: enabled nowhere, no button, left out of the
    // rule for the last one, and back in the state they had once they
    // return.
    const R changed = R() << "changed";
    const R changed2 = R() << "changed" << "changed";
    QTest::newRow("four: 2 unavailable") << 4 << "availability 1101" << changed << states(4, 1) << 11u << 3
        << "11x1";
    QTest::newRow("four: 2 comes back enabled") << 4 << "availability 1101; availability 1111" << changed2
        << states(4, 1) << 15u << 4 << "1111";
    QTest::newRow("four: 2 comes back disabled") << 4 << "state 2 0; availability 1101; availability 1111"
        << (set1 + changed2) << (States() << 1 << 1 << 0 << 1) << 11u << 3 << "1111";
    QTest::newRow("four: the same availability again") << 4 << "availability 1101; availability 1101"
        << (R() << "changed" << "unchanged") << states(4, 1) << 11u << 3 << "11x1";
    QTest::newRow("four: processors past the flags stay available") << 4 << "availability 01"
        << changed << states(4, 1) << 14u << 3 << "x111";
    QTest::newRow("four: the last available one keeps no button")
        << 4 << "state 0 0; state 1 0; availability 1110" << (set2 + changed)
        << (States() << 0 << 0 << 1 << 1) << 4u << 1 << "110x";
    QTest::newRow("four: its button comes back with the other one")
        << 4 << "state 0 0; state 1 0; availability 1110; availability 1111" << (set2 + changed2)
        << (States() << 0 << 0 << 1 << 1) << 12u << 2 << "1111";
    QTest::newRow("four: all but one unavailable: no button anywhere") << 4 << "availability 0010"
        << changed << states(4, 1) << 4u << 1 << "xx0x";
    // Disabled before the others left, the one left must stay switchable.
    QTest::newRow("four: all but one unavailable, that one disabled") << 4 << "state 2 0; availability 0010"
        << (set1 + changed) << (States() << 1 << 1 << 0 << 1) << 0u << 0 << "xx1x";
    QTest::newRow("four: none available") << 4 << "availability 0000" << changed << states(4, 1) << 0u << 0
        << "xxxx";
    QTest::newRow("four: host enables an unavailable processor") << 4 << "state 1 0; availability 1011; state 1 1"
        << (set1 + changed + set1) << states(4, 1) << 13u << 3 << "1x11";
    QTest::newRow("four: which is enabled once it returns")
        << 4 << "state 1 0; availability 1011; state 1 1; availability 1111"
        << (set1 + changed + set1 + changed) << states(4, 1) << 15u << 4 << "1111";
    QTest::newRow("four: affinity of an unavailable processor alone") << 4 << "availability 1101; affinity 4"
        << (changed + set1) << (States() << 0 << 0 << 1 << 0) << 0u << 0 << "11x1";
    QTest::newRow("four: which comes back alone enabled") << 4 << "availability 1101; affinity 4; availability 1111"
        << (changed + set1 + changed) << (States() << 0 << 0 << 1 << 0) << 4u << 1 << "1101";
    QTest::newRow("four: number counts available processors") << 4 << "availability 1011; number 2"
        << (changed + set1) << (States() << 1 << 0 << 1 << 0) << 5u << 2 << "1x11";
    QTest::newRow("four: number 0 enables the first available one") << 4 << "availability 0111; number 0"
        << (changed + set1) << (States() << 0 << 1 << 0 << 0) << 2u << 1 << "x011";
    QTest::newRow("four: number 3 leaves the unavailable one disabled") << 4 << "availability 1011; number 3; availability 1111"
        << (changed + set1 + changed) << (States() << 1 << 0 << 1 << 1) << 13u << 3 << "1111";
    QTest::newRow("four: number -1 enables it for its return") << 4 << "availability 1011; number 1; number -1"
        << (changed + set2) << states(4, 1) << 13u << 3 << "1x11";
    QTest::newRow("four: number 4 likewise") << 4 << "availability 1011; number 1; number 4; availability 1111"
        << (changed + set2 + changed) << states(4, 1) << 15u << 4 << "1111";
    QTest::newRow("four: number out of range with one unavailable") << 4 << "availability 1011; number 5"
        << (changed + R() << "out of range") << states(4, 1) << 13u << 3 << "1x11";
    QTest::newRow("four: where") << 4 << "where 0101" << set1 << (States() << 0 << 1 << 0 << 1) << 10u << 2
        << "1111";
    QTest::newRow("four: where, short") << 4 << "where 01" << set1 << (States() << 0 << 1 << 0 << 0) << 2u << 1
        << "1011";
    QTest::newRow("four: where of no processor") << 4 << "where 0000" << set1 << states(4, 0) << 0u << 0 << "1111";
    QTest::newRow("four: where with an unavailable one") << 4 << "availability 1110; where 0011"
        << (changed + set1) << (States() << 0 << 0 << 1 << 1) << 4u << 1 << "110x";
    QTest::newRow("one: unavailable") << 1 << "availability 0" << changed << (States() << 1) << 0u << 0 << "x";

    // More than 32 processors share the mask's bits.
    const int n = 40;
    QTest::newRow("forty") << n << "" << R() << states(n, 1) << 0xFFFFFFFFu << n << pattern(n, '1');
    QTest::newRow("forty: number 33") << n << "number 33" << set1
        << states(n, 1, QList<int>() << 33 << 34 << 35 << 36 << 37 << 38 << 39) << 0xFFFFFFFFu << 33
        << pattern(n, '1');
    QTest::newRow("forty: number 41 refused") << n << "number 41" << (R() << "out of range") << states(n, 1)
        << 0xFFFFFFFFu << n << pattern(n, '1');
    QTest::newRow("forty: affinity 1 enables 0 and 32") << n << "affinity 1" << set1
        << states(n, 0, QList<int>() << 0 << 32, 1) << 1u << 2 << pattern(n, '1');
    QTest::newRow("forty: affinity 256 enables 8 alone") << n << "affinity 256" << set1
        << states(n, 0, QList<int>() << 8, 1) << 256u << 1 << pattern(n, '1', QList<int>() << 8);
    QTest::newRow("forty: 35 disabled, bit 3 stays for 3") << n << "state 35 0" << set1
        << states(n, 1, QList<int>() << 35) << 0xFFFFFFFFu << n - 1 << pattern(n, '1');
    QTest::newRow("forty: 0 and 32 disabled, bit 0 goes") << n << "state 0 0; state 32 0" << set2
        << states(n, 1, QList<int>() << 0 << 32) << 0xFFFFFFFEu << n - 2 << pattern(n, '1');
    QTest::newRow("forty: 35 unavailable, bit 3 stays for 3") << n << QString("availability " + pattern(n, '1', QList<int>() << 35))
        << changed << states(n, 1) << 0xFFFFFFFFu << n - 1 << pattern(n, '1', QList<int>() << 35, 'x');
    QTest::newRow("forty: 3 and 35 unavailable, bit 3 goes")
        << n << QString("availability " + pattern(n, '1', QList<int>() << 3 << 35)) << changed << states(n, 1)
        << 0xFFFFFFF7u << n - 2 << pattern(n, '1', QList<int>() << 3 << 35, 'x');
    // 0 unavailable: the 33 enabled are 1 to 33, and 32 and 33 give bits 0 and 1.
    QTest::newRow("forty: number 33 with 0 unavailable")
        << n << QString("availability " + pattern(n, '1', QList<int>() << 0) + "; number 33") << (changed + set1)
        << states(n, 0, QList<int>() << 1 << 2 << 3 << 4 << 5 << 6 << 7 << 8 << 9 << 10 << 11 << 12 << 13 << 14
                  << 15 << 16 << 17 << 18 << 19 << 20 << 21 << 22 << 23 << 24 << 25 << 26 << 27 << 28 << 29 << 30
                  << 31 << 32 << 33, 1)
        << 0xFFFFFFFFu << 33 << pattern(n, '1', QList<int>() << 0, 'x');
}

void tst_EnableStates::rules()
{
    QFETCH(int, nProcessors);
    QFETCH(QString, strOperations);
    QFETCH(QStringList, lstResults);
    QFETCH(States, lstStates);
    QFETCH(uint, nMask);
    QFETCH(int, nCount);
    QFETCH(QString, strButtons);

    ZuEnableStates enableStates(nProcessors);
    QStringList lstDone;
    for (const QString &strOperation : strOperations.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList lstWords = strOperation.simplified().split(QLatin1Char(' '));
        if (lstWords.size() == 2 && lstWords.at(0) == QLatin1String("availability")) {
            const bool bChanged = enableStates.setAvailability(flagsOf(lstWords.at(1)));
            lstDone << QString::fromLatin1(bChanged ? "changed" : "unchanged");
            continue;
        }
        if (lstWords.size() == 2 && lstWords.at(0) == QLatin1String("where")) {
            enableStates.setEnabledWhere(flagsOf(lstWords.at(1)));
            lstDone << QStringLiteral("set");
            continue;
        }
        QList<qint64> lstArgs;
        for (int i = 1; i < lstWords.size(); ++i) {
            bool bOk = false;
            lstArgs.append(lstWords.at(i).toLongLong(&bOk, 0));
            QVERIFY2(bOk, qPrintable(strOperation));
        }
        const QString &strVerb = lstWords.at(0);
        if (strVerb == QLatin1String("state") && lstArgs.size() == 2) {
            const bool bSet = enableStates.setState(int(lstArgs.at(0)), int(lstArgs.at(1)));
            lstDone << QString::fromLatin1(bSet ? "set" : "ignored");
        } else if (strVerb == QLatin1String("number") && lstArgs.size() == 1) {
            lstDone << numberResultName(enableStates.setEnableNumber(int(lstArgs.at(0))));
        } else if (strVerb == QLatin1String("affinity") && lstArgs.size() == 1) {
            enableStates.setAffinity(uint32_t(lstArgs.at(0)));
            lstDone << QStringLiteral("set");
        } else {
            QFAIL(qPrintable(QLatin1String("bad operation: ") + strOperation));
        }
    }
    QCOMPARE(lstDone, lstResults);

    QCOMPARE(enableStates.processorCount(), nProcessors);
    States lstSeen;
    QString strOffered;
    for (int i = 0; i < nProcessors; ++i) {
        lstSeen.append(enableStates.state(i));
        const bool bUnavailable = strButtons.at(i) == QLatin1Char('x');
        QCOMPARE(enableStates.isAvailable(i), !bUnavailable);
        // Unavailable: enabled nowhere and without a button, whatever its state.
        QCOMPARE(enableStates.isEnabled(i), !bUnavailable && enableStates.state(i) != 0);
        if (bUnavailable)
            QVERIFY(!enableStates.offersButton(i));
        strOffered += QLatin1Char(bUnavailable ? 'x' : enableStates.offersButton(i) ? '1' : '0');
    }
    QCOMPARE(lstSeen, lstStates);
    QCOMPARE(uint(enableStates.mask()), nMask);
    QCOMPARE(enableStates.enabledCount(), nCount);
    QCOMPARE(strOffered, strButtons);
}

void tst_EnableStates::maskBit_data()
{
    QTest::addColumn<int>("nIndex");
    QTest::addColumn<uint>("nBit");
    QTest::newRow("0") << 0 << 1u;
    QTest::newRow("1") << 1 << 2u;
    QTest::newRow("31") << 31 << 0x80000000u;
    QTest::newRow("32 wraps round to bit 0") << 32 << 1u;
    QTest::newRow("39") << 39 << 0x80u;
    QTest::newRow("65") << 65 << 2u;
}

void tst_EnableStates::maskBit()
{
    QFETCH(int, nIndex);
    QFETCH(uint, nBit);
    QCOMPARE(uint(ZuEnableStates::maskBit(nIndex)), nBit);
}

void tst_EnableStates::outsideTheProcessors()
{
    ZuEnableStates enableStates(3);
    const int anOutside[] = {-1, 3, INT_MAX, INT_MIN};
    for (int nIndex : anOutside) {
        QCOMPARE(enableStates.state(nIndex), 0);
        QVERIFY(!enableStates.isAvailable(nIndex));
        QVERIFY(!enableStates.isEnabled(nIndex));
        QVERIFY(!enableStates.offersButton(nIndex));
    }
    QCOMPARE(ZuEnableStates(-5).processorCount(), 0);
}

QTEST_APPLESS_MAIN(tst_EnableStates)

#include "tst_enablestates.moc"
