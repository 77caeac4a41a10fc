// Soak of one panel of many processors on the fake platform: a long run
// of refreshes (called directly, the timer not involved) with one query
// in a hundred refused, resizes between 0 and 4000 pixels, clicks on the
// meters' buttons and host calls with valid and invalid arguments. It
// keeps its own account of the enable states from what it did and what
// the panel emitted, and compares every mask with it; after every click
// and host call it checks the invariants of the enable states against what
// the meters show (panelinvariants.h); it measures the process's memory,
// checks what the meters draw and that the log stays bounded, and prints
// its figures.
//
//   zucpuinfo-soak [--refreshes N] [--seed S] [--rss-limit MIB]
//
// --rss-limit is the growth of the resident set between the end of the
// warm-up and the end that still counts as noise (4 MiB; 0 judges none,
// for runs under valgrind or the address sanitizer, which hold memory of
// their own). --help lists the options. Exit code 0 when every check
// held, 1 otherwise (also when its report could not be written), 2 for
// bad arguments.

#include "../../auto/widgets/zucpuinfownd/panelinvariants.h"
#include "../../auto/widgets/zucpuinfownd/panelmodel.h"
#include "../../auto/widgets/zucpuinfownd/paneltestsupport.h"

#include "fakeplatform.h"
#include "programoptions.h"
#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zucpuinfowidget.h"
#include "zupref.h"

#include <QtCore/QCommandLineOption>
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVector>
#include <QtTest/QTest>
#include <QtWidgets/QToolTip>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#  define ZU_SOAK_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define ZU_SOAK_ASAN 1
#  endif
#endif

using namespace PanelTest;

namespace {

const int32_t StatusRefused = int32_t(0xC0000001u);
const char s_szKey[] = "SettingCpuCoreCount";
const int NoWrite = PanelModel::NoWrite;
const int RotationSize = 8192;
const int MaxReportSize = 2048;

bool g_bFailed = false;

void fail(const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::fprintf(stderr, "soak: FAIL: ");
    std::vfprintf(stderr, pszFormat, args);
    std::fprintf(stderr, "\n");
    va_end(args);
    g_bFailed = true;
}

// splitmix64: the same sequence for the same seed on every machine.
struct Random
{
    explicit Random(quint64 nSeed) : nState(nSeed) {}
    quint64 next()
    {
        quint64 z = (nState += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % quint64(n)); }
    quint64 nState;
};

bool refusedQuery(int nQuery)
{
    Random random(quint64(nQuery) * 7919u);
    return random.below(100) == 0;
}

// VmRSS and VmHWM of this process, in KiB.
void memoryOf(long &nRss, long &nHwm)
{
    nRss = nHwm = -1;
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &baLine : file.readAll().split('\n')) {
        if (baLine.startsWith("VmRSS:"))
            nRss = baLine.mid(6).trimmed().split(' ').first().toLong();
        else if (baLine.startsWith("VmHWM:"))
            nHwm = baLine.mid(6).trimmed().split(' ').first().toLong();
    }
}

double mib(long nKiB)
{
    return nKiB / 1024.0;
}

// The soak's own account of the panel, by the documented rules.
typedef PanelModel Model;

// Every meter's look and button, one character each ('1' for the enabled
// look or an offered button); false when the meters are too narrow to show
// their buttons.
bool seeMeters(const QList<ZuCpuInfoWidget *> &lstMeters, QString &strLooks, QString &strOffered)
{
    if (lstMeters.isEmpty() || lstMeters.at(0)->width() < 21)
        return false;
    strLooks.clear();
    strOffered.clear();
    for (ZuCpuInfoWidget *pMeter : lstMeters) {
        const MeterLook look = lookOf(pMeter);
        strLooks += QLatin1Char(look.bUnavailable ? 'x' : look.bEnabledLook ? '1' : '0');
        strOffered += QLatin1Char(look.bOffered ? '1' : '0');
    }
    return true;
}

// The width rule, for comparison with what the panel did.
int meterWidthFor(int nPanelWidth, int n)
{
    int nWidth = (nPanelWidth - 2 * (n - 1) - 2) / n;
    return nWidth > 50 ? 50 : nWidth < 0 ? 0 : nWidth;
}

// Columns of the meter with any bar pixel in them.
int barColumns(ZuCpuInfoWidget *pMeter)
{
    if (pMeter->width() == 0)
        return 0;
    // Pointer away first: the button glyph would cover bars.
    moveMouse(pMeter, QPoint(-1000, -1000));
    const QImage image = renderMeter(pMeter);
    int nColumns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (isBarColour(image.pixel(x, y))) {
                ++nColumns;
                break;
            }
        }
    }
    return nColumns;
}

struct LogFigures
{
    qint64 nLog;
    qint64 nCopy;
};

// The temporary folder holds only the log and its copy, within their
// bounds, both of whole lines.
bool checkLog(const QString &strTemp, LogFigures &figures)
{
    const QString strLog = strTemp + QStringLiteral("/libzucpuinfo.so.1.log");
    const QString strCopy = strTemp + QStringLiteral("/libzucpuinfo.so.2.log");
    const QStringList lstEntries = QDir(strTemp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                           | QDir::NoDotAndDotDot);
    for (const QString &strName : lstEntries) {
        if (strName != QFileInfo(strLog).fileName() && strName != QFileInfo(strCopy).fileName()) {
            fail("the temporary folder holds %s", qPrintable(strName));
            return false;
        }
    }
    figures.nLog = QFileInfo(strLog).size();
    figures.nCopy = QFileInfo(strCopy).size();
    if (figures.nLog >= RotationSize || figures.nCopy >= RotationSize + MaxReportSize) {
        fail("log %lld bytes, copy %lld bytes", figures.nLog, figures.nCopy);
        return false;
    }
    const QStringList lstFiles = QStringList() << strLog << strCopy;
    for (const QString &strPath : lstFiles) {
        QFile file(strPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray baText = file.readAll();
            if (!baText.isEmpty() && !baText.endsWith('\n')) {
                fail("%s ends in a torn line", qPrintable(strPath));
                return false;
            }
        }
    }
    return true;
}

double usageIn(const QString &strText)
{
    static const QRegularExpression form(QStringLiteral("^CPU:( *[0-9]+\\.[0-9][0-9])%$"));
    const QRegularExpressionMatch match = form.match(strText);
    if (!match.hasMatch() || strText.size() < 10)
        return std::nan("");
    return match.captured(1).trimmed().toDouble();
}

// The soak's options, checked.
struct SoakOptions
{
    long nRefreshes = 1000000;
    quint64 nSeed = 1;
#if defined(ZU_SOAK_ASAN)
    double dRssLimitMiB = 0.0;
#else
    // Allocator pools and Qt's caches settle within this.
    double dRssLimitMiB = 4.0;
#endif
};

// Reads the application's arguments into *pOptions. Returns
// ZuProgram::Continue when the soak is to run, or the exit code when it is
// done (after the help, or a message on what is wrong).
int readOptions(SoakOptions *pOptions)
{
    using ZuProgram::badArguments;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Soaks one panel of many processors (64 unless ZU_FAKE_CPUS says otherwise) on the\n"
        "fake platform: refreshes, resizes, clicks and host calls, every mask compared with\n"
        "the soak's own account, memory and the log measured. Exit code 0 when every check\n"
        "held, 1 otherwise."));
    const QCommandLineOption helpOption = ZuProgram::addHelpOption(parser);
    const QCommandLineOption refreshesOption(QStringList() << QStringLiteral("refreshes"),
        QStringLiteral("Number of refreshes, 1 or more. Default: %1.").arg(pOptions->nRefreshes),
        QStringLiteral("N"));
    const QCommandLineOption seedOption(QStringList() << QStringLiteral("seed"),
        QStringLiteral("Seed of the random choices, a whole number from 0. Default: %1.").arg(pOptions->nSeed),
        QStringLiteral("S"));
    const QCommandLineOption rssLimitOption(QStringList() << QStringLiteral("rss-limit"),
        QStringLiteral("Growth of the resident set between the end of the warm-up and the end that "
                       "still counts as noise, in MiB; 0 judges none (for runs under valgrind or "
                       "the address sanitizer). Default: %1.").arg(pOptions->dRssLimitMiB),
        QStringLiteral("MIB"));
    parser.addOption(refreshesOption);
    parser.addOption(seedOption);
    parser.addOption(rssLimitOption);

    const int nParsed = ZuProgram::parse(parser, helpOption);
    if (nParsed != ZuProgram::Continue)
        return nParsed;
    bool bOk = true;
    if (parser.isSet(refreshesOption)) {
        const qlonglong nRefreshes = parser.value(refreshesOption).toLongLong(&bOk, 10);
        if (!bOk || nRefreshes < 1 || nRefreshes > LONG_MAX)
            return badArguments(QStringLiteral("--refreshes needs a whole number, 1 or more, not %1")
                                    .arg(ZuMessage::quoted(parser.value(refreshesOption))));
        pOptions->nRefreshes = long(nRefreshes);
    }
    if (parser.isSet(seedOption)) {
        pOptions->nSeed = parser.value(seedOption).toULongLong(&bOk, 10);
        if (!bOk)
            return badArguments(QStringLiteral("--seed needs a whole number, 0 or more, not %1")
                                    .arg(ZuMessage::quoted(parser.value(seedOption))));
    }
    if (parser.isSet(rssLimitOption)) {
        pOptions->dRssLimitMiB = parser.value(rssLimitOption).toDouble(&bOk);
        if (!bOk || !std::isfinite(pOptions->dRssLimitMiB) || pOptions->dRssLimitMiB < 0)
            return badArguments(QStringLiteral("--rss-limit needs a number of MiB, 0 or more, not %1")
                                    .arg(ZuMessage::quoted(parser.value(rssLimitOption))));
    }
    return ZuProgram::Continue;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("zucpuinfo-soak"));
    // The options are read under a plain application object, before the
    // soak sets up its folders and its platform.
    SoakOptions options;
    {
        QCoreApplication commandLine(argc, argv);
        const int nRead = readOptions(&options);
        if (nRead != ZuProgram::Continue)
            return nRead;
    }
    long nRefreshes = options.nRefreshes;
    const quint64 nSeed = options.nSeed;
    const double dRssLimitMiB = options.dRssLimitMiB;

    // A folder of its own: the log in tmp/, the preferences beside it, and
    // Qt's runtime folder out of the way of the log check.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zucpuinfo-soak-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "zucpuinfo-soak: cannot make a working folder in %s: %s\n",
                     qPrintable(ZuMessage::quoted(QDir::tempPath())), qPrintable(work.errorString()));
        return ZuProgram::ExitFailure;
    }
    const QString strTemp = work.path() + QStringLiteral("/tmp");
    const QString strRuntime = work.path() + QStringLiteral("/runtime");
    QDir().mkpath(strTemp);
    QDir().mkpath(strRuntime);
    QFile::setPermissions(strRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TMPDIR", QFile::encodeName(strTemp));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(strRuntime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.path() + QStringLiteral("/config")));
    if (qEnvironmentVariableIsEmpty("ZU_FAKE_CPUS"))
        qputenv("ZU_FAKE_CPUS", "64");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ZuApplication app(argc, argv);
    ZuPref pref(work.path() + QStringLiteral("/prefs.ini"));
    app.setPref(&pref);
    FakePlatform::reset();
    FakePlatform::setQueryStatusFunction([](int nQuery) { return refusedQuery(nQuery) ? StatusRefused : 0; });

    const int n = CZuCpuInfoEx::GetCpuNumber();
    Random random(nSeed);
    Model model(n);
    PanelInvariants invariants(n);

    // The panel inside a host window, as a host places it: a child widget,
    // which the host sizes as it likes (a window of its own could not be
    // made narrower than its layout's minimum).
    QWidget host;
    host.resize(4100, 40);
    ZuCpuInfoWnd panel;
    // The soak makes every refresh itself: the panel's own timer would
    // sample between them, while the fake counters stand still.
    if (QTimer *pTimer = timerOf(panel))
        pTimer->stop();
    panel.setParent(&host);
    panel.resize(1000, 22);
    host.show();
    QCoreApplication::processEvents();
    const QList<ZuCpuInfoWidget *> lstMeters = metersOf(panel);
    if (lstMeters.size() != n) {
        fail("%d meters for %d processors", int(lstMeters.size()), n);
        return 1;
    }

    // A tooltip once before the measuring starts: the first one loads the
    // fonts, a step of a few MiB that says nothing about the panel.
    lstMeters.at(0)->addCpuInfo(0.5f);
    moveMouse(lstMeters.at(0), buttonCentre(lstMeters.at(0)));
    QHelpEvent tipEvent(QEvent::ToolTip, buttonCentre(lstMeters.at(0)),
                        lstMeters.at(0)->mapToGlobal(buttonCentre(lstMeters.at(0))));
    QCoreApplication::sendEvent(lstMeters.at(0), &tipEvent);
    QCoreApplication::processEvents();
    QToolTip::hideText();
    moveMouse(lstMeters.at(0), QPoint(-1000, -1000));

    long nTexts = 0;
    QString strLastText;
    QObject::connect(&panel, &ZuCpuInfoWnd::totleCpuUsage, [&](const QString &strText) {
        ++nTexts;
        strLastText = strText;
    });
    long nSignals = 0;
    int nLastSignal = 0;
    QObject::connect(&panel, &ZuCpuInfoWnd::cpuAffinityChanged, [&](int nMask) {
        ++nSignals;
        nLastSignal = nMask;
    });

    long nRefused = 0, nResizes = 0, nClicks = 0, nToggles = 0, nHostCalls = 0, nInvalidCalls = 0;
    long nMasksCompared = 0, nLookChecks = 0, nBarChecks = 0, nSkippedClicks = 0;
    long nInvariantChecks = 0;
    // Availability episodes: from time to time a few processors go offline
    // or out of the allowed set for a while, then all come back. The soak's
    // own account knows nothing of availability, so during an episode the
    // steps are checked against the invariants alone, and afterwards the
    // host enables every processor to bring the panel and the account
    // together again.
    const long nEpisodeLength = 300;
    long nEpisodeEnd = -1;
    long nEpisodes = 0, nAvailabilityChecks = 0;
    // The meters whose processors the current episode took away.
    QVector<bool> vecGone(n, false);
    QVector<long> vecHistory(n, 0);
    vecHistory[0] = 1;
    int nPanelWidth = 1000;
    LogFigures largest = {0, 0};
    long nRssWarm = -1, nHwmWarm = -1;
    const long nWarmUp = qMin(nRefreshes / 10, 10000L);

    const auto compareMask = [&](const char *pszAfter) {
        ++nMasksCompared;
        if (panel.cpuMask() != model.mask())
            fail("after %s: cpuMask %#x, expected %#x", pszAfter, unsigned(panel.cpuMask()), unsigned(model.mask()));
    };
    // The invariants after a step, wherever the meters are wide enough to
    // show their buttons; bToggled for a step that emitted and wrote.
    const auto checkInvariants = [&](bool bToggled, const char *pszAfter) {
        QString strLooks, strOffered;
        if (!seeMeters(lstMeters, strLooks, strOffered))
            return;
        ++nInvariantChecks;
        const QString strWhy = invariants.check(strLooks, strOffered, panel.cpuMask(), bToggled, nLastSignal,
                                                pref.value(QLatin1String(s_szKey)).toInt());
        if (!strWhy.isEmpty())
            fail("after %s: %s", pszAfter, qPrintable(strWhy));
    };
    const auto expectSignal = [&](long nBefore, int nWrite, const char *pszAfter) {
        if (nWrite == NoWrite) {
            if (nSignals != nBefore)
                fail("after %s: a signal where none was due", pszAfter);
            return;
        }
        if (nSignals != nBefore + 1 || nLastSignal != model.mask())
            fail("after %s: signal %#x, expected %#x", pszAfter, unsigned(nLastSignal), unsigned(model.mask()));
        if (pref.value(QLatin1String(s_szKey)).toInt() != nWrite)
            fail("after %s: preference %d, expected %d", pszAfter, pref.value(QLatin1String(s_szKey)).toInt(), nWrite);
    };

    QElapsedTimer elapsed;
    elapsed.start();
    long nDone = 0;
    for (long k = 1; k <= nRefreshes && !g_bFailed; ++k) {
        nDone = k;
        for (int i = 0; i < n; ++i) {
            // At least 5 %, so that every sample draws a pixel.
            const int nLoad = 5 + random.below(96);
            FakePlatform::addTimes(i, 100 - nLoad, 100 - nLoad / 2, nLoad / 2);
        }
        const bool bEpisodeStarts = k % 5000 == 2500 && n > 1;
        const bool bEpisodeEnds = k == nEpisodeEnd;
        if (bEpisodeStarts) {
            std::vector<int> vecOffline, vecAllowed;
            const int nOffline = 1 + random.below(3);
            const int nOut = random.below(3);
            vecGone.fill(false);
            for (int j = 0; j < nOffline + nOut; ++j)
                vecGone[random.below(n)] = true;
            int nMarked = 0;
            for (int i = 0; i < n; ++i) {
                const bool bOffline = vecGone[i] && nMarked++ < nOffline;
                if (bOffline)
                    vecOffline.push_back(CZuCpuInfoEx::GetProcessorId(i));
                if (!vecGone[i] || bOffline)
                    vecAllowed.push_back(CZuCpuInfoEx::GetProcessorId(i));
            }
            FakePlatform::setOfflineIds(vecOffline);
            FakePlatform::setAllowedIds(vecAllowed);
            nEpisodeEnd = k + nEpisodeLength;
            ++nEpisodes;
        } else if (bEpisodeEnds) {
            FakePlatform::setOfflineIds(std::vector<int>());
            FakePlatform::allowAllIds();
            nEpisodeEnd = -1;
        }
        const bool bInEpisode = nEpisodeEnd > 0;
        const long nTextsBefore = nTexts;
        panel.showCpuUsage();
        if (bInEpisode && !bEpisodeStarts && k % 10 == 0) {
            ++nAvailabilityChecks;
            checkInvariants(false, "a refresh while processors are unavailable");
        }
        if (bEpisodeStarts || bEpisodeEnds) {
            // The panel read the change with this refresh and set the looks.
            for (int i = 0; i < n; ++i) {
                if (vecGone[i])
                    invariants.availabilityChanged(i);
            }
            ++nAvailabilityChecks;
            checkInvariants(false, bEpisodeStarts ? "processors going" : "processors coming back");
            if (bEpisodeEnds) {
                model.setEnableNumber(-1);
                invariants.hostSetAll();
                panel.setCpuEnableNumber(-1);
                compareMask("the host's enabling all after an availability episode");
                checkInvariants(false, "the host's enabling all after an availability episode");
            }
        }
        const bool bRefused = refusedQuery(FakePlatform::queryCalls());
        if (nTexts != nTextsBefore + 1) {
            fail("refresh %ld: %ld texts", k, nTexts - nTextsBefore);
            break;
        }
        const double dUsage = usageIn(strLastText);
        if (bRefused ? strLastText != QLatin1String("CPU: 0.00%") : !(dUsage >= 5.0 && dUsage <= 100.0))
            fail("refresh %ld: text \"%s\"", k, qPrintable(strLastText));
        if (bRefused)
            ++nRefused;
        // A refused sample gives meter 0 its 0 and the others nothing. A
        // meter's history grows by one, and loses its oldest sample when
        // it held more than the meter is wide.
        for (int i = 0; i < (bRefused ? 1 : n); ++i) {
            const long nBefore = vecHistory[i];
            if (nBefore <= lstMeters.at(i)->width())
                ++vecHistory[i];
        }

        if (k % 1000 == 0) {
            nPanelWidth = random.below(4001);
            panel.resize(nPanelWidth, 22);
            QCoreApplication::processEvents();
            ++nResizes;
            const int nExpected = meterWidthFor(nPanelWidth, n);
            for (int i = 0; i < n; ++i) {
                if (lstMeters.at(i)->width() != nExpected) {
                    fail("panel %d wide: meter %d is %d wide, not %d", nPanelWidth, i, lstMeters.at(i)->width(), nExpected);
                    break;
                }
            }
        } else if (k % 100 == 0) {
            QCoreApplication::processEvents();
        }

        if (k % 97 == 0) {
            const int i = random.below(n);
            ZuCpuInfoWidget *pMeter = lstMeters.at(i);
            if (pMeter->width() < 20) {
                ++nSkippedClicks;
            } else if (bInEpisode) {
                // A click on an unavailable meter finds no button.
                ++nClicks;
                const long nBefore = nSignals;
                QTest::mouseClick(pMeter, Qt::LeftButton, Qt::NoModifier, buttonCentre(pMeter));
                if (nSignals != nBefore) {
                    ++nToggles;
                    invariants.userSwitched(i);
                }
                ++nAvailabilityChecks;
                checkInvariants(nSignals != nBefore, "a click while processors are unavailable");
            } else {
                ++nClicks;
                const long nBefore = nSignals;
                int nWrite = NoWrite;
                if (model.click(i, nWrite))
                    ++nToggles;
                QTest::mouseClick(pMeter, Qt::LeftButton, Qt::NoModifier, buttonCentre(pMeter));
                expectSignal(nBefore, nWrite, "a click");
                compareMask("a click");
                if (nSignals != nBefore)
                    invariants.userSwitched(i);
                checkInvariants(nSignals != nBefore, "a click");
            }
        }

        if (k % 89 == 0 && !bInEpisode) {
            ++nHostCalls;
            const long nBefore = nSignals;
            const int anOddInts[] = {INT_MIN, -2, -1, n, n + 1, INT_MAX};
            switch (random.below(3)) {
            case 0: {
                const int nNumber = random.below(4) == 0 ? anOddInts[random.below(6)] : random.below(n + 1);
                if (model.setEnableNumber(nNumber))
                    invariants.hostSetAll();
                else
                    ++nInvalidCalls;
                panel.setCpuEnableNumber(nNumber);
                expectSignal(nBefore, NoWrite, "setCpuEnableNumber");
                compareMask("setCpuEnableNumber");
                checkInvariants(false, "setCpuEnableNumber");
                break;
            }
            case 1: {
                const int anMasks[] = {0, -1, INT_MIN, int(random.next()), int(bitOf(random.below(n)))};
                const int nMask = anMasks[random.below(5)];
                model.setAffinity(nMask);
                invariants.hostSetAll();
                panel.setCpuAffinity(nMask);
                expectSignal(nBefore, NoWrite, "setCpuAffinity");
                compareMask("setCpuAffinity");
                checkInvariants(false, "setCpuAffinity");
                break;
            }
            default: {
                const int anStates[] = {-5, 0, 1, 2, 0, 1};
                const int nState = anStates[random.below(6)];
                const int anIndices[] = {-1, n, INT_MAX, INT_MIN};
                const int nIndex = random.below(4) == 0 ? anIndices[random.below(4)] : random.below(n);
                const int nWrite = model.statusChanged(nState, nIndex);
                if (nWrite == NoWrite)
                    ++nInvalidCalls;
                invariants.hostSetState(nIndex);
                panel.onCpuEnableStatusChanged(nState, nIndex);
                expectSignal(nBefore, nWrite, "onCpuEnableStatusChanged");
                compareMask("onCpuEnableStatusChanged");
                checkInvariants(nSignals != nBefore, "onCpuEnableStatusChanged");
                break;
            }
            }
        }

        // From time to time: what every meter shows, and the log.
        if ((k % 10000 == 0 || k == nRefreshes) && !bInEpisode) {
            if (lstMeters.at(0)->width() >= 21) {
                for (int i = 0; i < n; ++i) {
                    const MeterLook look = lookOf(lstMeters.at(i));
                    if (look.bEnabledLook != model.vecLook[i] || look.bOffered != model.vecOffered[i])
                        fail("refresh %ld: meter %d looks %s and %s a button", k, i,
                             look.bEnabledLook ? "enabled" : "disabled", look.bOffered ? "offers" : "offers no");
                }
                ++nLookChecks;
            }
            // Meters other than 0 never get the 0 of a refused sample, so
            // each sample they hold draws a column: as many columns as the
            // meter is wide or its history long.
            for (int i = 1; i < n; ++i) {
                const int nColumns = barColumns(lstMeters.at(i));
                const long nDue = qMin(long(lstMeters.at(i)->width()), vecHistory[i]);
                if (nColumns != nDue) {
                    fail("refresh %ld: meter %d draws %d columns, not %ld (width %d, history %ld)", k, i, nColumns,
                         nDue, lstMeters.at(i)->width(), vecHistory[i]);
                }
            }
            ++nBarChecks;
            LogFigures figures;
            if (checkLog(strTemp, figures)) {
                if (figures.nLog + figures.nCopy > largest.nLog + largest.nCopy)
                    largest = figures;
            }
        }

        if (k == nWarmUp)
            memoryOf(nRssWarm, nHwmWarm);
        if (k % (nRefreshes / 10 > 0 ? nRefreshes / 10 : 1) == 0) {
            long nRss = -1, nHwm = -1;
            memoryOf(nRss, nHwm);
            std::printf("soak: %ld refreshes, %.1f s, VmRSS %.2f MiB\n", k, elapsed.elapsed() / 1000.0, mib(nRss));
        }
        std::fflush(stdout);
    }
    const double dSeconds = elapsed.elapsed() / 1000.0;
    // The loop stops at the first failure.
    nRefreshes = nDone;
    QCoreApplication::processEvents();
    long nRssEnd = -1, nHwmEnd = -1;
    memoryOf(nRssEnd, nHwmEnd);
    LogFigures end = {0, 0};
    checkLog(strTemp, end);
    if (nTexts != nRefreshes)
        fail("%ld usage texts for %ld refreshes", nTexts, nRefreshes);

    std::printf("soak: %d processors, %ld refreshes in %.1f s (%.0f a second)\n", n, nRefreshes, dSeconds,
                nRefreshes / (dSeconds > 0 ? dSeconds : 1));
    std::printf("soak: %ld samples refused, %ld resizes between 0 and 4000 px, %ld clicks (%ld toggles, "
                "%ld skipped on meters narrower than the button), %ld host calls (%ld out of range)\n",
                nRefused, nResizes, nClicks, nToggles, nSkippedClicks, nHostCalls, nInvalidCalls);
    std::printf("soak: %ld masks compared with the soak's own account, %ld signals, %ld look checks of "
                "all meters, %ld bar checks\n", nMasksCompared, nSignals, nLookChecks, nBarChecks);
    std::printf("soak: %ld steps checked against the invariants (the others had meters too narrow for "
                "their buttons)\n", nInvariantChecks);
    std::printf("soak: %ld availability episodes of %ld refreshes (processors offline and out of the "
                "allowed set), %ld steps in and around them checked\n", nEpisodes, nEpisodeLength,
                nAvailabilityChecks);
    std::printf("soak: VmRSS %.1f MiB after %ld refreshes, %.1f MiB at the end (%+.2f MiB); "
                "VmHWM %.1f MiB then, %.1f MiB at the end\n",
                mib(nRssWarm), nWarmUp, mib(nRssEnd), mib(nRssEnd - nRssWarm), mib(nHwmWarm), mib(nHwmEnd));
    std::printf("soak: log %lld bytes and copy %lld bytes at the end; largest seen %lld + %lld bytes\n",
                end.nLog, end.nCopy, largest.nLog, largest.nCopy);

    if (dRssLimitMiB <= 0.0)
        std::printf("soak: memory growth not judged (--rss-limit 0)\n");
    else if (nRssWarm > 0 && mib(nRssEnd - nRssWarm) > dRssLimitMiB)
        fail("the resident set grew by %.2f MiB, more than %.1f MiB", mib(nRssEnd - nRssWarm), dRssLimitMiB);
    std::printf("soak: %s\n", g_bFailed ? "FAILED" : "passed");
    app.setPref(0);
    // A report that could not be written is no pass.
    if (!ZuProgram::closeStandardOutput())
        return ZuProgram::ExitFailure;
    return g_bFailed ? 1 : 0;
}
