/*
 * Tests a settings store and the application object that holds one, against real INI files on
 * disk. Tests of the store alone set values and then check both what the store answers and which
 * lines its file holds, since a write may be immediate or left pending until sync() or
 * destruction. The application tests build a real application through createApplication() and
 * follow its default store, or one handed in, up to and past the application's end. init() gives
 * each test row an empty folder, but the default store lies outside it, under the user's
 * configuration folder, so those tests clear their own leftovers.
 */
#include "zuapplication.h"
#include "zupref.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

namespace {

const char s_szKey[] = "SettingCpuCoreCount";

// A file that cannot be opened reads as empty, so to the callers a missing file is simply one
// without the line they look for.
QByteArray fileText(const QString &strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Reads the file anew on each call, so it sees what is on disk at that moment. Whole lines are
// compared: "SettingCpuCoreCount=3" is not found in "SettingCpuCoreCount=30". Trimming drops a
// carriage return left by the split.
bool fileHasLine(const QString &strPath, const QByteArray &line)
{
    const QList<QByteArray> lines = fileText(strPath).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == line)
            return true;
    }
    return false;
}

} // namespace

class tst_ZuFc0 : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void valueRoundTrip_data();
    void valueRoundTrip();
    void valueDefault();
    void immediateWrite();
    void deferredWrite_data();
    void deferredWrite();
    void unwritablePath_data();
    void unwritablePath();

    void applicationDefaultStore();
    void applicationDefaultStoreFlushedAtExit_data();
    void applicationDefaultStoreFlushedAtExit();
    void applicationHandedInStore();

private:
    QString storePath(const QString &strName) const { return m_dir.filePath(strName); }
    ZuApplication *createApplication();

    QDir m_dir;
    // Qt needs argc and argv to stay valid as long as the application object lives, so they are
    // members and not locals of createApplication().
    int m_argc;
    char m_szArg0[16];
    char *m_argv[2];
};

// Runs before each data row too. The rows of one function share a folder name, so without the
// removal a row would find the files of the row before it.
void tst_ZuFc0::init()
{
    m_dir = QDir(QDir::tempPath() + QLatin1String("/") + QLatin1String(QTest::currentTestFunction()));
    m_dir.removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

// The caller owns the result and must destroy it before the next call, as Qt allows one
// application object at a time.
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
    // The literal is split before the last letter because "e" is a hex digit and would otherwise
    // become part of the \x9f escape.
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
    // Compared as text, so a number may come back from the file as a string: 3 and "3" both give
    // "3".
    QCOMPARE(pref.value(QLatin1String(s_szKey)).toString(), value.toString());
}

void tst_ZuFc0::valueDefault()
{
    ZuPref pref(storePath(QLatin1String("prefs.ini")));
    QVERIFY(!pref.value(QLatin1String(s_szKey)).isValid());
    QCOMPARE(pref.value(QLatin1String(s_szKey), 42).toInt(), 42);
    // A value not yet written to the file already takes precedence over the caller's default: 7 is
    // returned, not 42.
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
    // The new value must replace the old line, not be added after it.
    QVERIFY(!fileHasLine(strPath, "SettingCpuCoreCount=3"));
}

void tst_ZuFc0::deferredWrite_data()
{
    QTest::addColumn<bool>("bByDestruction");
    QTest::newRow("sync") << false;
    QTest::newRow("destruction") << true;
}

void tst_ZuFc0::deferredWrite()
{
    QFETCH(bool, bByDestruction);
    const QString strPath = storePath(QLatin1String("prefs.ini"));
    ZuPref *pPref = new ZuPref(strPath);
    QVERIFY(pPref->setValue(QLatin1String(s_szKey), 4, false));
    QVERIFY(!fileHasLine(strPath, "SettingCpuCoreCount=4"));
    QCOMPARE(pPref->value(QLatin1String(s_szKey)).toInt(), 4);

    if (bByDestruction) {
        delete pPref;
        // Makes the delete at the end of the function do nothing in this case.
        pPref = 0;
    } else {
        pPref->sync();
    }
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=4"));
    delete pPref;
}

void tst_ZuFc0::unwritablePath_data()
{
    QTest::addColumn<QString>("strKind");
    QTest::addColumn<bool>("bSync");

    const char *const apszKinds[] = { "parent is a file", "path is a folder", "read-only folder" };
    // Three kinds with two ways of writing give six rows, such as "path is a folder, deferred".
    for (const char *pszKind : apszKinds) {
        QTest::newRow(QByteArray(pszKind).append(", immediate").constData())
            << QString::fromLatin1(pszKind) << true;
        QTest::newRow(QByteArray(pszKind).append(", deferred").constData())
            << QString::fromLatin1(pszKind) << false;
    }
}

void tst_ZuFc0::unwritablePath()
{
    QFETCH(QString, strKind);
    QFETCH(bool, bSync);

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
        // Read and execute without write lets the folder be entered but no file be created in it.
        QVERIFY(QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::ExeOwner));
        // Permission bits do not bind root, so the probe really tries to create a file. Before
        // skipping, the folder is made writable again so that the next init() can clear it.
        if (QFileInfo(strFolder).isWritable() || QFile(strFolder + QLatin1String("/probe")).open(QIODevice::WriteOnly)) {
            QFile::remove(strFolder + QLatin1String("/probe"));
            QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user may write into a read-only folder (root)");
        }
        strPath = strFolder + QLatin1String("/prefs.ini");
    }

    {
        ZuPref pref(strPath);
        // Even a deferred write must be refused at once and leave no value in memory; neither
        // sync() nor destruction may then create the file.
        QVERIFY(!pref.setValue(QLatin1String(s_szKey), 3, bSync));
        QVERIFY(!pref.value(QLatin1String(s_szKey)).isValid());
        pref.sync();
    }
    // Tests for a file, not for existence, because in the "path is a folder" rows the path does
    // exist.
    QVERIFY(!QFileInfo(strPath).isFile());
    QFile::setPermissions(storePath(QLatin1String("readonly")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_ZuFc0::applicationDefaultStore()
{
#ifdef Q_OS_WIN
    QSKIP("On Windows the default store lives under the user's AppData folder, which the test cannot point into the build tree");
#endif
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        QSKIP("XDG_CONFIG_HOME is not set: the default store would go into the home folder");
    // Done before the application is created, so that the folder found below is one made since
    // then.
    QDir(QString::fromLocal8Bit(configHome)).removeRecursively();

    QScopedPointer<ZuApplication> pApp(createApplication());
    QCOMPARE(qobject_cast<ZuApplication *>(QCoreApplication::instance()), pApp.data());
    ZuPref *pPref = pApp->pref();
    QVERIFY(pPref);

    // Asked only once the application exists, because the location depends on the application's
    // name.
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

    // Declared before the application is created and destroyed after it, so the application never
    // holds a dangling store in the "replaced" row.
    ZuPref other(storePath(QLatin1String("other.ini")));
    ZuApplication *pApp = createApplication();
    const QString strPath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QLatin1String("/prefs.ini");
    // init() does not reach this file: the value 6 written by the first row would still be there
    // in the second and defeat the check that nothing is written early.
    QFile::remove(strPath);
    QVERIFY(pApp->pref()->setValue(QLatin1String(s_szKey), 6, false));
    if (bReplaced)
        pApp->setPref(&other);
    QVERIFY(!fileHasLine(strPath, "SettingCpuCoreCount=6"));

    // The application owns its default store: destroying the application
    // destroys the store, which writes what was pending.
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
        // Null is a valid setting and does not bring back the default store.
        QVERIFY(!pApp->pref());
        // The default store survives being replaced.
        pApp->setPref(pDefault);
        QCOMPARE(pApp->pref(), pDefault);
        pApp->setPref(&handed);
    }
    // The handed-in store must still work after the application that held it is gone.
    QVERIFY(handed.setValue(QLatin1String(s_szKey), 1, true));
    QVERIFY(fileHasLine(strPath, "SettingCpuCoreCount=1"));
}

// No application object is made by the macro, which leaves the tests free to create and destroy
// their own.
QTEST_APPLESS_MAIN(tst_ZuFc0)

#include "tst_zufc0.moc"
