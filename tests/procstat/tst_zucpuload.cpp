// The zucpuload tool, run as a user would run it.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <unistd.h>

namespace {

// The path is fixed at build time: ZUCPULOAD_PATH must be defined as a string literal, because
// QStringLiteral takes nothing else. The tests start exactly that binary, whatever PATH holds.
const QString ToolPath = QStringLiteral(ZUCPULOAD_PATH);

// The outcome of one finished run. An nExitCode of -1 stands for a tool that did not start, did
// not end in time or crashed; a normal exit on Unix gives 0 to 255, so the two cannot be confused.
struct Run
{
    int nExitCode;
    QByteArray baOut;
    QByteArray baErr;
};

Run runTool(const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ToolPath, arguments);
    Run run = {-1, QByteArray(), QByteArray()};
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.nExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.baOut = process.readAllStandardOutput();
    run.baErr = process.readAllStandardError();
    return run;
}

// "CPU:" with the mean in "%5.2f", a percent sign, then one fraction for
// each processor.
QRegularExpression sampleLinePattern()
{
    const long nCpus = sysconf(_SC_NPROCESSORS_CONF);
    return QRegularExpression(QStringLiteral("^CPU:( [0-9]|[0-9]{2,3})\\.[0-9]{2}%( [0-9]\\.[0-9]{3}){%1}$")
                                  .arg(nCpus));
}

} // namespace

class TestZuCpuLoad : public QObject
{
    Q_OBJECT

private slots:
    void printsTheGivenNumberOfSamples();
    void fullStopWhateverTheLocale();
    void countZeroRunsUntilStopped();
    void help();
    void topologyNamesEachProcessorsPlace();
    void badArguments_data();
    void badArguments();
};

void TestZuCpuLoad::printsTheGivenNumberOfSamples()
{
    const Run run = runTool(QStringList() << QStringLiteral("--count") << QStringLiteral("3")
                                          << QStringLiteral("--interval-ms") << QStringLiteral("30"));
    QCOMPARE(run.nExitCode, 0);
    QCOMPARE(run.baErr, QByteArray());
    const QStringList lines = QString::fromLatin1(run.baOut).split(QLatin1Char('\n'));
    // Three lines that each end in a newline split into four parts, the last one empty. This
    // catches both a missing final newline and any extra line.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.last(), QString());
    const QRegularExpression pattern = sampleLinePattern();
    for (int i = 0; i < 3; ++i)
        QVERIFY2(pattern.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
}

void TestZuCpuLoad::fullStopWhateverTheLocale()
{
    // A locale whose decimal separator is a comma, compiled into the
    // test's own folder.
    const QString strLocaleDir = QDir::temp().filePath(QStringLiteral("locales"));
    QDir().mkpath(strLocaleDir);
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    QStringList() << QStringLiteral("-i") << QStringLiteral("de_DE")
                                  << QStringLiteral("-f") << QStringLiteral("UTF-8")
                                  << QDir(strLocaleDir).filePath(QStringLiteral("de_DE.UTF-8")));
    // Only a normal end is required of localedef, not exit code 0. Whether the locale is usable is
    // settled by asking the locale program below.
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit)
        QSKIP("localedef is not available");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LOCPATH makes the C library look for locales in this folder, and LC_ALL overrides LANG and
    // the other LC_ variables the user may have set.
    environment.insert(QStringLiteral("LOCPATH"), strLocaleDir);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));

    QProcess check;
    check.setProcessEnvironment(environment);
    check.start(QStringLiteral("locale"), QStringList() << QStringLiteral("decimal_point"));
    // If the locale did not load, the programs would fall back to a full stop and the test would
    // pass without proving anything, so it is skipped instead.
    if (!check.waitForFinished(10000) || check.readAllStandardOutput().trimmed() != ",")
        QSKIP("no locale with a decimal comma could be made here");

    const Run run = runTool(QStringList() << QStringLiteral("--count") << QStringLiteral("2")
                                          << QStringLiteral("--interval-ms") << QStringLiteral("20"),
                            environment);
    QCOMPARE(run.nExitCode, 0);
    const QStringList lines = QString::fromLatin1(run.baOut).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    const QRegularExpression pattern = sampleLinePattern();
    for (const QString &line : lines)
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
}

void TestZuCpuLoad::countZeroRunsUntilStopped()
{
    QProcess process;
    process.start(ToolPath, QStringList() << QStringLiteral("--count") << QStringLiteral("0")
                                          << QStringLiteral("--interval-ms") << QStringLiteral("10"));
    QVERIFY(process.waitForStarted());
    // Each read empties the process's buffer, so the pieces are gathered here. The macro below
    // evaluates its expression repeatedly, and appending there is harmless because the number of
    // newlines can only grow.
    QByteArray baOut;
    // Well past any default count.
    QTRY_VERIFY_WITH_TIMEOUT((baOut += process.readAllStandardOutput()).count('\n') >= 15, 30000);
    QCOMPARE(process.state(), QProcess::Running);
    // With a count of 0 the tool does not end by itself, so it is killed; waitForFinished()
    // returns true for a killed process too.
    process.kill();
    QVERIFY(process.waitForFinished());
}

void TestZuCpuLoad::help()
{
    const Run run = runTool(QStringList() << QStringLiteral("--help"));
    QCOMPARE(run.nExitCode, 0);
    QVERIFY(run.baOut.contains("--count"));
    QVERIFY(run.baOut.contains("--interval-ms"));
    QVERIFY(run.baOut.contains("--topology"));
    const QRegularExpression pattern = sampleLinePattern();
    const QStringList lines = QString::fromLatin1(run.baOut).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        QVERIFY2(!pattern.match(line).hasMatch(), qPrintable(line));
}

// One line per processor, in order; on this machine's sysfs, a processor
// whose sibling list the kernel shows is named by its core, and by its
// thread exactly when it shares that core.
void TestZuCpuLoad::topologyNamesEachProcessorsPlace()
{
    const Run run = runTool(QStringList() << QStringLiteral("--topology"));
    QCOMPARE(run.nExitCode, 0);
    QCOMPARE(run.baErr, QByteArray());
    const QStringList lines = QString::fromLatin1(run.baOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Offline processors are counted here too, so each needs its line.
    QCOMPARE(lines.size(), int(sysconf(_SC_NPROCESSORS_CONF)));

    const QRegularExpression pattern(QStringLiteral("^CPU (\\d+): id (\\d+)(, .+)?$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = pattern.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(match.captured(1).toInt(), i);
        // The folder is looked up by the printed id, not by the position in the output.
        QFile siblings(QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/thread_siblings_list")
                           .arg(match.captured(2)));
        // Without a readable sibling list there is nothing to compare with, so for this processor
        // only the form and number of the line are checked.
        if (!siblings.open(QIODevice::ReadOnly))
            continue;
        const QByteArray baSiblings = siblings.readAll().trimmed();
        // The list includes the processor itself: "3" means it has the core alone, while "0,4" or
        // "0-1" means that the core is shared and a thread must be named.
        const bool bShared = baSiblings.contains(',') || baSiblings.contains('-');
        QVERIFY2(lines.at(i).contains(QLatin1String(", core ")), qPrintable(lines.at(i)));
        QCOMPARE(lines.at(i).contains(QLatin1String(", thread ")), bShared);
    }
}

void TestZuCpuLoad::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("count not a number") << (QStringList() << "--count" << "ten") << QByteArray("'ten'");
    QTest::newRow("count negative") << (QStringList() << "--count" << "-1") << QByteArray("'-1'");
    QTest::newRow("count too large") << (QStringList() << "--count" << "99999999999") << QByteArray("--count");
    QTest::newRow("count with a fraction") << (QStringList() << "--count" << "1.5") << QByteArray("--count");
    QTest::newRow("count without value") << (QStringList() << "--count") << QByteArray("count");
    QTest::newRow("interval zero") << (QStringList() << "--interval-ms" << "0") << QByteArray("--interval-ms");
    QTest::newRow("interval empty") << (QStringList() << "--interval-ms" << "") << QByteArray("--interval-ms");
    QTest::newRow("unknown option") << (QStringList() << "--bogus") << QByteArray("bogus");
    QTest::newRow("stray argument") << (QStringList() << "5") << QByteArray("'5'");
}

void TestZuCpuLoad::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const Run run = runTool(arguments);
    QCOMPARE(run.nExitCode, 2);
    QCOMPARE(run.baOut, QByteArray());
    QVERIFY2(run.baErr.startsWith("zucpuload: "), run.baErr.constData());
    QVERIFY2(run.baErr.contains(message), run.baErr.constData());
    QVERIFY2(run.baErr.contains("--help"), run.baErr.constData());
}

// Gives the tests a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestZuCpuLoad)

#include "tst_zucpuload.moc"
