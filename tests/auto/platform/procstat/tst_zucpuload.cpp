// The zucpuload tool, run as a user would run it.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

const QString ToolPath = QStringLiteral(ZUCPULOAD_PATH);

struct Run
{
    int nExitCode;
    QByteArray baOut;
    QByteArray baErr;
};

// Runs the tool to its end; strOutputFile, when given, takes its standard
// output instead of the test.
Run runTool(const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
            const QString &strOutputFile = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!strOutputFile.isEmpty())
        process.setStandardOutputFile(strOutputFile);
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
// each processor, marked "o" when the processor is offline and "x" when
// this process may not run on it.
QRegularExpression sampleLinePattern()
{
    const long nCpus = sysconf(_SC_NPROCESSORS_CONF);
    return QRegularExpression(QStringLiteral("^CPU:( [0-9]|[0-9]{2,3})\\.[0-9]{2}%( [0-9]\\.[0-9]{3}[ox]?){%1}$")
                                  .arg(nCpus));
}

// The processors the kernel runs, from its online list; empty when the
// list cannot be read.
QVector<bool> onlineProcessors(int nCount)
{
    QVector<bool> vecOnline(nCount, false);
    QFile file(QStringLiteral("/sys/devices/system/cpu/online"));
    if (!file.open(QIODevice::ReadOnly))
        return QVector<bool>();
    const QList<QByteArray> elements = file.readAll().trimmed().split(',');
    for (const QByteArray &element : elements) {
        const QList<QByteArray> ends = element.split('-');
        for (int i = ends.first().toInt(); i <= ends.last().toInt() && i < nCount; ++i)
            vecOnline[i] = true;
    }
    return vecOnline;
}

} // namespace

class TestZuCpuLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsTheGivenNumberOfSamples();
    void fullStopWhateverTheLocale();
    void countZeroRunsUntilStopped();
    void marksProcessorsOutsideTheAffinity();
    void help();
    void topologyNamesEachProcessorsPlace();
    void badArguments_data();
    void badArguments();
    void unwritableOutput_data();
    void unwritableOutput();
    void fewFileDescriptors_data();
    void fewFileDescriptors();
    void replacedProcStat_data();
    void replacedProcStat();
};

void TestZuCpuLoad::printsTheGivenNumberOfSamples()
{
    const Run run = runTool(QStringList() << QStringLiteral("--count") << QStringLiteral("3")
                                          << QStringLiteral("--interval-ms") << QStringLiteral("30"));
    QCOMPARE(run.nExitCode, 0);
    QCOMPARE(run.baErr, QByteArray());
    const QStringList lines = QString::fromLatin1(run.baOut).split(QLatin1Char('\n'));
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
    if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit)
        QSKIP("localedef is not available");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), strLocaleDir);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));

    QProcess check;
    check.setProcessEnvironment(environment);
    check.start(QStringLiteral("locale"), QStringList() << QStringLiteral("decimal_point"));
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
    QByteArray baOut;
    // Well past any default count.
    QTRY_VERIFY_WITH_TIMEOUT((baOut += process.readAllStandardOutput()).count('\n') >= 15, 30000);
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();
    QVERIFY(process.waitForFinished());
}

void TestZuCpuLoad::marksProcessorsOutsideTheAffinity()
{
    const int nCpus = int(sysconf(_SC_NPROCESSORS_CONF));
    const QVector<bool> vecOnline = onlineProcessors(nCpus);
    if (nCpus < 3 || vecOnline.size() < 3 || !vecOnline[0] || !vecOnline[2])
        QSKIP("needs at least 3 processors, 0 and 2 of them online");
    if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
        QSKIP("taskset is not installed");

    QProcess process;
    process.start(QStringLiteral("taskset"),
                  QStringList() << QStringLiteral("-c") << QStringLiteral("0,2") << ToolPath
                                << QStringLiteral("--count") << QStringLiteral("2")
                                << QStringLiteral("--interval-ms") << QStringLiteral("30"));
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines =
        QString::fromLatin1(process.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    const QRegularExpression pattern = sampleLinePattern();
    for (const QString &line : lines) {
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
        // The mean is printed with %5.2f, so below 10 % it has a space of its
        // own ("CPU: 4.20%"): the fractions are what follows its '%'.
        const QStringList fractions =
            line.mid(line.indexOf(QLatin1Char('%')) + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(fractions.size(), nCpus);
        for (int i = 0; i < nCpus; ++i) {
            const QString strMarker = fractions.at(i).mid(5);
            const QString strExpected = !vecOnline[i] ? QStringLiteral("o")
                                        : (i == 0 || i == 2) ? QString()
                                                             : QStringLiteral("x");
            QVERIFY2(strMarker == strExpected,
                     qPrintable(QStringLiteral("processor %1 in %2").arg(i).arg(line)));
        }
    }
}

void TestZuCpuLoad::help()
{
    const Run run = runTool(QStringList() << QStringLiteral("--help"));
    QCOMPARE(run.nExitCode, 0);
    QVERIFY(run.baOut.contains("--count"));
    QVERIFY(run.baOut.contains("--interval-ms"));
    QVERIFY(run.baOut.contains("\"o\" is that of a processor that is offline"));
    QVERIFY(run.baOut.contains("\"x\" that of a processor this process may not run on"));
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
    QCOMPARE(lines.size(), int(sysconf(_SC_NPROCESSORS_CONF)));

    const QRegularExpression pattern(QStringLiteral("^CPU (\\d+): id (\\d+)(, .+)?$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = pattern.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(match.captured(1).toInt(), i);
        QFile siblings(QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/thread_siblings_list")
                           .arg(match.captured(2)));
        if (!siblings.open(QIODevice::ReadOnly))
            continue;
        const QByteArray baSiblings = siblings.readAll().trimmed();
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
    QTest::newRow("unknown option") << (QStringList() << "--bogus") << QByteArray("unknown option 'bogus'");
    QTest::newRow("unknown short option") << (QStringList() << "-x") << QByteArray("unknown option 'x'");
    QTest::newRow("stray argument") << (QStringList() << "5") << QByteArray("unexpected argument '5'");
    // Outside input is quoted with its control bytes escaped.
    QTest::newRow("unknown option with control bytes")
        << (QStringList() << QStringLiteral("--\x1b]0;x\x07")) << QByteArray("unknown option '\\x1b]0;x\\x07'");
    QTest::newRow("stray argument with control bytes")
        << (QStringList() << QStringLiteral("\x1b[2J")) << QByteArray("unexpected argument '\\x1b[2J'");
    QTest::newRow("unknown short options with control bytes")
        << (QStringList() << QStringLiteral("-a\x1b")) << QByteArray("unknown option '-a\\x1b'");
}

void TestZuCpuLoad::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const Run run = runTool(arguments);
    QCOMPARE(run.nExitCode, 2);
    QCOMPARE(run.baOut, QByteArray());
    // The form that the project's programs share: what is wrong, in lower
    // case and without a full stop, then where to look.
    const QList<QByteArray> lines = run.baErr.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith("zucpuload: "), run.baErr.constData());
    QVERIFY2(lines.at(0).contains(message), run.baErr.constData());
    QVERIFY2(!lines.at(0).endsWith('.'), run.baErr.constData());
    const char chFirst = lines.at(0).at(int(qstrlen("zucpuload: ")));
    QVERIFY2(!(chFirst >= 'A' && chFirst <= 'Z'), run.baErr.constData());
    QCOMPARE(lines.at(1), QByteArray("Try 'zucpuload --help' for more information."));
    QCOMPARE(lines.at(2), QByteArray());
    // Nothing that a terminal acts on.
    for (const char c : run.baErr)
        QVERIFY2(c == '\n' || (uchar(c) >= 0x20 && uchar(c) != 0x7f), run.baErr.toHex().constData());
}

// Output that cannot be written is an error, at once: with --count 0 the
// tool must not go on sampling into a full disk.
void TestZuCpuLoad::unwritableOutput_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("one sample") << (QStringList() << "--count" << "1" << "--interval-ms" << "10");
    QTest::newRow("until stopped") << (QStringList() << "--count" << "0" << "--interval-ms" << "10");
    QTest::newRow("help") << (QStringList() << "--help");
}

void TestZuCpuLoad::unwritableOutput()
{
    QFETCH(QStringList, arguments);

    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        QSKIP("no writable /dev/full here");
    const Run run = runTool(arguments, QProcessEnvironment::systemEnvironment(), QStringLiteral("/dev/full"));
    QCOMPARE(run.nExitCode, 1);
    QCOMPARE(run.baErr, QByteArray("zucpuload: cannot write to standard output: ")
                            + QByteArray(std::strerror(ENOSPC)) + '\n');
}

void TestZuCpuLoad::fewFileDescriptors_data()
{
    QTest::addColumn<int>("nLimit");
    for (int nLimit : { 4, 5, 6, 8 })
        QTest::newRow(qPrintable(QStringLiteral("ulimit -n %1").arg(nLimit))) << nLimit;
}

// Near the descriptor limit the tool either measures every processor or
// says what failed and exits 1: it never prints the sampler's neutral
// answer (one idle processor) as a measurement.
void TestZuCpuLoad::fewFileDescriptors()
{
    QFETCH(int, nLimit);
    QProcess process;
    process.start(QStringLiteral("/bin/sh"),
                  QStringList() << QStringLiteral("-c")
                                << // Descriptors the test's runner left open would
                                   // take the few places below the limit.
                                   QStringLiteral("exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-; ulimit -n %1 && "
                                                  "exec \"$0\" --count 1 --interval-ms 10").arg(nLimit)
                                << ToolPath);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray baOut = process.readAllStandardOutput();
    const QByteArray baErr = process.readAllStandardError();
    // A sanitizer's runtime reads /proc/self/maps and more for its checks:
    // without descriptors it reports an error of its own.
    if (baErr.contains("Sanitizer") || baErr.contains("runtime error:"))
        QSKIP("the sanitizer runtime needs file descriptors of its own");
    if (process.exitCode() == 0) {
        QVERIFY2(sampleLinePattern().match(QString::fromLatin1(baOut.trimmed())).hasMatch(), baOut.constData());
    } else {
        QVERIFY2(process.exitCode() == 1, baErr.constData());
        QVERIFY(baOut.isEmpty());
        QVERIFY2(baErr.startsWith("zucpuload: cannot measure the processor loads: "), baErr.constData());
    }
}

void TestZuCpuLoad::replacedProcStat_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("reason");

    const QByteArray baTotal("cpu  57368 0 15987 1747503 1055 0 1608 36 0 0\n");
    QByteArray baRandom(4096, 0);
    quint32 nState = 0x2545f491u;
    for (char &c : baRandom) {
        nState = nState * 1664525u + 1013904223u;
        c = char(nState >> 24);
    }
    const QByteArray baNoTimes("/proc/stat lists no times");
    QTest::newRow("empty") << QByteArray() << baNoTimes;
    QTest::newRow("only the total line") << baTotal << baNoTimes;
    QTest::newRow("random bytes") << baRandom << baNoTimes;
    QTest::newRow("truncated mid-line") << QByteArray(baTotal + "cpu0 2041 0 1067 118153 26 0 848 3 0 0\ncpu1 66")
                                        << QByteArray("/proc/stat holds a malformed or cut line");
    // One line fewer than this machine has processors online; needs two.
    QTest::newRow("fewer cpuN lines than processors") << QByteArray("fewer") << QByteArray("fewer than are online");
}

// A /proc/stat that is not the kernel's (here a file bind-mounted over it
// in a mount namespace of the tool's own) is no measurement: the tool
// says so and exits 1, and prints no sample of idle processors.
void TestZuCpuLoad::replacedProcStat()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, reason);

    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("unshare is not installed");
    if (QProcess::execute(QStringLiteral("unshare"), QStringList() << QStringLiteral("-m") << QStringLiteral("true")) != 0)
        QSKIP("no mount namespace can be made here (needs root, or unshare is not allowed)");
    if (content == "fewer") {
        const QVector<bool> vecOnline = onlineProcessors(int(sysconf(_SC_NPROCESSORS_CONF)));
        QByteArray baLines("cpu  1 2 3 4 5 6 7 8 0 0\n");
        int nListed = 0;
        for (int i = 0; i < vecOnline.size(); ++i) {
            if (!vecOnline.at(i))
                continue;
            if (nListed++ > 0)
                baLines += "cpu" + QByteArray::number(i) + " 1 2 3 4 5 6 7 8 0 0\n";
        }
        if (nListed < 2)
            QSKIP("needs at least 2 processors online");
        content = baLines;
    }

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString strFile = folder.filePath(QStringLiteral("stat"));
    QFile file(strFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();

    QProcess process;
    process.start(QStringLiteral("unshare"),
                  QStringList() << QStringLiteral("-m") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                                << QStringLiteral("mount --bind \"$1\" /proc/stat || exit 77; "
                                                  "exec \"$0\" --count 2 --interval-ms 10")
                                << ToolPath << strFile);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray baOut = process.readAllStandardOutput();
    const QByteArray baErr = process.readAllStandardError();
    if (process.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("no file can be mounted over /proc/stat here: %1")
                             .arg(QString::fromLocal8Bit(baErr))));
    QVERIFY2(process.exitCode() == 1, baOut.constData());
    QCOMPARE(baOut, QByteArray());
    QVERIFY2(baErr.startsWith("zucpuload: cannot measure the processor loads: "), baErr.constData());
    QVERIFY2(baErr.contains(reason), baErr.constData());
    QCOMPARE(baErr.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestZuCpuLoad)

#include "tst_zucpuload.moc"
