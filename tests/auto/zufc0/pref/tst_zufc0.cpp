#include "zuapplication.h"
#include "zupref.h"

#include "messagequote.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const char s_szKey[] = "SettingCpuCoreCount";

QByteArray fileText(const QString &strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool fileHasLine(const QString &strPath, const QByteArray &line)
{
    const QList<QByteArray> lines = fileText(strPath).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == line)
            return true;
    }
    return false;
}

// A line of an INI file as its meaning stands: blanks around the first
// "=" and at the ends do not count (a rewrite may drop them).
QByteArray normalizedLine(const QByteArray &baLine)
{
    const QByteArray baTrimmed = baLine.trimmed();
    const int nEquals = baTrimmed.indexOf('=');
    if (nEquals <= 0 || baTrimmed.startsWith('['))
        return baTrimmed;
    return baTrimmed.left(nEquals).trimmed() + '=' + baTrimmed.mid(nEquals + 1).trimmed();
}

// The first line of baBefore that baAfter does not have (blank lines, and
// the value of the key that was written, aside), empty when every one is
// there.
QByteArray firstMissingLine(const QByteArray &baBefore, const QByteArray &baAfter)
{
    const QByteArray baWrittenKey = QByteArray(s_szKey) + '=';
    QList<QByteArray> after = baAfter.split('\n');
    for (QByteArray &baLine : after)
        baLine = normalizedLine(baLine);
    const QList<QByteArray> before = baBefore.split('\n');
    for (const QByteArray &baLine : before) {
        const QByteArray baNormal = normalizedLine(baLine);
        if (!baNormal.isEmpty() && !baNormal.startsWith(baWrittenKey) && !after.contains(baNormal))
            return baLine.isEmpty() ? QByteArray("(empty)") : baLine;
    }
    return QByteArray();
}

#ifdef Q_OS_UNIX
const uid_t NobodyId = 65534;

struct FileMode
{
    unsigned nMode;
    uid_t nOwner;
    gid_t nGroup;
};

FileMode fileMode(const QString &strPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0)
        return FileMode{ 0, uid_t(-1), gid_t(-1) };
    return FileMode{ unsigned(st.st_mode & 07777), st.st_uid, st.st_gid };
}
#endif

// What one store did with one setValue(): whether it wrote, the status
// and reason it gave, how often it signalled, and whether the value
// holds for the session.
struct WriteOutcome
{
    bool bWritten = false;
    int nStatus = -1;
    QString strReason;
    int nSignals = 0;
    QString strSignalReason;
    bool bValueHolds = false;

    static WriteOutcome of(const QString &strPath, int nValue)
    {
        WriteOutcome outcome;
        ZuPref pref(strPath);
        QObject::connect(&pref, &ZuPref::writeFailed, [&](const QString &strKey, const QString &strReason) {
            if (strKey == QLatin1String(s_szKey))
                ++outcome.nSignals;
            outcome.strSignalReason = strReason;
        });
        outcome.bWritten = pref.setValue(QLatin1String(s_szKey), nValue, false);
        outcome.nStatus = int(pref.status());
        outcome.strReason = pref.errorString();
        outcome.bValueHolds = pref.value(QLatin1String(s_szKey)).toInt() == nValue;
        return outcome;
    }

    QByteArray encoded() const
    {
        return QByteArray::number(int(bWritten)) + '\n' + QByteArray::number(nStatus) + '\n'
             + QByteArray::number(nSignals) + '\n' + QByteArray::number(int(bValueHolds)) + '\n'
             + strReason.toUtf8() + '\n' + strSignalReason.toUtf8();
    }

    static WriteOutcome decoded(const QByteArray &baText)
    {
        WriteOutcome outcome;
        const QList<QByteArray> fields = baText.split('\n');
        if (fields.size() != 6)
            return outcome;
        outcome.bWritten = fields.at(0).toInt() != 0;
        outcome.nStatus = fields.at(1).toInt();
        outcome.nSignals = fields.at(2).toInt();
        outcome.bValueHolds = fields.at(3).toInt() != 0;
        outcome.strReason = QString::fromUtf8(fields.at(4));
        outcome.strSignalReason = QString::fromUtf8(fields.at(5));
        return outcome;
    }
};

#ifdef Q_OS_UNIX
// What work() returns, run in a child process that, run as root, first
// becomes the user nobody; false (with a reason) when it could not.
bool resultAsNobody(const std::function<QByteArray()> &work, QByteArray &baResult, QString &strWhyNot)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        strWhyNot = QStringLiteral("no pipe");
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0
            && (::setgroups(0, 0) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0))
            ::_exit(3);
        const QByteArray baText = work();
        const bool bOk = ::write(fds[1], baText.constData(), size_t(baText.size())) == baText.size();
        ::_exit(bOk ? 0 : 4);
    }
    ::close(fds[1]);
    QByteArray baText;
    char buffer[512];
    ssize_t nRead;
    while ((nRead = ::read(fds[0], buffer, sizeof buffer)) > 0)
        baText.append(buffer, int(nRead));
    ::close(fds[0]);
    int nWaitStatus = 0;
    ::waitpid(pid, &nWaitStatus, 0);
    if (!WIFEXITED(nWaitStatus) || WEXITSTATUS(nWaitStatus) != 0) {
        strWhyNot = QStringLiteral("the child could not become nobody or report (status %1)").arg(nWaitStatus);
        return false;
    }
    baResult = baText;
    return true;
}

// Whether the user nobody can reach the folder: every folder above it
// lets others through. A checkout in a private folder (0700) does not,
// and a write as nobody there fails for that reason alone.
bool nobodyReaches(const QString &strFolder)
{
    QString strPath = QDir(strFolder).absolutePath();
    for (;;) {
        const QString strParent = QFileInfo(strPath).path();
        if (strParent == strPath)
            return true;
        struct stat info;
        if (::stat(QFile::encodeName(strParent).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        strPath = strParent;
    }
}

// WriteOutcome::of() as the user nobody (see resultAsNobody()).
bool outcomeAsNobody(const QString &strPath, int nValue, WriteOutcome &outcome, QString &strWhyNot)
{
    QByteArray baText;
    if (!resultAsNobody([&]() { return WriteOutcome::of(strPath, nValue).encoded(); }, baText, strWhyNot))
        return false;
    outcome = WriteOutcome::decoded(baText);
    return true;
}
#endif

} // namespace

class tst_ZuFc0 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void valueRoundTrip_data();
    void valueRoundTrip();
    void valueDefault();
    void immediateWrite();
    void writeThrough_data();
    void writeThrough();
    void unwritablePath_data();
    void unwritablePath();
    void refusedFile_data();
    void refusedFile();
    void failedWriteOfAFile_data();
    void failedWriteOfAFile();
    void writeToAFullFileSystem();
    void rewriteKeepsModeAndOwner_data();
    void rewriteKeepsModeAndOwner();
    void writeOfFileContents_data();
    void writeOfFileContents();
    void ownFileRewrittenWhole();
    void failedWriteLeavesFileAsItWas();

    void quotedOutsideInput_data();
    void quotedOutsideInput();

    void applicationDefaultStore();
    void applicationDefaultStoreFlushedAtExit_data();
    void applicationDefaultStoreFlushedAtExit();
    void applicationHandedInStore();

private:
    QString storePath(const QString &strName) const { return m_dir.filePath(strName); }
    ZuApplication *createApplication();

    QDir m_dir;
    int m_argc;
    char m_szArg0[16];
    char *m_argv[2];
};

void tst_ZuFc0::init()
{
    m_dir = QDir(QDir::tempPath() + QLatin1String("/") + QLatin1String(QTest::currentTestFunction()));
    m_dir.removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

ZuApplication *tst_ZuFc0::createApplication()
{
    m_argc = 1;
    qstrcpy(m_szArg0, "tst_zufc0");
    m_argv[0] = m_szArg0;
    m_argv[1] = 0;
    return new ZuApplication(m_argc, m_argv);
}

void tst_ZuFc0::valueRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");

    QTest::newRow("int") << QVariant(3);
    QTest::newRow("negative int") << QVariant(-1);
    QTest::newRow("zero") << QVariant(0);
    QTest::newRow("text with blanks") << QVariant(QString::fromLatin1("two words"));
    QTest::newRow("text with INI syntax") << QVariant(QString::fromLatin1("a=b;c [d] \"e\""));
    QTest::newRow("non-ASCII text") << QVariant(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"));
}

void tst_ZuFc0::valueRoundTrip()
{
    QFETCH(QVariant, value);
    const QString strPath = storePath(QLatin1String("prefs.ini"));
    {
        ZuPref pref(strPath);
        QVERIFY(pref.setValue(QLatin1String(s_szKey), value, true));
        QCOMPARE(pref.value(QLatin1String(s_szKey)), value);
    }
    // A new store on the same file reads what the first one wrote.
    ZuPref pref(strPath);
    QCOMPARE(pref.value(QLatin1String(s_szKey)).toString(), value.toString());
}

void tst_ZuFc0::valueDefault()
{
    ZuPref pref(storePath(QLatin1String("prefs.ini")));
    QVERIFY(!pref.value(QLatin1String(s_szKey)).isValid());
    QCOMPARE(pref.value(QLatin1String(s_szKey), 42).toInt(), 42);
    QVERIFY(pref.setValue(QLatin1String(s_szKey), 7, false));
    QCOMPARE(pref.value(QLatin1String(s_szKey), 42).toInt(), 7);
}

void tst_ZuFc0::immediateWrite()
{
    const QString strPath = storePath(QLatin1String("prefs.ini"));
    ZuPref pref(strPath);
    QVERIFY(pref.setValue(QLatin1String(s_szKey), 3, true));
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=3"));
    QVERIFY(pref.setValue(QLatin1String(s_szKey), 2, true));
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=2"));
    QVERIFY(!fileHasLine(strPath, "SettingCpuCoreCount=3"));
}

void tst_ZuFc0::writeThrough_data()
{
    QTest::addColumn<bool>("bSync");
    QTest::newRow("without flush") << false;
    QTest::newRow("with flush") << true;
}

// Every value reaches the file at once, so that a process that ends
// without destroying its store (killed, crashed) loses nothing.
void tst_ZuFc0::writeThrough()
{
    QFETCH(bool, bSync);
    const QString strPath = storePath(QLatin1String("prefs.ini"));
    QScopedPointer<ZuPref> pPref(new ZuPref(strPath));
    QVERIFY(pPref->setValue(QLatin1String(s_szKey), 4, bSync));
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=4"));
    QVERIFY(pPref->setValue(QLatin1String("Other"), 5, bSync));
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=4"));
    QVERIFY(fileHasLine(strPath, "Other=5"));
    QCOMPARE(pPref->status(), ZuPref::NoError);
    QVERIFY(pPref->errorString().isEmpty());
    pPref.reset();
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=4"));
}

void tst_ZuFc0::unwritablePath_data()
{
    QTest::addColumn<QString>("strKind");
    QTest::addColumn<bool>("bSync");
    QTest::addColumn<int>("nStatus");

    const char *const apszKinds[] = { "parent is a file", "path is a folder", "read-only folder" };
    for (const char *pszKind : apszKinds) {
        const int nStatus = qstrcmp(pszKind, "path is a folder") == 0 ? ZuPref::NotRegularFile : ZuPref::WriteError;
        QTest::newRow(QByteArray(pszKind).append(", immediate").constData())
            << QString::fromLatin1(pszKind) << true << nStatus;
        QTest::newRow(QByteArray(pszKind).append(", deferred").constData())
            << QString::fromLatin1(pszKind) << false << nStatus;
    }
}

void tst_ZuFc0::unwritablePath()
{
    QFETCH(QString, strKind);
    QFETCH(bool, bSync);
    QFETCH(int, nStatus);

    QString strPath;
    if (strKind == QLatin1String("parent is a file")) {
        QFile file(storePath(QLatin1String("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        strPath = file.fileName() + QLatin1String("/prefs.ini");
    } else if (strKind == QLatin1String("path is a folder")) {
        strPath = storePath(QLatin1String("folder.ini"));
        QVERIFY(QDir().mkpath(strPath));
    } else {
        const QString strFolder = storePath(QLatin1String("readonly"));
        QVERIFY(QDir().mkpath(strFolder));
        QVERIFY(QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::ExeOwner));
        if (QFileInfo(strFolder).isWritable() || QFile(strFolder + QLatin1String("/probe")).open(QIODevice::WriteOnly)) {
            QFile::remove(strFolder + QLatin1String("/probe"));
            QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user may write into a read-only folder (root)");
        }
        strPath = strFolder + QLatin1String("/prefs.ini");
    }

    {
        ZuPref pref(strPath);
        QSignalSpy spy(&pref, &ZuPref::writeFailed);
        QVERIFY(!pref.setValue(QLatin1String(s_szKey), 3, bSync));
        // The choice holds for the session, and the failure is told.
        QCOMPARE(pref.value(QLatin1String(s_szKey)).toInt(), 3);
        QCOMPARE(int(pref.status()), nStatus);
        QVERIFY2(pref.errorString().contains(QDir::toNativeSeparators(strPath)), qPrintable(pref.errorString()));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString::fromLatin1(s_szKey));
        QCOMPARE(spy.at(0).at(1).toString(), pref.errorString());
        pref.sync();
    }
    QVERIFY(!QFileInfo(strPath).isFile());
    QFile::setPermissions(storePath(QLatin1String("readonly")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_ZuFc0::refusedFile_data()
{
    // What the path holds when the store opens it (or, with
    // bAfterStart, what replaces a good file while the store is open).
    QTest::addColumn<QString>("strKind");
    QTest::addColumn<bool>("bAfterStart");
    QTest::addColumn<int>("nStatus");

    const QString strScript = QStringLiteral("shell script");
    QTest::newRow("shell script") << strScript << false << int(ZuPref::FormatError);
    QTest::newRow("shell script after the start") << strScript << true << int(ZuPref::FormatError);
    QTest::newRow("binary bytes") << QStringLiteral("binary") << false << int(ZuPref::FormatError);
    QTest::newRow("larger than the limit (sparse)") << QStringLiteral("huge") << false << int(ZuPref::FileTooLarge);
#ifdef Q_OS_UNIX
    QTest::newRow("FIFO") << QStringLiteral("fifo") << false << int(ZuPref::NotRegularFile);
    QTest::newRow("FIFO after the start") << QStringLiteral("fifo") << true << int(ZuPref::NotRegularFile);
#endif
}

// A path that does not hold a preference file is refused with a message
// that names it, and nothing is written there; a FIFO does not hang the
// store and a huge file is not read. The values hold for the session.
void tst_ZuFc0::refusedFile()
{
    QFETCH(QString, strKind);
    QFETCH(bool, bAfterStart);
    QFETCH(int, nStatus);

    // Windows allows no control character in a file name.
#ifdef Q_OS_WIN
    const QString strPath = storePath(QStringLiteral("odd[2J.ini"));
    const QString strQuotedName = QStringLiteral("odd[2J.ini'");
#else
    const QString strPath = storePath(QStringLiteral("odd\x1b[2J.ini"));
    const QString strQuotedName = QStringLiteral("odd\\x1b[2J.ini'");
#endif
    const QByteArray baScript("#!/bin/sh\nexport A=1\nif [ -n \"$A\" ]; then\n    echo \"A is $A\"\nfi\n");
    QByteArray baContent;
    const auto makeKind = [&]() {
        QFile::remove(strPath);
        if (strKind == QLatin1String("fifo")) {
#ifdef Q_OS_UNIX
            return ::mkfifo(QFile::encodeName(strPath).constData(), 0600) == 0;
#endif
        }
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (strKind == QLatin1String("huge"))
            return file.resize(ZuPref::MaxFileSize + 1);
        baContent = strKind == QLatin1String("binary") ? QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\n\x03\0>\0", 16)
                                                        : baScript;
        return file.write(baContent) == baContent.size();
    };

    if (bAfterStart) {
        QFile good(strPath);
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("[General]\nSettingCpuCoreCount=2\n");
        good.close();
    } else {
        QVERIFY(makeKind());
    }
    ZuPref pref(strPath);
    QSignalSpy spy(&pref, &ZuPref::writeFailed);
    if (bAfterStart) {
        QCOMPARE(pref.value(QLatin1String(s_szKey)).toInt(), 2);
        QVERIFY(makeKind());
    } else {
        QCOMPARE(int(pref.status()), nStatus);
        // Nothing is read from it.
        QVERIFY(!pref.value(QStringLiteral("export A")).isValid());
    }
    QVERIFY(!pref.setValue(QLatin1String(s_szKey), 3, false));
    QCOMPARE(int(pref.status()), nStatus);
    QCOMPARE(pref.value(QLatin1String(s_szKey)).toInt(), 3);
    QCOMPARE(spy.count(), 1);
    // The message names the file, escaped: no control byte reaches a
    // terminal.
    const QString strReason = pref.errorString();
    QVERIFY2(strReason.contains(strQuotedName), qPrintable(strReason));
    for (const QChar c : strReason)
        QVERIFY2(c.unicode() >= 0x20, qPrintable(strReason));
    pref.sync();

    const QFileInfo info(strPath);
    if (strKind == QLatin1String("fifo")) {
        QVERIFY(!info.isFile());
    } else if (strKind == QLatin1String("huge")) {
        QCOMPARE(info.size(), ZuPref::MaxFileSize + 1);
    } else {
        QCOMPARE(fileText(strPath), baContent);
    }
}

void tst_ZuFc0::failedWriteOfAFile_data()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes and users are those of POSIX systems");
#else
    // The file's mode and owner ("nobody", else the one who runs the
    // test), who writes it, and whether the write succeeds.
    QTest::addColumn<unsigned>("nMode");
    QTest::addColumn<bool>("bOwnedByNobody");
    QTest::addColumn<bool>("bWriterNobody");
    QTest::addColumn<bool>("bImmutable");
    QTest::addColumn<bool>("bWritten");

    QTest::newRow("read-only file, its owner writes") << 0444u << true << true << false << false;
    QTest::newRow("read-only file, root writes") << 0444u << true << false << false << true;
    QTest::newRow("another user's file") << 0644u << false << true << false << false;
    QTest::newRow("immutable file, root writes") << 0644u << false << false << true << false;
#endif
}

// A write the system refuses is reported (result, status, reason and
// signal), leaves the file as it was, and the value still holds. As root
// the cases of an ordinary user run in a child that becomes nobody.
void tst_ZuFc0::failedWriteOfAFile()
{
#ifdef Q_OS_UNIX
    QFETCH(unsigned, nMode);
    QFETCH(bool, bOwnedByNobody);
    QFETCH(bool, bWriterNobody);
    QFETCH(bool, bImmutable);
    QFETCH(bool, bWritten);
    const bool bRoot = ::geteuid() == 0;
    if (!bRoot && (!bWriterNobody || !bOwnedByNobody))
        QSKIP("needs root: another user's file, or a write by root");

    const QString strPath = storePath(QLatin1String("prefs.ini"));
    const QByteArray baPath = QFile::encodeName(strPath);
    const QByteArray baContent("[General]\nSettingCpuCoreCount=2\n");
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(baContent), qint64(baContent.size()));
    }
    if (bRoot) {
        // nobody must reach the file; the folder stays root's.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        if (bOwnedByNobody)
            QCOMPARE(::chown(baPath.constData(), NobodyId, NobodyId), 0);
    }
    QCOMPARE(::chmod(baPath.constData(), nMode), 0);
    if (bImmutable) {
        if (QProcess::execute(QStringLiteral("chattr"), QStringList() << QStringLiteral("+i") << strPath) != 0)
            QSKIP("chattr +i is not available here (no chattr, no capability, or a file system without it)");
    }
    const FileMode before = fileMode(strPath);

    WriteOutcome outcome;
    if (bWriterNobody && bRoot) {
        QString strWhyNot;
        if (!outcomeAsNobody(strPath, 5, outcome, strWhyNot))
            QSKIP(qPrintable(strWhyNot));
    } else {
        outcome = WriteOutcome::of(strPath, 5);
    }
    if (bImmutable)
        QProcess::execute(QStringLiteral("chattr"), QStringList() << QStringLiteral("-i") << strPath);

    QCOMPARE(outcome.bWritten, bWritten);
    QVERIFY(outcome.bValueHolds);
    const FileMode after = fileMode(strPath);
    QCOMPARE(after.nMode, before.nMode);
    QCOMPARE(after.nOwner, before.nOwner);
    QCOMPARE(after.nGroup, before.nGroup);
    if (bWritten) {
        QCOMPARE(outcome.nStatus, int(ZuPref::NoError));
        QCOMPARE(outcome.nSignals, 0);
        QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=5"));
    } else {
        QCOMPARE(outcome.nStatus, int(ZuPref::WriteError));
        QCOMPARE(outcome.nSignals, 1);
        QCOMPARE(outcome.strSignalReason, outcome.strReason);
        QVERIFY2(outcome.strReason.contains(strPath), qPrintable(outcome.strReason));
        QCOMPARE(fileText(strPath), baContent);
    }
#endif
}

// A file system with no room left: the write is reported as such, and the
// file keeps what it held. Needs a small file system of its own (a tmpfs,
// which root may mount).
void tst_ZuFc0::writeToAFullFileSystem()
{
#ifndef Q_OS_LINUX
    QSKIP("mounts a tmpfs");
#else
    const QString strMount = storePath(QLatin1String("full"));
    QVERIFY(QDir().mkpath(strMount));
    if (::geteuid() != 0
        || QProcess::execute(QStringLiteral("mount"), QStringList() << QStringLiteral("-t") << QStringLiteral("tmpfs")
                                                                  << QStringLiteral("-o") << QStringLiteral("size=64k")
                                                                  << QStringLiteral("tmpfs") << strMount) != 0)
        QSKIP("cannot mount a tmpfs here (needs root and the right to mount)");
    const QString strPath = strMount + QLatin1String("/prefs.ini");
    const QByteArray baContent("[General]\nSettingCpuCoreCount=2\n");
    bool bFilled = false;
    {
        QFile file(strPath);
        bFilled = file.open(QIODevice::WriteOnly) && file.write(baContent) == baContent.size();
        file.close();
        QFile filler(strMount + QLatin1String("/filler"));
        bFilled = bFilled && filler.open(QIODevice::WriteOnly);
        const QByteArray baBlock(4096, 'f');
        while (bFilled && filler.write(baBlock) == baBlock.size() && filler.flush()) {
        }
    }
    WriteOutcome outcome;
    if (bFilled)
        outcome = WriteOutcome::of(strPath, 5);
    const QByteArray baAfter = fileText(strPath);
    QProcess::execute(QStringLiteral("umount"), QStringList() << strMount);
    QVERIFY(bFilled);
    QVERIFY(!outcome.bWritten);
    QCOMPARE(outcome.nStatus, int(ZuPref::WriteError));
    QCOMPARE(outcome.nSignals, 1);
    QVERIFY(outcome.bValueHolds);
    QVERIFY2(outcome.strReason.contains(QLatin1String("the file system is full")), qPrintable(outcome.strReason));
    QCOMPARE(baAfter, baContent);
#endif
}

void tst_ZuFc0::rewriteKeepsModeAndOwner_data()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes and users are those of POSIX systems");
#else
    QTest::addColumn<unsigned>("nMode");
    QTest::addColumn<bool>("bOwnedByNobody");
    QTest::newRow("0600") << 0600u << false;
    QTest::newRow("0640") << 0640u << false;
    QTest::newRow("0666") << 0666u << false;
    QTest::newRow("0644, nobody's, root writes") << 0644u << true;
    QTest::newRow("0400, nobody's, root writes") << 0400u << true;
#endif
}

// A file that is rewritten keeps its permissions, owner and group.
void tst_ZuFc0::rewriteKeepsModeAndOwner()
{
#ifdef Q_OS_UNIX
    QFETCH(unsigned, nMode);
    QFETCH(bool, bOwnedByNobody);
    if (bOwnedByNobody && ::geteuid() != 0)
        QSKIP("only root writes another user's file");
    const QString strPath = storePath(QLatin1String("prefs.ini"));
    const QByteArray baPath = QFile::encodeName(strPath);
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nOther=1\n");
    }
    if (bOwnedByNobody)
        QCOMPARE(::chown(baPath.constData(), NobodyId, NobodyId), 0);
    QCOMPARE(::chmod(baPath.constData(), nMode), 0);
    const FileMode before = fileMode(strPath);

    ZuPref pref(strPath);
    QVERIFY(pref.setValue(QLatin1String(s_szKey), 7, false));
    QVERIFY(pref.setValue(QLatin1String(s_szKey), 8, true));
    const FileMode after = fileMode(strPath);
    QCOMPARE(QString::number(after.nMode, 8), QString::number(before.nMode, 8));
    QCOMPARE(after.nOwner, before.nOwner);
    QCOMPARE(after.nGroup, before.nGroup);
    ::chmod(baPath.constData(), 0600);
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=8"));
    QVERIFY(fileHasLine(strPath, "Other=1"));
#endif
}

void tst_ZuFc0::writeOfFileContents_data()
{
    // What the path holds ("file" with baContent, "respelled": a file
    // whose values keep their meaning but not their spelling, "missing",
    // "folder", "unreadable" or "read-only" with baContent), what one write of
    // SettingCpuCoreCount=5 reports, and which line of the file a refusal
    // names (0: none).
    QTest::addColumn<QString>("strKind");
    QTest::addColumn<QByteArray>("baContent");
    QTest::addColumn<bool>("bWritten");
    QTest::addColumn<int>("nStatus");
    QTest::addColumn<int>("nLine");

    const QString strFile = QStringLiteral("file");
    const int nNoError = int(ZuPref::NoError);
    const int nFormat = int(ZuPref::FormatError);

    QTest::newRow("missing file") << QStringLiteral("missing") << QByteArray() << true << nNoError << 0;
    QTest::newRow("empty file") << strFile << QByteArray() << true << nNoError << 0;
    QTest::newRow("plain INI") << strFile << QByteArray("[General]\nA=1\nB=two words\n\n[Net]\nProxy=none\n")
                               << true << nNoError << 0;
    QTest::newRow("no section, CRLF, blanks around =")
        << strFile << QByteArray("  A = 1\r\nB=2\r\n\r\n") << true << nNoError << 0;
    // Written back escaped.
    QTest::newRow("control characters in a value")
        << QStringLiteral("respelled") << QByteArray("A=\"\x1b[2J\a9\"\nB=x\x7f\n") << true << nNoError << 0;
    QTest::newRow("values quoted and escaped as the store writes them")
        << strFile
        << QByteArray("[General]\nv1=\"a;b\"\nv2=q\\\"x\nv3=back\\\\slash\nv4=nl\\nx\\ttab\\r\nv5=Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac\n"
                      "v6=a, b c\nv7=@ByteArray(\\x1\\xff)\nv8=@Point(1 2)\nv9=\n%5Bs%5D=1\na%20b=2\n\n[%General]\nx=1\n\n"
                      "[S]\nt\\u=1\n")
        << true << nNoError << 0;

    // Rewritten as UTF-8 text, as Qt 6 writes it: the line keeps its
    // value, not its spelling.
    QTest::newRow("value escaped past ASCII, as Qt 5 wrote it")
        << QStringLiteral("respelled") << QByteArray("[General]\nA=Gr\\xfc\\xdf\\x65 \\x20ac\n") << true << nNoError << 0;

    QTest::newRow("# comment") << strFile << QByteArray("# note\nA=1\n") << false << nFormat << 1;
    QTest::newRow("; comment") << strFile << QByteArray("[General]\nA=1\n; note\n") << false << nFormat << 3;
    QTest::newRow("; comment after a value") << strFile << QByteArray("A=1 ; one\n") << false << nFormat << 1;
    QTest::newRow("shell script of assignments")
        << strFile << QByteArray("#!/bin/sh\nA=1\nB=\"two words\"\n") << false << nFormat << 1;
    QTest::newRow("line neither key=value nor section")
        << strFile << QByteArray("[General]\nA=1\nplain words\n") << false << nFormat << 3;
    QTest::newRow("no key before =") << strFile << QByteArray("A=1\n=2\n") << false << nFormat << 2;
    QTest::newRow("blank in a key") << strFile << QByteArray("a b=1\n") << false << nFormat << 1;
    QTest::newRow("section without its ]") << strFile << QByteArray("A=1\n[General\nB=1\n") << false << nFormat << 2;
    QTest::newRow("section with no key") << strFile << QByteArray("[Empty]\n\n[S]\nA=1\n") << false << nFormat << 1;
    QTest::newRow("section given twice")
        << strFile << QByteArray("[S]\nA=1\n[T]\nB=1\n[S]\nC=1\n") << false << nFormat << 5;
    QTest::newRow("key given twice") << strFile << QByteArray("A=1\nB=1\nA=2\n") << false << nFormat << 3;
    QTest::newRow("key given twice, through a subsection")
        << strFile << QByteArray("[S]\na/b=1\n\n[S/a]\nb=2\n") << false << nFormat << 5;
    QTest::newRow("key given twice, once with an empty group")
        << strFile << QByteArray("[S]\nx/y=1\n\n[S/]\nx//y=2\n") << false << nFormat << 5;
    QTest::newRow("key given twice, once escaped") << strFile << QByteArray("AB=1\n%41%U0042=2\n") << false << nFormat << 2;
    QTest::newRow("value continued on the next line") << strFile << QByteArray("A=1\\\nB=2\n") << false << nFormat << 1;
    QTest::newRow("unknown escape in a value") << strFile << QByteArray("A=1\nB=x\\y\n") << false << nFormat << 2;
    QTest::newRow("quote left open") << strFile << QByteArray("A=\"x\nB=2\n") << false << nFormat << 1;
    QTest::newRow("key past ASCII") << strFile << QByteArray("Gr\xc3\xbc\xc3\x9f" "e=1\n") << false << nFormat << 1;
    QTest::newRow("value not UTF-8") << strFile << QByteArray("A=1\nB=caf\xe9\n") << false << nFormat << 2;
    QTest::newRow("CR within a line") << strFile << QByteArray("A=1\rB=2\n") << false << nFormat << 1;
    QTest::newRow("NUL byte") << strFile << QByteArray("A=1\nB=\0\n", 8) << false << nFormat << 2;

    QTest::newRow("folder in place of the file") << QStringLiteral("folder") << QByteArray() << false
                                                 << int(ZuPref::NotRegularFile) << 0;
    QTest::newRow("unreadable file") << QStringLiteral("unreadable") << QByteArray("[General]\nA=1\n") << false
                                     << int(ZuPref::ReadError) << 0;
    QTest::newRow("read-only file") << QStringLiteral("read-only") << QByteArray("[General]\nA=1\n") << false
                                    << int(ZuPref::WriteError) << 0;
}

// One write to each kind of file: a file the store can rewrite whole gets
// the value and keeps every line it had; any other is refused, with the
// line that a rewrite would lose named as path:line, and keeps its bytes.
// A write reported as failed changed nothing.
void tst_ZuFc0::writeOfFileContents()
{
    QFETCH(QString, strKind);
    QFETCH(QByteArray, baContent);
    QFETCH(bool, bWritten);
    QFETCH(int, nStatus);
    QFETCH(int, nLine);

    const QString strPath = storePath(QLatin1String("prefs.ini"));
    if (strKind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(strPath));
    } else if (strKind != QLatin1String("missing")) {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(baContent), qint64(baContent.size()));
    }
    // Unreadable and read-only as file modes say: root is not held back by
    // them, so as root the write runs as nobody (the folder stays root's).
    const bool bByMode = strKind == QLatin1String("unreadable") || strKind == QLatin1String("read-only");
    WriteOutcome outcome;
    if (bByMode) {
#ifdef Q_OS_UNIX
        const QByteArray baPath = QFile::encodeName(strPath);
        QCOMPARE(::chmod(baPath.constData(), strKind == QLatin1String("unreadable") ? 0 : 0444), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        if (::geteuid() == 0 && !nobodyReaches(m_dir.path())) {
            ::chmod(baPath.constData(), 0644);
            QSKIP("the test's folder lies in a folder the user nobody cannot enter");
        }
        QString strWhyNot;
        const bool bRan = outcomeAsNobody(strPath, 5, outcome, strWhyNot);
        ::chmod(baPath.constData(), 0644);
        if (!bRan)
            QSKIP(qPrintable(strWhyNot));
#else
        QSKIP("file modes that hold back the writer are those of POSIX systems");
#endif
    } else {
        outcome = WriteOutcome::of(strPath, 5);
    }

    QCOMPARE(outcome.nStatus, nStatus);
    QCOMPARE(outcome.bWritten, bWritten);
    QVERIFY(outcome.bValueHolds);
    if (bWritten) {
        QCOMPARE(outcome.nSignals, 0);
        QVERIFY(outcome.strReason.isEmpty());
        const QByteArray baAfter = fileText(strPath);
        QVERIFY2(fileHasLine(strPath, "SettingCpuCoreCount=5"), baAfter.constData());
        if (strKind != QLatin1String("respelled")) {
            const QByteArray baMissing = firstMissingLine(baContent, baAfter);
            QVERIFY2(baMissing.isEmpty(), (baMissing + " is gone from:\n" + baAfter).constData());
        }
        // Every value of the old file still reads the same.
        if (!baContent.isEmpty()) {
            const QString strBefore = storePath(QLatin1String("before.ini"));
            QFile original(strBefore);
            QVERIFY(original.open(QIODevice::WriteOnly));
            original.write(baContent);
            original.close();
            QSettings before(strBefore, QSettings::IniFormat);
            QSettings after(strPath, QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
            before.setIniCodec("UTF-8");
            after.setIniCodec("UTF-8");
#endif
            const QStringList keys = before.allKeys();
            QVERIFY(!keys.isEmpty());
            for (const QString &strKey : keys)
                QCOMPARE(after.value(strKey), before.value(strKey));
            QCOMPARE(after.allKeys().size(), keys.size() + 1);
        }
    } else {
        QCOMPARE(outcome.nSignals, 1);
        QCOMPARE(outcome.strSignalReason, outcome.strReason);
        QVERIFY2(outcome.strReason.contains(QDir::toNativeSeparators(strPath)), qPrintable(outcome.strReason));
        if (nLine > 0) {
            // Named as path:line, and shown as it is.
            const QString strWhere = ZuMessage::quoted(QDir::toNativeSeparators(strPath)) + QLatin1Char(':')
                                   + QString::number(nLine);
            QVERIFY2(outcome.strReason.contains(strWhere), qPrintable(outcome.strReason));
            const QByteArray baLine = baContent.split('\n').at(nLine - 1);
            QVERIFY2(outcome.strReason.contains(ZuMessage::quoted(QString::fromUtf8(baLine))),
                     qPrintable(outcome.strReason));
        }
        if (strKind == QLatin1String("folder"))
            QVERIFY(QFileInfo(strPath).isDir());
        else
            QCOMPARE(fileText(strPath), baContent);
    }
}

// A file the store wrote, with keys and values that it escapes, is one
// it rewrites whole: a second store writes to it again, and every line
// and value stays.
void tst_ZuFc0::ownFileRewrittenWhole()
{
    const QString strPath = storePath(QLatin1String("prefs.ini"));
    QMap<QString, QVariant> values;
    values.insert(QStringLiteral("a b"), 1);
    values.insert(QStringLiteral("x;y=z"), 2);
    values.insert(QStringLiteral("[s]#\"q\"\\"), 3);
    values.insert(QStringLiteral("Group/Sub/key"), 4);
    values.insert(QStringLiteral("General/x"), 5);
    values.insert(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"), 6);
    values.insert(QStringLiteral("v1"), QStringLiteral("a;b # [c] \"d\" = e"));
    values.insert(QStringLiteral("v2"), QStringLiteral("back\\slash\nnew line\ttab\x7f"));
    values.insert(QStringLiteral("v3"), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"));
    values.insert(QStringLiteral("v4"), QStringList() << QStringLiteral("a") << QStringLiteral("b, c"));
    values.insert(QStringLiteral("v5"), QByteArray("\x01\xff\0;", 4));
    values.insert(QStringLiteral("v6"), QStringLiteral("  lead and trail  "));
    values.insert(QStringLiteral("v7"), QStringLiteral("@at"));
    values.insert(QStringLiteral("v8"), QString());
    {
        ZuPref pref(strPath);
        for (QMap<QString, QVariant>::const_iterator it = values.constBegin(); it != values.constEnd(); ++it)
            QVERIFY2(pref.setValue(it.key(), it.value(), false), qPrintable(it.key() + QLatin1String(": ") + pref.errorString()));
    }
    for (int nRound = 0; nRound < 2; ++nRound) {
        const QByteArray baBefore = fileText(strPath);
        ZuPref pref(strPath);
        QVERIFY2(pref.status() == ZuPref::NoError, qPrintable(pref.errorString()));
        QVERIFY2(pref.setValue(QLatin1String(s_szKey), nRound, false), qPrintable(pref.errorString()));
        const QByteArray baMissing = firstMissingLine(baBefore, fileText(strPath));
        QVERIFY2(baMissing.isEmpty(), baMissing.constData());
        for (QMap<QString, QVariant>::const_iterator it = values.constBegin(); it != values.constEnd(); ++it)
            QCOMPARE(pref.value(it.key()).toString(), it.value().toString());
    }
}

// A write that the system refuses is told; the next one, once the file may
// be written again, succeeds and is told as such: nothing left over from
// the failure is taken for a failure of its own.
void tst_ZuFc0::failedWriteLeavesFileAsItWas()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes are those of POSIX systems");
#else
    // As nobody when root: its own file in its own folder, which it may
    // make read-only and writable again.
    const QString strFolder = storePath(QLatin1String("own"));
    QVERIFY(QDir().mkpath(strFolder));
    const QString strPath = strFolder + QLatin1String("/prefs.ini");
    const QByteArray baPath = QFile::encodeName(strPath);
    const QByteArray baContent("[General]\nA=1\n");
    {
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(baContent), qint64(baContent.size()));
    }
    if (::geteuid() == 0) {
        if (!nobodyReaches(m_dir.path()))
            QSKIP("the test's folder lies in a folder the user nobody cannot enter");
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        QCOMPARE(::chown(QFile::encodeName(strFolder).constData(), NobodyId, NobodyId), 0);
        QCOMPARE(::chown(baPath.constData(), NobodyId, NobodyId), 0);
    }
    const auto work = [&]() {
        ZuPref pref(strPath);
        ::chmod(baPath.constData(), 0444);
        const bool bFirst = pref.setValue(QStringLiteral("B"), 2, false);
        const int nFirstStatus = int(pref.status());
        const QByteArray baAfterFirst = fileText(strPath);
        ::chmod(baPath.constData(), 0644);
        const bool bSecond = pref.setValue(QStringLiteral("C"), 3, false);
        const int nSecondStatus = int(pref.status());
        return QByteArray::number(int(bFirst)) + ' ' + QByteArray::number(nFirstStatus) + ' '
             + QByteArray::number(int(baAfterFirst == baContent)) + ' ' + QByteArray::number(int(bSecond)) + ' '
             + QByteArray::number(nSecondStatus);
    };
    QByteArray baResult;
    QString strWhyNot;
    if (!resultAsNobody(work, baResult, strWhyNot))
        QSKIP(qPrintable(strWhyNot));
    // Refused, with the file as it was; then written, with no error left.
    QCOMPARE(baResult, QByteArray("0 ") + QByteArray::number(int(ZuPref::WriteError)) + " 1 1 "
                           + QByteArray::number(int(ZuPref::NoError)));
    // The value whose write failed holds for the session and goes out
    // with the next write.
    QVERIFY(fileHasLine(strPath, "A=1"));
    QVERIFY(fileHasLine(strPath, "B=2"));
    QVERIFY(fileHasLine(strPath, "C=3"));
#endif
}

void tst_ZuFc0::quotedOutsideInput_data()
{
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QString>("strQuoted");

    const int n = ZuMessage::MessageQuoteLength;
    QTest::newRow("plain") << QStringLiteral("0-3,5") << QStringLiteral("'0-3,5'");
    QTest::newRow("empty") << QString() << QStringLiteral("''");
    QTest::newRow("terminal escape and bell") << QStringLiteral("\x1b[2J\x07x") << QStringLiteral("'\\x1b[2J\\x07x'");
    QTest::newRow("line breaks and tab") << QStringLiteral("a\nb\r\tc") << QStringLiteral("'a\\nb\\r\\tc'");
    QTest::newRow("quote, and a backslash as it is") << QStringLiteral("it's C:\\x") << QStringLiteral("'it\\'s C:\\x'");
    QTest::newRow("DEL and C1") << QString(QChar(0x7f)) + QChar(0x9b) << QStringLiteral("'\\x7f\\x9b'");
    QTest::newRow("line separator") << QString(QChar(0x2028)) << QStringLiteral("'\\u2028'");
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e") << QString::fromUtf8("'Gr\xc3\xbc\xc3\x9f" "e'");
    QTest::newRow("at the limit") << QString(n, QLatin1Char('a')) << QLatin1Char('\'') + QString(n, QLatin1Char('a')) + QLatin1Char('\'');
    QTest::newRow("a megabyte, cut") << QString(1024 * 1024, QLatin1Char('b'))
                                     << QLatin1Char('\'') + QString(n, QLatin1Char('b')) + QStringLiteral("...'");
}

// Outside input in a message: one short line, nothing a terminal acts on.
void tst_ZuFc0::quotedOutsideInput()
{
    QFETCH(QString, strText);
    QFETCH(QString, strQuoted);
    QCOMPARE(ZuMessage::quoted(strText), strQuoted);
}

void tst_ZuFc0::applicationDefaultStore()
{
#ifdef Q_OS_WIN
    QSKIP("On Windows the default store lives under the user's AppData folder, which the test cannot point into the build tree");
#endif
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        QSKIP("XDG_CONFIG_HOME is not set: the default store would go into the home folder");
    QDir(QString::fromLocal8Bit(configHome)).removeRecursively();

    QScopedPointer<ZuApplication> pApp(createApplication());
    QCOMPARE(qobject_cast<ZuApplication *>(QCoreApplication::instance()), pApp.data());
    ZuPref *pPref = pApp->pref();
    QVERIFY(pPref);

    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(strFolder.startsWith(QString::fromLocal8Bit(configHome)));
    // The folder is there before anything is written, so the first write
    // cannot fail for want of it.
    QVERIFY(QFileInfo(strFolder).isDir());

    QVERIFY(pPref->setValue(QLatin1String(s_szKey), 5, true));
    QVERIFY(fileHasLine(strFolder + QLatin1String("/prefs.ini"), "SettingCpuCoreCount=5"));
}

void tst_ZuFc0::applicationDefaultStoreFlushedAtExit_data()
{
    QTest::addColumn<bool>("bReplaced");
    QTest::newRow("still in use") << false;
    QTest::newRow("replaced by another") << true;
}

void tst_ZuFc0::applicationDefaultStoreFlushedAtExit()
{
    QFETCH(bool, bReplaced);
    if (qgetenv("XDG_CONFIG_HOME").isEmpty())
        QSKIP("XDG_CONFIG_HOME is not set: the default store would go into the home folder");

    ZuPref other(storePath(QLatin1String("other.ini")));
    ZuApplication *pApp = createApplication();
    const QString strPath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QLatin1String("/prefs.ini");
    QFile::remove(strPath);
    QVERIFY(pApp->pref()->setValue(QLatin1String(s_szKey), 6, false));
    if (bReplaced)
        pApp->setPref(&other);
    // Written through at once.
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=6"));

    // The application owns its default store: destroying the application
    // destroys the store and leaves the file as it is.
    delete pApp;
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=6"));
}

void tst_ZuFc0::applicationHandedInStore()
{
    const QString strPath = storePath(QLatin1String("handed.ini"));
    // On the stack on purpose: should the application delete it, the
    // process dies.
    ZuPref handed(strPath);
    {
        QScopedPointer<ZuApplication> pApp(createApplication());
        ZuPref *pDefault = pApp->pref();
        QVERIFY(pDefault);

        pApp->setPref(&handed);
        QCOMPARE(pApp->pref(), &handed);
        pApp->setPref(0);
        QVERIFY(!pApp->pref());
        // The default store survives being replaced.
        pApp->setPref(pDefault);
        QCOMPARE(pApp->pref(), pDefault);
        pApp->setPref(&handed);
    }
    QVERIFY(handed.setValue(QLatin1String(s_szKey), 1, true));
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=1"));
}

QTEST_APPLESS_MAIN(tst_ZuFc0)

#include "tst_zufc0.moc"
