// zucpuload: prints the mean processor load and every processor's load
// fraction, once per interval, as the component's sampler measures them.

#include "programoptions.h"
#include "samplercheck.h"
#include "zucpuinfoex.h"
#include "zuprocessoravailability.h"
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
// processor order, marked when the processor is not available. Empty, with
// *pProblem set, when the sample failed: its neutral answer (load 0) is no
// measurement to print.
// QString::asprintf formats numbers in the C locale, so the decimal
// separator is a full stop whatever the user's locale.
QString sampleLine(CZuCpuInfoEx &sampler, ZuProcessorAvailability &availability, QString *pProblem)
{
    QQueue<float> queCpuUsage;
    float fMean = 0.0f;
    *pProblem = ZuProgram::sampleProblem(sampler, queCpuUsage, &fMean);
    if (!pProblem->isEmpty())
        return QString();
    availability.refresh();
    const bool bPerProcessor = queCpuUsage.size() == availability.count();
    QString strLine = QString::asprintf("CPU:%5.2f%%", double(fMean));
    for (int i = 0; i < queCpuUsage.size(); ++i) {
        strLine += QString::asprintf(" %.3f", double(queCpuUsage.at(i)));
        if (bPerProcessor)
            strLine += QLatin1String(availabilityMarker(availability.state(i)));
    }
    return strLine;
}

// One line per processor, in processor order: its index, its id and, as
// far as the system tells, its place ("CPU 5: id 5, core 2, thread 1,
// performance core, node 0").
// Each processor's place, one line each; stops at the first line that
// cannot be written (closeStandardOutput() then reports it).
void printTopology()
{
    const ZuProcessorTopology topology = ZuProcessorTopology::system();
    for (int i = 0; i < CZuCpuInfoEx::GetCpuNumber(); ++i) {
        const int nId = CZuCpuInfoEx::GetProcessorId(i);
        QString strLine = QStringLiteral("CPU %1: id %2").arg(i).arg(nId);
        const QString strPlace = topology.placeText(nId);
        if (!strPlace.isEmpty())
            strLine += QStringLiteral(", ") + strPlace;
        const QByteArray baLine = strLine.toLocal8Bit() + '\n';
        if (std::fputs(baLine.constData(), stdout) < 0)
            return;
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
        "(0.000 idle throughout, 1.000 never idle), in processor order.\n"
        "A fraction followed by \"o\" is that of a processor that is offline; one\n"
        "followed by \"x\" that of a processor this process may not run on (its\n"
        "affinity, as taskset or a container's cpuset sets it, leaves it out)."));
    const QCommandLineOption helpOption = ZuProgram::addHelpOption(parser);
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

    const int nParsed = ZuProgram::parse(parser, helpOption);
    if (nParsed != ZuProgram::Continue)
        return nParsed;
    int nCount = 0;
    if (!parseNumber(parser.value(countOption), 0, nCount))
        return ZuProgram::badArguments(QStringLiteral("--count needs a whole number, 0 or more, not %1")
                                           .arg(ZuMessage::quoted(parser.value(countOption))));
    int nIntervalMs = 0;
    if (!parseNumber(parser.value(intervalOption), 1, nIntervalMs))
        return ZuProgram::badArguments(QStringLiteral("--interval-ms needs a whole number, 1 or more, not %1")
                                           .arg(ZuMessage::quoted(parser.value(intervalOption))));

    if (parser.isSet(topologyOption)) {
        printTopology();
        return ZuProgram::closeStandardOutput() ? 0 : ZuProgram::ExitFailure;
    }

    // The first reading is taken here; each line covers one interval. A
    // line that cannot be written ends the run at once, --count 0 too.
    CZuCpuInfoEx sampler;
    const QString strProblem = ZuProgram::samplerProblem();
    if (!strProblem.isEmpty()) {
        std::fprintf(stderr, "zucpuload: cannot measure the processor loads: %s\n",
                     strProblem.toLocal8Bit().constData());
        return ZuProgram::ExitFailure;
    }
    ZuProcessorAvailability availability;
    int nPrinted = 0;
    QTimer timer;
    timer.setInterval(nIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        QString strSampleProblem;
        const QString strLine = sampleLine(sampler, availability, &strSampleProblem);
        if (!strSampleProblem.isEmpty()) {
            std::fprintf(stderr, "zucpuload: cannot measure the processor loads: %s\n",
                         strSampleProblem.toLocal8Bit().constData());
            timer.stop();
            QCoreApplication::exit(ZuProgram::ExitFailure);
            return;
        }
        const QByteArray baLine = strLine.toLocal8Bit() + '\n';
        std::fputs(baLine.constData(), stdout);
        ++nPrinted;
        if (!ZuProgram::flushStandardOutput()) {
            timer.stop();
            QCoreApplication::exit(ZuProgram::ExitFailure);
        } else if (nCount != 0 && nPrinted >= nCount) {
            timer.stop();
            QCoreApplication::quit();
        }
    });
    timer.start();
    const int nExitCode = app.exec();
    return ZuProgram::closeStandardOutput() ? nExitCode : ZuProgram::ExitFailure;
}
