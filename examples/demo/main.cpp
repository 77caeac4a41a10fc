#include "demowindow.h"
#include "displaycheck.h"
#include "loadworkers.h"
#include "programoptions.h"
#include "samplercheck.h"

#include "zuapplication.h"
#include "zucpuinfoex.h"
#include "zucpuinfownd.h"
#include "zupref.h"
#include "zuprocessoravailability.h"
#include "zuprocessorset.h"

#include <QtCore/QCommandLineOption>
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtGui/QPalette>
#include <QtWidgets/QStyleFactory>

#include <cstdio>
#include <memory>

namespace {

const double MaxQuitAfterSeconds = 7 * 24 * 3600.0;
// The widest a meter gets, and so the largest minimum that means anything.
const int MaxMinMeterWidth = 50;

// The demo's own options, checked.
struct DemoOptions
{
    QString strPrefsFile;
    int nLoad = 0;
    double dQuitAfter = -1;
    QString strScreenshot;
    QList<int> lstDisabled;
    bool bPrintGeometry = false;
    bool bPrintUsage = false;
    ZuCpuInfoWidget::ColorScheme colorScheme = ZuCpuInfoWidget::ClassicColors;
    bool bDark = false;
    bool bGroupMenu = false;
    int nMinMeterWidth = 0;
    bool bTopologyOrder = false;
    bool bBreakdown = false;
    bool bQuota = false;
    bool bClock = false;
    bool bOwnShare = false;
};

// The values of --colors, and the meters' colour scheme each one names.
const struct
{
    const char *pszName;
    ZuCpuInfoWidget::ColorScheme colorScheme;
} s_aColorSchemes[] = {
    { "classic", ZuCpuInfoWidget::ClassicColors },
    { "palette", ZuCpuInfoWidget::PaletteColors },
    { "high-contrast", ZuCpuInfoWidget::HighContrastColors },
    { "system", ZuCpuInfoWidget::SystemColors },
};

// A dark theme to try the palette colours on: the shades that QPalette
// works out from a dark window colour, and a blue selection.
QPalette darkPalette()
{
    QPalette palette(QColor(53, 53, 53));
    palette.setColor(QPalette::Base, QColor(35, 35, 35));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    return palette;
}

bool parseWholeNumber(const QString &strText, int nMax, int *pValue)
{
    bool bOk = false;
    const int nValue = strText.toInt(&bOk, 10);
    if (!bOk || nValue < 0 || nValue > nMax)
        return false;
    *pValue = nValue;
    return true;
}

// Reads the application's arguments into *pOptions. Returns
// ZuProgram::Continue when the demo is to start, or the exit code when
// it is done (after the help, or a message on what is wrong).
int readOptions(DemoOptions *pOptions)
{
    using ZuProgram::badArguments;

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(
        "Hosts the processor panel: one load meter per logical processor, with a button on\n"
        "each meter that enables or disables its processor. Busy threads (--load) run only\n"
        "on the enabled processors. Every change of the enabled set prints a line\n"
        "\"mask 0x<hex> count <n> set <list>\" on standard output (lists such as 0-3,5),\n"
        "and \"ready ...\" comes once the window is shown and the first sample is in. The\n"
        "window needs a display; QT_QPA_PLATFORM=offscreen runs the demo without one."));
    const QCommandLineOption helpOption = ZuProgram::addHelpOption(parser);
    const QCommandLineOption prefsOption(QStringList() << QString::fromLatin1("prefs"),
        QString::fromLatin1("Keep the preferences in the INI file <file> instead of the user's store."),
        QString::fromLatin1("file"));
    const QCommandLineOption loadOption(QStringList() << QString::fromLatin1("load"),
        QString::fromLatin1("Start <n> busy threads (0 to %1, default 0).").arg(DemoWindow::MaxLoadThreads),
        QString::fromLatin1("n"));
    const QCommandLineOption disableOption(QStringList() << QString::fromLatin1("disable"),
        QString::fromLatin1("Disable the processors in <list> (indexes from 0, a list such as 0-2,5) at "
                            "start, after the stored choice is restored; may be repeated; not stored."),
        QString::fromLatin1("list"));
    const QCommandLineOption quitAfterOption(QStringList() << QString::fromLatin1("quit-after"),
        QString::fromLatin1("Quit <seconds> after the window is shown."),
        QString::fromLatin1("seconds"));
    const QCommandLineOption screenshotOption(QStringList() << QString::fromLatin1("screenshot"),
        QString::fromLatin1("Save a PNG picture of the window to <file> just before quitting."),
        QString::fromLatin1("file"));
    const QCommandLineOption printGeometryOption(QStringList() << QString::fromLatin1("print-geometry"),
        QString::fromLatin1("Before \"ready\", print \"panel x y w h\" and one \"meter <i> x y w h\" per "
                            "processor, in pixels from the window's top-left corner."));
    const QCommandLineOption printUsageOption(QStringList() << QString::fromLatin1("print-usage"),
        QString::fromLatin1("Print \"usage <text>\" with the mean load at every refresh."));
    const QCommandLineOption colorsOption(QStringList() << QString::fromLatin1("colors"),
        QString::fromLatin1("Colour the meters by <scheme>: classic (the default), palette (the "
                            "application's palette), high-contrast, or system (high-contrast while the "
                            "system's high-contrast setting is on, else palette)."),
        QString::fromLatin1("scheme"));
    const QCommandLineOption darkOption(QStringList() << QString::fromLatin1("dark"),
        QString::fromLatin1("Use a dark palette, in the Fusion style."));
    const QCommandLineOption groupMenuOption(QStringList() << QString::fromLatin1("group-menu"),
        QString::fromLatin1("Offer a menu on each meter (right click, or the menu key) that enables "
                            "the processor alone, its core, its node, the performance cores or all."));
    const QCommandLineOption minMeterWidthOption(QStringList() << QString::fromLatin1("min-meter-width"),
        QString::fromLatin1("Wrap the meters into rows so that none is narrower than <pixels> "
                            "(1 to %1; 0, the default, keeps one row).").arg(MaxMinMeterWidth),
        QString::fromLatin1("pixels"));
    const QCommandLineOption topologyOrderOption(QStringList() << QString::fromLatin1("topology-order"),
        QString::fromLatin1("With --min-meter-width, order the meters by package, node and core."));
    const QCommandLineOption breakdownOption(QStringList() << QString::fromLatin1("breakdown"),
        QString::fromLatin1("Stack each processor's time split (user, system, steal, ...) on its meter, "
                            "and tell it in the meter's tooltip."));
    const QCommandLineOption quotaOption(QStringList() << QString::fromLatin1("quota"),
        QString::fromLatin1("Show the application's CPU quota (cgroup, job object) on a line below the "
                            "meters, and print \"quota <text>\" whenever it reads differently."));
    const QCommandLineOption clockOption(QStringList() << QString::fromLatin1("clock"),
        QString::fromLatin1("Tell each processor's clock in its meter's tooltip, or why it is not known."));
    const QCommandLineOption ownShareOption(QStringList() << QString::fromLatin1("own-share"),
        QString::fromLatin1("Shade the part of each processor's load that is the demo's own work, and "
                            "tell it in the tooltip, or why it cannot be measured."));
    parser.addOption(prefsOption);
    parser.addOption(loadOption);
    parser.addOption(disableOption);
    parser.addOption(quitAfterOption);
    parser.addOption(screenshotOption);
    parser.addOption(printGeometryOption);
    parser.addOption(printUsageOption);
    parser.addOption(colorsOption);
    parser.addOption(darkOption);
    parser.addOption(groupMenuOption);
    parser.addOption(minMeterWidthOption);
    parser.addOption(topologyOrderOption);
    parser.addOption(breakdownOption);
    parser.addOption(quotaOption);
    parser.addOption(clockOption);
    parser.addOption(ownShareOption);

    const int nParsed = ZuProgram::parse(parser, helpOption);
    if (nParsed != ZuProgram::Continue)
        return nParsed;
    DemoOptions &options = *pOptions;
    const int nCpuNumber = CZuCpuInfoEx::GetCpuNumber();
    if (parser.isSet(prefsOption)) {
        options.strPrefsFile = parser.value(prefsOption);
        if (options.strPrefsFile.isEmpty())
            return badArguments(QString::fromLatin1("--prefs needs a file name"));
    }
    if (parser.isSet(loadOption) && !parseWholeNumber(parser.value(loadOption), DemoWindow::MaxLoadThreads, &options.nLoad))
        return badArguments(QString::fromLatin1("--load needs a whole number from 0 to %1, not %2")
                                .arg(DemoWindow::MaxLoadThreads).arg(ZuMessage::quoted(parser.value(loadOption))));
    if (parser.isSet(quitAfterOption)) {
        bool bOk = false;
        options.dQuitAfter = parser.value(quitAfterOption).toDouble(&bOk);
        if (!bOk || !qIsFinite(options.dQuitAfter) || options.dQuitAfter < 0
            || options.dQuitAfter > MaxQuitAfterSeconds)
            return badArguments(QString::fromLatin1("--quit-after needs a number of seconds from 0 to %1, not %2")
                                    .arg(MaxQuitAfterSeconds).arg(ZuMessage::quoted(parser.value(quitAfterOption))));
    }
    if (parser.isSet(screenshotOption)) {
        options.strScreenshot = parser.value(screenshotOption);
        if (options.strScreenshot.isEmpty())
            return badArguments(QString::fromLatin1("--screenshot needs a file name"));
    }
    if (parser.isSet(disableOption)) {
        // The list syntax the demo prints and stores: "0-2,5", repeated
        // options adding up.
        const QString strList = parser.values(disableOption).join(QLatin1Char(','));
        bool bOk = false;
        const ZuProcessorSet disabled = ZuProcessorSet::fromListText(strList, &bOk, nCpuNumber - 1);
        if (!bOk || disabled.isEmpty())
            return badArguments(QString::fromLatin1("--disable needs a list of processor indexes from 0 to %1 "
                                                    "(such as 0-2,5), not %2")
                                    .arg(nCpuNumber - 1).arg(ZuMessage::quoted(strList)));
        for (const int nProcessor : disabled)
            options.lstDisabled.append(nProcessor);
        // Counted among the processors the demo can use now: offline ones
        // and those outside its affinity (taskset, a cpuset) are not
        // enabled whatever the list says.
        ZuProcessorAvailability availability;
        availability.refresh();
        ZuProcessorSet left;
        for (int i = 0; i < nCpuNumber; ++i) {
            if (availability.isAvailable(i) && !disabled.contains(i))
                left.insert(i);
        }
        if (left.isEmpty()) {
            ZuProcessorSet available;
            for (int i = 0; i < nCpuNumber; ++i) {
                if (availability.isAvailable(i))
                    available.insert(i);
            }
            return badArguments(QString::fromLatin1("--disable would leave no processor enabled "
                                                    "(the demo may use processors %1)")
                                    .arg(available.isEmpty() ? QString::fromLatin1("none") : available.toListText()));
        }
    }
    options.bPrintGeometry = parser.isSet(printGeometryOption);
    options.bPrintUsage = parser.isSet(printUsageOption);
    if (parser.isSet(colorsOption)) {
        const QString strScheme = parser.value(colorsOption);
        bool bKnown = false;
        for (const auto &scheme : s_aColorSchemes) {
            if (strScheme == QLatin1String(scheme.pszName)) {
                options.colorScheme = scheme.colorScheme;
                bKnown = true;
            }
        }
        if (!bKnown)
            return badArguments(QString::fromLatin1("--colors needs classic, palette, high-contrast or system, not %1")
                                    .arg(ZuMessage::quoted(strScheme)));
    }
    options.bDark = parser.isSet(darkOption);
    options.bGroupMenu = parser.isSet(groupMenuOption);
    if (parser.isSet(minMeterWidthOption)
        && !parseWholeNumber(parser.value(minMeterWidthOption), MaxMinMeterWidth, &options.nMinMeterWidth))
        return badArguments(QString::fromLatin1("--min-meter-width needs a whole number of pixels from 0 to %1, not %2")
                                .arg(MaxMinMeterWidth).arg(ZuMessage::quoted(parser.value(minMeterWidthOption))));
    options.bTopologyOrder = parser.isSet(topologyOrderOption);
    options.bBreakdown = parser.isSet(breakdownOption);
    options.bQuota = parser.isSet(quotaOption);
    options.bClock = parser.isSet(clockOption);
    options.bOwnShare = parser.isSet(ownShareOption);
    if (options.bTopologyOrder && options.nMinMeterWidth == 0)
        return badArguments(QString::fromLatin1("--topology-order needs --min-meter-width"));

    return ZuProgram::Continue;
}

} // namespace

int main(int argc, char **argv)
{
    ZuApplication::setApplicationName(QString::fromLatin1("zucpuinfo-demo"));

    // The command line is read under a plain application object, which
    // needs no display, so that --help and every argument error work
    // anywhere. It decodes the arguments as the system does, and Qt 5
    // names the program in the help through it. The window's application
    // object is made after it has gone.
    DemoOptions options;
    {
        QCoreApplication commandLine(argc, argv);
        const int nRead = readOptions(&options);
        if (nRead != ZuProgram::Continue)
            return nRead;
    }
    // Qt ends the process with an abort when its platform plugin finds no
    // display: say so in a line of our own instead.
    const QString strMissingDisplay = missingDisplay();
    if (!strMissingDisplay.isEmpty()) {
        std::fprintf(stderr,
                     "zucpuinfo-demo: no display to show the window on (%s); "
                     "QT_QPA_PLATFORM=offscreen runs the demo without one\n",
                     strMissingDisplay.toLocal8Bit().constData());
        return ZuProgram::ExitFailure;
    }

    // The panel would show one idle processor: say what failed instead.
    const QString strSamplerProblem = ZuProgram::samplerProblem();
    if (!strSamplerProblem.isEmpty()) {
        std::fprintf(stderr, "zucpuinfo-demo: cannot measure the processor loads: %s\n",
                     strSamplerProblem.toLocal8Bit().constData());
        return ZuProgram::ExitFailure;
    }

    // Declared before the application so that the store outlives it.
    std::unique_ptr<ZuPref> pPrefs;
    ZuApplication app(argc, argv);

    if (!options.strPrefsFile.isEmpty()) {
        pPrefs.reset(new ZuPref(options.strPrefsFile));
        app.setPref(pPrefs.get());
    }
    if (options.bDark) {
        ZuApplication::setStyle(QStyleFactory::create(QString::fromLatin1("Fusion")));
        ZuApplication::setPalette(darkPalette());
    }

    int nExitCode = 0;
    {
        LoadWorkers load;
        DemoWindow window(&load);
        window.setPrintGeometry(options.bPrintGeometry);
        window.setPrintUsage(options.bPrintUsage);
        window.setScreenshotPath(options.strScreenshot);
        window.panel()->setColorScheme(options.colorScheme);
        window.panel()->setGroupSelectionEnabled(options.bGroupMenu);
        window.setWrapped(options.nMinMeterWidth, options.bTopologyOrder);
        window.panel()->setBreakdownShown(options.bBreakdown);
        window.panel()->setQuotaShown(options.bQuota);
        window.panel()->setClockShown(options.bClock);
        window.panel()->setOwnShareShown(options.bOwnShare);
        if (app.pref()) {
            window.watchStore(app.pref());
            window.restoreChoice(*app.pref());
        }
        if (!options.lstDisabled.isEmpty() && !window.disableProcessors(options.lstDisabled))
            return ZuProgram::badArguments(QString::fromLatin1("--disable would leave none of the enabled "
                                                               "processors enabled"));
        window.setLoad(options.nLoad);
        window.show();
        // --quit-after counts from the window's showing, but "ready" comes
        // first whatever the time: it is printed at the first sample, about
        // a second after the panel was made, so a shorter time (0, 1)
        // waits for it. The panel's refresh reaches the window's own slot
        // (which prints "ready") before this later connection.
        bool bTimeUp = false;
        bool bReadySaid = false;
        if (options.dQuitAfter >= 0) {
            QTimer::singleShot(int(options.dQuitAfter * 1000), &window, [&]() {
                bTimeUp = true;
                if (bReadySaid)
                    window.close();
            });
            QObject::connect(window.panel(), &ZuCpuInfoWnd::totleCpuUsage, &window, [&]() {
                if (bReadySaid || !window.isVisible())
                    return;
                bReadySaid = true;
                if (bTimeUp)
                    window.close();
            });
        }

        nExitCode = app.exec();
        load.stopAll();
        if (window.screenshotFailed() && nExitCode == 0)
            nExitCode = ZuProgram::ExitFailure;
    }
    // The lines for scripts (ready, mask, ...) must not be lost unnoticed.
    if (!ZuProgram::closeStandardOutput())
        nExitCode = ZuProgram::ExitFailure;
    return nExitCode;
}
