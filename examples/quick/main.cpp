// The Qt Quick demo host: the QML panel (import ZuCpuInfo) in a window, and
// busy threads that run only on the processors enabled in it. It takes the
// widget demo's main options and prints its lines, so that the scripts that
// drive one drive the other.

#include "displaycheck.h"
#include "loadworkers.h"
#include "programoptions.h"
#include "samplercheck.h"

#include "zucpuinfoex.h"
#include "zuprocessormodel.h"
#include "zuprocessorset.h"

#include <QtCore/QCommandLineOption>
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cstdio>
#include <memory>

namespace {

const char s_szName[] = "zucpuinfo-quick-demo";
const int MaxLoadThreads = 256;
const double MaxQuitAfterSeconds = 7 * 24 * 3600.0;
// The key of the exact choice, as the widget demo names it.
const char s_szEnabledProcessorsKey[] = "DemoEnabledProcessors";

struct DemoOptions
{
    QString strPrefsFile;
    int nLoad = 0;
    double dQuitAfter = -1;
    QString strScreenshot;
    ZuProcessorSet disabled;
    bool bPrintGeometry = false;
    bool bPrintUsage = false;
    int nColorScheme = 0;
};

void printLine(const QString &strLine)
{
    std::fputs(strLine.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    ZuProgram::flushStandardOutput();
}

QString listWord(const ZuProcessorSet &set)
{
    return set.isEmpty() ? QString::fromLatin1("none") : set.toListText();
}

// The panel's int mask: bit i for row i, wrapping round after 32.
quint32 maskOf(const ZuProcessorModel &model)
{
    quint32 nMask = 0;
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.data(model.index(i), ZuProcessorModel::EnabledRole).toBool())
            nMask |= quint32(1) << (i % 32);
    }
    return nMask;
}

QString choiceLine(const ZuProcessorModel &model)
{
    return QString::fromLatin1("mask 0x%1 count %2 set %3")
        .arg(QString::number(maskOf(model), 16))
        .arg(model.enabledCount())
        .arg(listWord(model.enabledProcessors()));
}

int readOptions(DemoOptions *pOptions)
{
    using ZuProgram::badArguments;

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(
        "Hosts the QML processor panel (import ZuCpuInfo): one load meter per logical processor,\n"
        "with a button on each meter that enables or disables its processor. Busy threads\n"
        "(--load) run only on the enabled processors. Every change of the enabled set prints a\n"
        "line \"mask 0x<hex> count <n> set <list>\" on standard output (lists such as 0-3,5),\n"
        "and \"ready ...\" comes once the window is shown and the first sample is in. The\n"
        "window needs a display; QT_QPA_PLATFORM=offscreen runs the demo without one."));
    const QCommandLineOption helpOption = ZuProgram::addHelpOption(parser);
    const QCommandLineOption prefsOption(QStringList() << QString::fromLatin1("prefs"),
        QString::fromLatin1("Keep the exact choice in the INI file <file>."), QString::fromLatin1("file"));
    const QCommandLineOption loadOption(QStringList() << QString::fromLatin1("load"),
        QString::fromLatin1("Start <n> busy threads (0 to %1, default 0).").arg(MaxLoadThreads),
        QString::fromLatin1("n"));
    const QCommandLineOption disableOption(QStringList() << QString::fromLatin1("disable"),
        QString::fromLatin1("Disable the processors in <list> (indexes from 0, a list such as 0-2,5) at "
                            "start, after the stored choice is restored; may be repeated; not stored."),
        QString::fromLatin1("list"));
    const QCommandLineOption quitAfterOption(QStringList() << QString::fromLatin1("quit-after"),
        QString::fromLatin1("Quit <seconds> after the window is shown."), QString::fromLatin1("seconds"));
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
                            "application's palette) or high-contrast."),
        QString::fromLatin1("scheme"));
    for (const QCommandLineOption &option : { prefsOption, loadOption, disableOption, quitAfterOption,
                                              screenshotOption, printGeometryOption, printUsageOption,
                                              colorsOption })
        parser.addOption(option);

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
    if (parser.isSet(loadOption)) {
        bool bOk = false;
        options.nLoad = parser.value(loadOption).toInt(&bOk, 10);
        if (!bOk || options.nLoad < 0 || options.nLoad > MaxLoadThreads)
            return badArguments(QString::fromLatin1("--load needs a whole number from 0 to %1, not %2")
                                    .arg(MaxLoadThreads).arg(ZuMessage::quoted(parser.value(loadOption))));
    }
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
        const QString strList = parser.values(disableOption).join(QLatin1Char(','));
        bool bOk = false;
        options.disabled = ZuProcessorSet::fromListText(strList, &bOk, nCpuNumber - 1);
        if (!bOk || options.disabled.isEmpty())
            return badArguments(QString::fromLatin1("--disable needs a list of processor indexes from 0 to %1 "
                                                    "(such as 0-2,5), not %2")
                                    .arg(nCpuNumber - 1).arg(ZuMessage::quoted(strList)));
    }
    options.bPrintGeometry = parser.isSet(printGeometryOption);
    options.bPrintUsage = parser.isSet(printUsageOption);
    if (parser.isSet(colorsOption)) {
        const QString strScheme = parser.value(colorsOption);
        const QStringList lstSchemes = { QString::fromLatin1("classic"), QString::fromLatin1("palette"),
                                         QString::fromLatin1("high-contrast") };
        options.nColorScheme = lstSchemes.indexOf(strScheme);
        if (options.nColorScheme < 0)
            return badArguments(QString::fromLatin1("--colors needs classic, palette or high-contrast, not %1")
                                    .arg(ZuMessage::quoted(strScheme)));
    }
    return ZuProgram::Continue;
}

QString rectWords(const QRectF &rect)
{
    return QString::fromLatin1("%1 %2 %3 %4")
        .arg(qRound(rect.x())).arg(qRound(rect.y())).arg(qRound(rect.width())).arg(qRound(rect.height()));
}

void printGeometry(QQuickItem *pPanel, int nMeters)
{
    printLine(QString::fromLatin1("panel ") + rectWords(pPanel->mapRectToScene(pPanel->boundingRect())));
    for (int i = 0; i < nMeters; ++i) {
        QVariant meter;
        QMetaObject::invokeMethod(pPanel, "meterAt", Q_RETURN_ARG(QVariant, meter), Q_ARG(QVariant, i));
        QQuickItem *pMeter = qvariant_cast<QQuickItem *>(meter);
        if (pMeter)
            printLine(QString::fromLatin1("meter %1 ").arg(i) + rectWords(pMeter->mapRectToScene(pMeter->boundingRect())));
    }
}

// Saves the picture of --screenshot when the window is about to close,
// whoever closes it (Ctrl+Q, --quit-after, the window manager).
class CloseWatch : public QObject
{
public:
    explicit CloseWatch(const QString &strPath) : m_strPath(strPath) {}
    bool failed() const { return m_bFailed; }

    bool eventFilter(QObject *pWatched, QEvent *e) override
    {
        QQuickWindow *pWindow = qobject_cast<QQuickWindow *>(pWatched);
        if (e->type() != QEvent::Close || !pWindow || m_strPath.isEmpty() || m_bSaved)
            return false;
        m_bSaved = true;
        if (pWindow->grabWindow().save(m_strPath, "PNG")) {
            printLine(QString::fromLatin1("screenshot ") + m_strPath);
        } else {
            std::fprintf(stderr, "%s: cannot save the screenshot to %s\n", s_szName,
                         ZuMessage::quoted(m_strPath).toLocal8Bit().constData());
            m_bFailed = true;
        }
        return false;
    }

private:
    const QString m_strPath;
    bool m_bSaved = false;
    bool m_bFailed = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QString::fromLatin1(s_szName));

    // The command line is read under the application object that runs the
    // demo: a QCoreApplication made for it and ended before the
    // QGuiApplication would leave the Qt Quick window without an accessible
    // interface (what Qt Quick sets up for accessibility goes with Qt's
    // clean-up at that first application's end), and no screen reader
    // would find the panel. Without a display, an application object that
    // needs none reads it, so that --help and the argument errors work
    // anywhere, and the demo ends.
    DemoOptions options;
    const QString strMissingDisplay = missingDisplay();
    if (!strMissingDisplay.isEmpty()) {
        QCoreApplication commandLine(argc, argv);
        const int nRead = readOptions(&options);
        if (nRead != ZuProgram::Continue)
            return nRead;
        std::fprintf(stderr,
                     "%s: no display to show the window on (%s); "
                     "QT_QPA_PLATFORM=offscreen runs the demo without one\n",
                     s_szName, strMissingDisplay.toLocal8Bit().constData());
        return ZuProgram::ExitFailure;
    }
    QGuiApplication app(argc, argv);
    {
        const int nRead = readOptions(&options);
        if (nRead != ZuProgram::Continue)
            return nRead;
    }
    const QString strSamplerProblem = ZuProgram::samplerProblem();
    if (!strSamplerProblem.isEmpty()) {
        std::fprintf(stderr, "%s: cannot measure the processor loads: %s\n", s_szName,
                     strSamplerProblem.toLocal8Bit().constData());
        return ZuProgram::ExitFailure;
    }

    QQmlApplicationEngine engine;
#ifdef ZU_BUILD_QML_DIR
    // Started from the build tree, the module of that build; installed,
    // the one in Qt's own QML folder.
    if (QCoreApplication::applicationDirPath().startsWith(QString::fromLatin1(ZU_BUILD_TREE))
        && QDir(QString::fromLatin1(ZU_BUILD_QML_DIR "/ZuCpuInfo")).exists())
        engine.addImportPath(QString::fromLatin1(ZU_BUILD_QML_DIR));
#endif
    engine.load(QUrl(QString::fromLatin1("qrc:/zucpuinfo-quick-demo/main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "%s: the QML module ZuCpuInfo could not be loaded\n", s_szName);
        return ZuProgram::ExitFailure;
    }
    QQuickWindow *pWindow = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    ZuProcessorModel *pModel = pWindow ? pWindow->findChild<ZuProcessorModel *>(QString::fromLatin1("processors")) : nullptr;
    QQuickItem *pPanel = pWindow ? pWindow->findChild<QQuickItem *>(QString::fromLatin1("panel")) : nullptr;
    if (!pModel || !pPanel) {
        std::fprintf(stderr, "%s: the window holds no processor panel\n", s_szName);
        return ZuProgram::ExitFailure;
    }
    pPanel->setProperty("colorScheme", options.nColorScheme);

    // The exact choice, kept as a processor list, restored before --disable.
    std::unique_ptr<QSettings> pPrefs;
    if (!options.strPrefsFile.isEmpty()) {
        pPrefs.reset(new QSettings(options.strPrefsFile, QSettings::IniFormat));
        const QString strStored = pPrefs->value(QString::fromLatin1(s_szEnabledProcessorsKey)).toString();
        if (!strStored.isEmpty() && !pModel->setEnabledText(strStored))
            std::fprintf(stderr, "%s: ignoring the stored %s: %s\n", s_szName, s_szEnabledProcessorsKey,
                         ZuMessage::quoted(strStored).toLocal8Bit().constData());
    }
    if (!options.disabled.isEmpty()) {
        ZuProcessorSet kept = pModel->enabledProcessors();
        for (const int nRow : options.disabled)
            kept.remove(CZuCpuInfoEx::GetProcessorId(nRow));
        if (kept.isEmpty()) {
            return ZuProgram::badArguments(QString::fromLatin1("--disable would leave none of the enabled "
                                                               "processors enabled"));
        }
        pModel->setEnabledProcessors(kept);
    }

    int nExitCode = 0;
    {
        LoadWorkers load;
        load.setProcessors(pModel->enabledProcessors());
        load.setCount(options.nLoad);
        const ZuProcessorSet all = ZuProcessorSet::idsWhere(
            [&]() {
                QVector<int> vecIds;
                for (int i = 0; i < pModel->rowCount(); ++i)
                    vecIds.append(CZuCpuInfoEx::GetProcessorId(i));
                return vecIds;
            }(),
            [](int) { return true; });

        QObject::connect(pModel, &ZuProcessorModel::enabledSetChanged, [&](const ZuProcessorSet &enabled) {
            load.setProcessors(enabled);
            printLine(choiceLine(*pModel));
        });
        QObject::connect(pModel, &ZuProcessorModel::enabledProcessorsChanged, [&](const ZuProcessorSet &enabled) {
            if (!pPrefs)
                return;
            pPrefs->setValue(QString::fromLatin1(s_szEnabledProcessorsKey), enabled.toListText());
            pPrefs->sync();
            if (pPrefs->status() != QSettings::NoError)
                std::fprintf(stderr, "%s: the choice is not saved: the file cannot be written\n", s_szName);
        });
        QObject::connect(pModel, &ZuProcessorModel::availableSetChanged, [&](const ZuProcessorSet &available) {
            printLine(QString::fromLatin1("unavailable ") + listWord(all.subtracted(available)));
        });

        bool bReady = false;
        bool bTimeUp = false;
        QObject::connect(pModel, &ZuProcessorModel::refreshed, [&]() {
            if (options.bPrintUsage)
                printLine(QString::fromLatin1("usage ") + pModel->meanText());
            if (bReady || !pWindow->isVisible())
                return;
            bReady = true;
            if (options.bPrintGeometry)
                printGeometry(pPanel, pModel->rowCount());
            printLine(QString::fromLatin1("ready cpus %1 %2 unavailable %3 window %4")
                          .arg(pModel->rowCount())
                          .arg(choiceLine(*pModel))
                          .arg(listWord(all.subtracted(pModel->availableProcessors())))
                          .arg(quint64(pWindow->winId())));
            if (bTimeUp)
                pWindow->close();
        });
        if (options.dQuitAfter >= 0) {
            QTimer::singleShot(int(options.dQuitAfter * 1000), pWindow, [&]() {
                bTimeUp = true;
                if (bReady)
                    pWindow->close();
            });
        }
        CloseWatch screenshot(options.strScreenshot);
        pWindow->installEventFilter(&screenshot);

        nExitCode = app.exec();
        load.stopAll();
        if (screenshot.failed() && nExitCode == 0)
            nExitCode = ZuProgram::ExitFailure;
    }
    if (!ZuProgram::closeStandardOutput())
        nExitCode = ZuProgram::ExitFailure;
    return nExitCode;
}
