// Bad arguments from the host, in one table: counts, masks, processor
// sets, states and indices at and beyond their ranges, and samples that
// are no ordinary numbers. Each call gives only its documented result: the states, the
// meters' looks and buttons, the signal, the preference write and the
// failure reports are checked after each, and the address sanitizer build
// shows any write outside the panel's lists.

#include "faultsupport.h"
#include "../../widgets/zucpuinfownd/panelinvariants.h"
#include "../../widgets/zucpuinfownd/panelmodel.h"
#include "../../widgets/zucpuinfownd/paneltestsupport.h"
#include "../../widgets/zucpuinfownd/preftestsupport.h"

#include "fakeplatform.h"
#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zuprocessorset.h"
#include "zupref.h"

#include <QtCore/QScopedPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cfloat>
#include <climits>
#include <limits>
#include <set>

using namespace FaultTest;
using namespace PanelTest;

namespace {

enum Operation { EnableNumber, Affinity, EnabledProcessors, StatusChanged, AddCpuInfo };

const int NoSignal = INT_MIN + 7;
const int NoWrite = PanelModel::NoWrite;
const char s_szKey[] = "SettingCpuCoreCount";

int cpuCount()
{
    return CZuCpuInfoEx::GetCpuNumber();
}

// What the panel shows after the call: the mask, the meters' looks and
// buttons ('1' for the enabled look or an offered button), the signal and
// the preference write that the call gave, and how many bar pixels meter
// 0's newest sample draws (-1 when not checked).
struct Expected
{
    Expected() : nMask(0), nSignal(NoSignal), nWrite(NoWrite), nPixels(-1) {}
    Expected(int nMaskAfter, const char *pszLooks, const char *pszOffered, int nSignalled = NoSignal,
             int nWritten = NoWrite)
        : nMask(nMaskAfter), strLooks(QLatin1String(pszLooks)), strOffered(QLatin1String(pszOffered)),
          nSignal(nSignalled), nWrite(nWritten), nPixels(-1)
    {
    }

    // What the model shows, with the signal and the write of a toggle that
    // gave nCount (NoWrite for none).
    static Expected of(const PanelModel &model, int nCount = NoWrite)
    {
        Expected expected;
        expected.nMask = model.mask();
        expected.strLooks = model.looks();
        expected.strOffered = model.offered();
        if (nCount != NoWrite) {
            expected.nSignal = model.mask();
            expected.nWrite = nCount;
        }
        return expected;
    }

    int nMask;
    QString strLooks;
    QString strOffered;
    int nSignal;
    int nWrite;
    int nPixels;
};

// Every case starts with the even processors enabled, set by the host.
int startMask(int n)
{
    unsigned int nMask = 0;
    for (int i = 0; i < n; i += 2)
        nMask |= bitOf(i);
    return int(nMask);
}

PanelModel startState(int n)
{
    PanelModel model(n);
    model.setAffinity(startMask(n));
    return model;
}

QStringList reportMessages()
{
    // Each report is a header line and a message line.
    const QList<QByteArray> lstLines =
        readAll(QDir::tempPath() + QLatin1Char('/') + logName()).split('\n');
    QStringList lst;
    for (int i = 1; i < lstLines.size(); i += 2)
        lst << QString::fromLatin1(lstLines.at(i));
    return lst;
}

int barPixelsAtRight(ZuCpuInfoWidget *pMeter)
{
    const QImage image = renderMeter(pMeter);
    int nPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (isBarColour(image.pixel(image.width() - 1, y)))
            ++nPixels;
    }
    return nPixels;
}

} // namespace

Q_DECLARE_METATYPE(Expected)

class tst_BadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void hostArguments_data();
    void hostArguments();

private:
    QScopedPointer<ZuPref> m_pPref;
};

void tst_BadInput::init()
{
    FakePlatform::reset();
    QFile::remove(QDir::tempPath() + QLatin1Char('/') + logName());
    QFile::remove(QDir::tempPath() + QLatin1Char('/') + copyName());
    useFreshPref(m_pPref, "badinput.ini");
}

void tst_BadInput::cleanup()
{
    dropPref(m_pPref);
}

void tst_BadInput::hostArguments_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<float>("value");
    QTest::addColumn<Expected>("expected");
    QTest::addColumn<QStringList>("reports");

    const int n = cpuCount();
    // With fewer than two meters every count is refused, with an empty
    // message; otherwise only those outside -1 to n, with "cpuNumber".
    const QStringList lstRefused = QStringList() << (n < 2 ? QString() : QStringLiteral("cpuNumber"));
    // Small counts make some of the values below the same; each is a row once.
    const std::set<int> setNumbers = {INT_MIN, -2, -1, 0, 1, n - 1, n, n + 1, INT_MAX};
    for (int nNumber : setNumbers) {
        PanelModel model = startState(n);
        const bool bDone = model.setEnableNumber(nNumber);
        QTest::addRow("setCpuEnableNumber(%d)", nNumber)
            << int(EnableNumber) << nNumber << 0 << 0.0f << Expected::of(model) << (bDone ? QStringList() : lstRefused);
    }

    const std::set<int> setMasks = {0, -1, INT_MIN, INT_MAX, 1, 2, int(bitOf(n)), int(bitOf(n - 1))};
    for (int nMask : setMasks) {
        PanelModel model = startState(n);
        model.setAffinity(nMask);
        QTest::addRow("setCpuAffinity(%d)", nMask)
            << int(Affinity) << nMask << 0 << 0.0f << Expected::of(model) << QStringList();
    }

    // Sets of ids first to last (the fake names processor i by id i);
    // negative ids are never members.
    const struct { int nFirst; int nLast; } aRanges[] = {
        {0, -1}, {0, INT_MAX}, {n, INT_MAX}, {INT_MAX, INT_MAX}, {n - 1, n - 1}, {-5, 1}, {INT_MIN, INT_MAX},
    };
    for (const auto &range : aRanges) {
        PanelModel model = startState(n);
        model.setEnabledRange(range.nFirst, range.nLast);
        QTest::addRow("setEnabledProcessors(%d-%d)", range.nFirst, range.nLast)
            << int(EnabledProcessors) << range.nFirst << range.nLast << 0.0f << Expected::of(model) << QStringList();
    }

    const std::set<int> setIndices = {-1, n, INT_MAX, INT_MIN, 0, n - 1};
    const int anStates[] = {-5, 0, 1, 2};
    for (int nIndex : setIndices) {
        for (int nState : anStates) {
            PanelModel model = startState(n);
            const int nCount = model.statusChanged(nState, nIndex);
            QTest::addRow("onCpuEnableStatusChanged(%d, %d)", nState, nIndex)
                << int(StatusChanged) << nState << nIndex << 0.0f << Expected::of(model, nCount) << QStringList();
        }
    }

    const struct {
        const char *pszName;
        float fValue;
        int nPixels;
    } aSamples[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
        {"+infinity", std::numeric_limits<float>::infinity(), 20},
        {"-infinity", -std::numeric_limits<float>::infinity(), 0},
        {"FLT_MAX", FLT_MAX, 20},
        {"-FLT_MAX", -FLT_MAX, 0},
        {"FLT_MIN", FLT_MIN, 0},
        {"smallest denormal", std::numeric_limits<float>::denorm_min(), 0},
        {"negative denormal", -std::numeric_limits<float>::denorm_min(), 0},
        {"1.0", 1.0f, 20},
        {"0.5", 0.5f, 10},
    };
    for (const auto &sample : aSamples) {
        Expected expected = Expected::of(startState(n));
        expected.nPixels = sample.nPixels;
        QTest::addRow("addCpuInfo(%s)", sample.pszName)
            << int(AddCpuInfo) << 0 << 0 << sample.fValue << expected << QStringList();
    }

    // A few cases worked out by hand, from the even processors enabled.
    // A direct call of onCpuEnableStatusChanged() leaves the looks; a
    // host-given state is enabled for the mask, counted only when 1, and
    // added up for the buttons.
    const QStringList lstNumber = QStringList() << QStringLiteral("cpuNumber");
    switch (n) {
    case 1:
        QTest::newRow("by hand: number refused") << int(EnableNumber) << 1 << 0 << 0.0f
            << Expected(1, "1", "0") << (QStringList() << QString());
        QTest::newRow("by hand: host disables") << int(StatusChanged) << 0 << 0 << 0.0f
            << Expected(0, "1", "0", 0, 0) << QStringList();
        QTest::newRow("by hand: mask of no processor") << int(Affinity) << 2 << 0 << 0.0f
            << Expected(0, "0", "0") << QStringList();
        break;
    case 4:
        QTest::newRow("by hand: number -1") << int(EnableNumber) << -1 << 0 << 0.0f
            << Expected(15, "1111", "1111") << QStringList();
        QTest::newRow("by hand: number 5 refused") << int(EnableNumber) << 5 << 0 << 0.0f
            << Expected(5, "1010", "1111") << lstNumber;
        QTest::newRow("by hand: mask INT_MIN") << int(Affinity) << INT_MIN << 0 << 0.0f
            << Expected(0, "0000", "1111") << QStringList();
        QTest::newRow("by hand: host leaves processor 0 alone") << int(StatusChanged) << 0 << 2 << 0.0f
            << Expected(1, "1010", "0111", 1, 1) << QStringList();
        QTest::newRow("by hand: host state 2") << int(StatusChanged) << 2 << 1 << 0.0f
            << Expected(7, "1010", "1111", 7, 2) << QStringList();
        QTest::newRow("by hand: host state -5") << int(StatusChanged) << -5 << 2 << 0.0f
            << Expected(5, "1010", "1111", 5, 1) << QStringList();
        break;
    case 40:
        // Processors 32 to 39 share bits 0 to 7 with processors 0 to 7.
        QTest::newRow("by hand: host disables 32, bit 0 stays") << int(StatusChanged) << 0 << 32 << 0.0f
            << Expected(0x55555555, "1010101010101010101010101010101010101010",
                        "1111111111111111111111111111111111111111", 0x55555555, 19) << QStringList();
        QTest::newRow("by hand: mask 2") << int(Affinity) << 2 << 0 << 0.0f
            << Expected(2, "0100000000000000000000000000000001000000",
                        "1111111111111111111111111111111111111111") << QStringList();
        break;
    }
}

void tst_BadInput::hostArguments()
{
    QFETCH(int, operation);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(float, value);
    QFETCH(Expected, expected);
    QFETCH(QStringList, reports);
    const int n = cpuCount();

    ZuCpuInfoWnd panel;
    resizePanel(panel, 1000);
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    QCOMPARE(lstMeters.size(), n);
    // A sample each, so that every meter draws its look.
    for (ZuCpuInfoWidget *pMeter : lstMeters)
        pMeter->addCpuInfo(0.25f);
    panel.setCpuAffinity(startMask(n));
    QCOMPARE(panel.cpuMask(), startState(n).mask());
    PanelInvariants invariants(n);
    QCOMPARE(invariants.check(lookString(panel, true), lookString(panel, false), panel.cpuMask()), QString());
    m_pPref->setValue(QLatin1String(s_szKey), NoWrite, false);
    QSignalSpy spy(&panel, SIGNAL(cpuAffinityChanged(int)));

    switch (operation) {
    case EnableNumber: panel.setCpuEnableNumber(a); break;
    case Affinity: panel.setCpuAffinity(a); break;
    case EnabledProcessors: panel.setEnabledProcessors(ZuProcessorSet::range(a, b)); break;
    case StatusChanged: panel.onCpuEnableStatusChanged(a, b); break;
    case AddCpuInfo: lstMeters.at(0)->addCpuInfo(value); break;
    }
    const QString strLooks = lookString(panel, true);
    const QString strOffered = lookString(panel, false);
    const int nWritten = m_pPref->value(QLatin1String(s_szKey)).toInt();

    // What holds whatever the rules' details.
    if ((operation == EnableNumber && reportMessages().isEmpty()) || operation == Affinity
        || operation == EnabledProcessors)
        invariants.hostSetAll();
    else if (operation == StatusChanged)
        invariants.hostSetState(b);
    QCOMPARE(invariants.check(strLooks, strOffered, panel.cpuMask(), spy.count() == 1,
                              spy.count() == 1 ? spy.at(0).at(0).toInt() : 0, nWritten),
             QString());
    QVector<int> vecIds;
    for (int i = 0; i < n; ++i)
        vecIds << CZuCpuInfoEx::GetProcessorId(i);
    QCOMPARE(invariants.checkSet(strLooks, vecIds, panel.enabledProcessors().toVector()), QString());

    // What the rules give.
    QCOMPARE(panel.cpuMask(), expected.nMask);
    if (expected.nSignal == NoSignal) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), expected.nSignal);
    }
    QCOMPARE(nWritten, expected.nWrite);
    QCOMPARE(reportMessages(), reports);
    QCOMPARE(strLooks, expected.strLooks);
    QCOMPARE(strOffered, expected.strOffered);
    if (expected.nPixels >= 0)
        QCOMPARE(barPixelsAtRight(lstMeters.at(0)), expected.nPixels);

    // The panel goes on: a refresh feeds every meter.
    QSignalSpy textSpy(&panel, SIGNAL(totleCpuUsage(QString)));
    panel.showCpuUsage();
    QCOMPARE(textSpy.count(), 1);
}

int main(int argc, char **argv)
{
    ZuApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_BadInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_badinput.moc"
