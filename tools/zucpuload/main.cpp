// zucpuload: prints the mean processor load and every processor's load
// fraction, once per interval, as the component's sampler measures them.

#include "zucpuinfoex.h"
#include "zuprocessoravailability.h"

#include <QtCore/QCommandLineOption>
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <climits>
#include <cstdio>

namespace {

const int ExitBadArguments = 2;

void writeLine(FILE *pStream, const QString &strLine)
{
    std::fputs(strLine.toLocal8Bit().constData(), pStream);
    std::fputc('\n', pStream);
    std::fflush(pStream);
}

int badArguments(const QString &strProblem)
{
    writeLine(stderr, QStringLiteral("zucpuload: ") + strProblem);
    writeLine(stderr, QStringLiteral("Try 'zucpuload --help' for the options."));
    return ExitBadArguments;
}

// A whole decimal number from nMinimum up; false for anything else.
bool parseNumber(const QString &strText, int nMinimum, int &nValue)
{
    bool bOk = false;
    const qlonglong nParsed = strText.toLongLong(&bOk, 10);
    if (!bOk || nParsed < nMinimum || nParsed > INT_MAX)
        return false;
    nValue = int(nParsed);
    return true;
}

// What follows the load fraction of a processor the process cannot use.
const char *availabilityMarker(ZuProcessorAvailability::State state)
{
    switch (state) {
    case ZuProcessorAvailability::Offline:
        return "o";
    case ZuProcessorAvailability::NotAllowed:
        return "x";
    case ZuProcessorAvailability::Available:
        break;
    }
    return "";
}

// One line: the mean load, then each processor's load fraction in
// processor order, marked when the processor is not available.
// QString::asprintf formats numbers in the C locale, so the decimal
// separator is a full stop whatever the user's locale.
QString sampleLine(CZuCpuInfoEx &sampler, ZuProcessorAvailability &availability)
{
    QQueue<float> queCpuUsage;
    const float fMean = sampler.GetCpuUsage(queCpuUsage);
    availability.refresh();
    // A refused sample holds a single value, which is no processor's.
    const bool bPerProcessor = queCpuUsage.size() == availability.count();
    QString strLine = QString::asprintf("CPU:%5.2f%%", double(fMean));
    for (int i = 0; i < queCpuUsage.size(); ++i) {
        strLine += QString::asprintf(" %.3f", double(queCpuUsage.at(i)));
        if (bPerProcessor)
            strLine += QLatin1String(availabilityMarker(availability.state(i)));
    }
    return strLine;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zucpuload"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints, once per interval, the mean load of all logical processors as\n"
        "\"CPU:<percent>%\" followed by the load fraction of each processor\n"
        "(0.000 idle throughout, 1.000 never idle), in processor order.\n"
        "A fraction followed by \"o\" is that of a processor that is offline; one\n"
        "followed by \"x\" that of a processor this process may not run on (its\n"
        "affinity, as taskset or a container's cpuset sets it, leaves it out)."));
    const QCommandLineOption helpOption(QStringList() << QStringLiteral("h") << QStringLiteral("help"),
                                        QStringLiteral("Shows this help."));
    parser.addOption(helpOption);
    const QCommandLineOption countOption(
        QStringList() << QStringLiteral("count"),
        QStringLiteral("Number of samples to print; 0 prints until stopped. Default: 10."),
        QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption intervalOption(
        QStringList() << QStringLiteral("interval-ms"),
        QStringLiteral("Milliseconds between samples, at least 1. Default: 1000."),
        QStringLiteral("M"), QStringLiteral("1000"));
    parser.addOption(countOption);
    parser.addOption(intervalOption);

    if (!parser.parse(QCoreApplication::arguments()))
        return badArguments(parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return badArguments(QStringLiteral("unexpected argument '%1'")
                                .arg(parser.positionalArguments().first()));
    int nCount = 0;
    if (!parseNumber(parser.value(countOption), 0, nCount))
        return badArguments(QStringLiteral("--count needs a whole number, 0 or more, not '%1'")
                                .arg(parser.value(countOption)));
    int nIntervalMs = 0;
    if (!parseNumber(parser.value(intervalOption), 1, nIntervalMs))
        return badArguments(QStringLiteral("--interval-ms needs a whole number, 1 or more, not '%1'")
                                .arg(parser.value(intervalOption)));

    // The first reading is taken here; each line covers one interval.
    CZuCpuInfoEx sampler;
    ZuProcessorAvailability availability;
    int nPrinted = 0;
    QTimer timer;
    timer.setInterval(nIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        writeLine(stdout, sampleLine(sampler, availability));
        ++nPrinted;
        if (nCount != 0 && nPrinted >= nCount) {
            timer.stop();
            QCoreApplication::quit();
        }
    });
    timer.start();
    return app.exec();
}
