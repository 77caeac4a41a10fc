#ifndef PROGRAMOPTIONS_H
#define PROGRAMOPTIONS_H

// The command line and standard output as the project's programs (the
// demo host, zucpuload and the soak) handle them, so that they all answer
// alike:
//   -h, --help      the usage on standard output, exit code 0
//   a bad argument  "<program>: <what is wrong>" and
//                   "Try '<program> --help' for more information." on
//                   standard error, exit code 2
//   lost output     "<program>: cannot write to standard output: <why>"
//                   on standard error, exit code 1
// Messages start in lower case, quote what the user typed in single
// quotes and end without a full stop. The program's name is the
// application name, which each program sets before it parses.

#include <QtCore/QByteArray>
#include <QtCore/QCommandLineOption>
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "messagequote.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ZuProgram {

const int ExitFailure = 1;
const int ExitBadArguments = 2;
// What parse() returns when the program is to go on.
const int Continue = -1;

inline QByteArray programName()
{
    return QCoreApplication::applicationName().toLocal8Bit();
}

// Prints what is wrong with the arguments; returns ExitBadArguments.
inline int badArguments(const QString &strProblem)
{
    const QByteArray baName = programName();
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", baName.constData(),
                 strProblem.toLocal8Bit().constData(), baName.constData());
    return ExitBadArguments;
}

// Qt's parser words its errors as sentences ("Unknown option 'x'."); the
// programs' messages are not.
// An unknown word after one dash is named as the user typed it: Qt's
// parser reads "-platform" as the letters p, l, a, ... and names them all. Qt's own
// "-platform" gets a word on where the platform comes from instead.
inline QString unknownOptionProblem(const QCommandLineParser &parser)
{
    const QStringList lstUnknown = parser.unknownOptionNames();
    if (lstUnknown.isEmpty())
        return QString();
    const QStringList lstArguments = QCoreApplication::arguments();
    for (int i = 1; i < lstArguments.size(); ++i) {
        const QString &strArgument = lstArguments.at(i);
        if (strArgument == QLatin1String("--"))
            break;
        if (!strArgument.startsWith(QLatin1Char('-')) || strArgument.size() < 2)
            continue;
        const bool bLong = strArgument.startsWith(QLatin1String("--"));
        const QString strName = strArgument.mid(bLong ? 2 : 1).section(QLatin1Char('='), 0, 0);
        bool bUnknown = bLong ? lstUnknown.contains(strName) : false;
        for (int j = 0; !bLong && j < strName.size(); ++j)
            bUnknown = bUnknown || lstUnknown.contains(QString(strName.at(j)));
        if (!bUnknown)
            continue;
        // A single unknown option is named as Qt names it ('bogus', 'x'),
        // but quoted as every outside input is: the name may hold bytes
        // that act on a terminal.
        if (bLong || strName.size() < 2)
            return QStringLiteral("unknown option %1").arg(ZuMessage::quoted(strName));
        const QString strProblem = QStringLiteral("unknown option %1").arg(ZuMessage::quoted(strArgument));
        if (strName == QLatin1String("platform"))
            return strProblem + QStringLiteral(": the environment chooses the platform "
                                               "(QT_QPA_PLATFORM=offscreen, say)");
        return strProblem;
    }
    return QString();
}

inline QString parserProblem(const QCommandLineParser &parser)
{
    const QString strUnknown = unknownOptionProblem(parser);
    if (!strUnknown.isEmpty())
        return strUnknown;
    QString strProblem = parser.errorText();
    if (strProblem.endsWith(QLatin1Char('.')))
        strProblem.chop(1);
    if (!strProblem.isEmpty())
        strProblem[0] = strProblem.at(0).toLower();
    return strProblem;
}

inline bool &outputErrorReported()
{
    static bool s_bReported = false;
    return s_bReported;
}

// Reports, once, that standard output lost what was written to it;
// nError is the system's error code, 0 when it is not known.
inline void reportOutputError(int nError)
{
    if (outputErrorReported())
        return;
    outputErrorReported() = true;
    if (nError != 0)
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", programName().constData(),
                     std::strerror(nError));
    else
        std::fprintf(stderr, "%s: cannot write to standard output\n", programName().constData());
}

// Writes out what standard output holds; false, reported on standard
// error, when this or any earlier write to it failed.
inline bool flushStandardOutput()
{
    const int nError = std::fflush(stdout) == 0 ? 0 : errno;
    if (nError == 0 && !std::ferror(stdout))
        return true;
    reportOutputError(nError);
    return false;
}

// Flushes and closes standard output at the end of a program: a full disk
// or a closed pipe shows only here, and must not pass for success. A
// standard output that was never open is no error for a program that had
// nothing left to write.
inline bool closeStandardOutput()
{
    bool bOk = flushStandardOutput();
    errno = 0;
    if (std::fclose(stdout) != 0 && bOk && errno != EBADF) {
        reportOutputError(errno);
        bOk = false;
    }
    return bOk;
}

// "-h, --help", added to the parser.
inline QCommandLineOption addHelpOption(QCommandLineParser &parser)
{
    const QCommandLineOption helpOption(QStringList() << QStringLiteral("h") << QStringLiteral("help"),
                                        QStringLiteral("Shows this help."));
    parser.addOption(helpOption);
    return helpOption;
}

// Parses the application's arguments (an application object must exist:
// it decodes them as the system does, and Qt 5 names the program in the
// help through it). Returns Continue when the program is to go on, or the
// exit code when it is done: 0 after the help, ExitFailure when the help
// could not be written, ExitBadArguments after a message. The program
// takes no arguments but options.
inline int parse(QCommandLineParser &parser, const QCommandLineOption &helpOption)
{
    if (!parser.parse(QCoreApplication::arguments()))
        return badArguments(parserProblem(parser));
    if (parser.isSet(helpOption)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return closeStandardOutput() ? 0 : ExitFailure;
    }
    if (!parser.positionalArguments().isEmpty())
        return badArguments(QStringLiteral("unexpected argument %1").arg(ZuMessage::quoted(parser.positionalArguments().first())));
    return Continue;
}

} // namespace ZuProgram

#endif // PROGRAMOPTIONS_H
