// zucpuload: prints the mean processor load and every processor's load
// fraction, once per interval, as the component's sampler measures them.

#include "zucpuinfoex.h"
#include "zuprocessortopology.h"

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

// One line: the mean load, then each processor's load fraction in
// processor order. QString::asprintf formats numbers in the C locale, so
// the decimal separator is a full stop whatever the user's locale.
QString sampleLine(CZuCpuInfoEx &sampler)
{
    QQueue<float> queCpuUsage;
    const float fMean = sampler.GetCpuUsage(queCpuUsage);
    QString strLine = QString::asprintf("CPU:%5.2f%%", double(fMean));
    for (int i = 0; i < queCpuUsage.size(); ++i)
        strLine += QString::asprintf(" %.3f", double(queCpuUsage.at(i)));
    return strLine;
}

// One line per processor, in processor order: its index, its id and, as
// far as the system tells, its place ("CPU 5: id 5, core 2, thread 1,
// performance core, node 0").
void printTopology()
{
    const ZuProcessorTopology topology = ZuProcessorTopology::system();
    for (int i = 0; i < CZuCpuInfoEx::GetCpuNumber(); ++i) {
        const int nId = CZuCpuInfoEx::GetProcessorId(i);
        QString strLine = QStringLiteral("CPU %1: id %2").arg(i).arg(nId);
        const QString strPlace = topology.placeText(nId);
        if (!strPlace.isEmpty())
            strLine += QStringLiteral(", ") + strPlace;
        writeLine(stdout, strLine);
    }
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
        "(0.000 idle throughout, 1.000 never idle), in processor order."));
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
    const QCommandLineOption topologyOption(
        QStringList() << QStringLiteral("topology"),
        QStringLiteral("Prints each processor's place in the machine instead of samples, one line "
                       "per processor (\"CPU 5: id 5, core 2, thread 1, performance core, node 0\"; "
                       "what the system does not tell is left out), and exits."));
    parser.addOption(topologyOption);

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

    if (parser.isSet(topologyOption)) {
        printTopology();
        return 0;
    }

    // The first reading is taken here; each line covers one interval.
    CZuCpuInfoEx sampler;
    int nPrinted = 0;
    QTimer timer;
    timer.setInterval(nIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        writeLine(stdout, sampleLine(sampler));
        ++nPrinted;
        if (nCount != 0 && nPrinted >= nCount) {
            timer.stop();
            QCoreApplication::quit();
        }
    });
    timer.start();
    return app.exec();
}
