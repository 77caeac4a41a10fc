// The caller's error code around failure reports, with the real Linux
// backend: there the code a report logs is errno, which the toolkit calls
// made while writing a report (the temporary folder, the time) change.
// Every report must log the code the caller had, and leave errno as the
// caller had it, so that the next report logs it too.

#include "zulog.h"
#include "zuplatform.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cerrno>

namespace {

QByteArray readAll(const QString &strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The error codes of the report headers in the log, in order.
QList<quint32> headerCodes(const QByteArray &baLog)
{
    static const QRegularExpression header(QStringLiteral(
        "^.+\\(\\d+\\): in .+ : \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ([0-9a-f]{8})$"));
    QList<quint32> lstCodes;
    for (const QByteArray &baLine : baLog.split('\n')) {
        const QRegularExpressionMatch match = header.match(QString::fromLatin1(baLine));
        if (match.hasMatch())
            lstCodes << match.captured(1).toUInt(0, 16);
    }
    return lstCodes;
}

const char *messageThatSetsErrno()
{
    errno = ENOSPC;
    return "the message set errno";
}

} // namespace

class tst_LogErrorCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void backToBackReports_data();
    void backToBackReports();
    void messageChangesErrno();
    void linesKeepErrno();

private:
    QString logPath() const { return m_pFolder->path() + QLatin1Char('/') + m_strLogName; }

    QByteArray m_baTmpDir;
    QString m_strLogName;
    QScopedPointer<QTemporaryDir> m_pFolder;
};

void tst_LogErrorCode::initTestCase()
{
    // The real backend names the log after the file it is linked into:
    // this executable.
    const std::string strComponent = ZuPlatform::componentFilePath();
    QVERIFY(!strComponent.empty());
    m_strLogName = QFileInfo(QString::fromStdString(strComponent)).fileName() + QStringLiteral(".1.log");
    // Whether this toolkit changes errno where the writer asks for the
    // temporary folder, which is what made the second of two reports log
    // the toolkit's code.
    errno = 0;
    QDir::tempPath();
    qInfo("QDir::tempPath() leaves errno at %d", errno);
}

void tst_LogErrorCode::init()
{
    m_baTmpDir = qgetenv("TMPDIR");
    m_pFolder.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/errorcode-XXXXXX")));
    QVERIFY(m_pFolder->isValid());
    qputenv("TMPDIR", QFile::encodeName(m_pFolder->path()));
}

void tst_LogErrorCode::cleanup()
{
    qputenv("TMPDIR", m_baTmpDir);
    m_pFolder.reset();
}

void tst_LogErrorCode::backToBackReports_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("no error") << 0;
    QTest::newRow("EACCES") << int(EACCES);
    QTest::newRow("EINVAL, the toolkit's own") << int(EINVAL);
    QTest::newRow("a code no call sets") << 0x4321;
}

void tst_LogErrorCode::backToBackReports()
{
    QFETCH(int, code);
    errno = code;
    LOG_FAILURE("first");
    LOG_FAILURE("second");
    const int nAfter = errno;
    QCOMPARE(nAfter, code);
    QCOMPARE(headerCodes(readAll(logPath())), QList<quint32>() << quint32(code) << quint32(code));
}

// The message expression runs after the code is taken: the header has the
// caller's code, and errno after the report is the caller's again.
void tst_LogErrorCode::messageChangesErrno()
{
    errno = EACCES;
    LOG_FAILURE(messageThatSetsErrno());
    const int nAfter = errno;
    QCOMPARE(nAfter, int(EACCES));
    QCOMPARE(headerCodes(readAll(logPath())), QList<quint32>() << quint32(EACCES));
}

void tst_LogErrorCode::linesKeepErrno()
{
    errno = EACCES;
    WriteLogLine("line %d", 1);
    const int nAfterLine = errno;
    WriteLogLine(QStringLiteral("line %d"), 2);
    const int nAfterQStringLine = errno;
    // Also when the log cannot be written at all.
    qputenv("TMPDIR", QFile::encodeName(m_pFolder->path() + QStringLiteral("/missing")));
    LOG_FAILURE("nowhere");
    const int nAfterFailedReport = errno;
    QCOMPARE(nAfterLine, int(EACCES));
    QCOMPARE(nAfterQStringLine, int(EACCES));
    QCOMPARE(nAfterFailedReport, int(EACCES));
    QCOMPARE(readAll(logPath()), QByteArray("line 1\nline 2\n"));
}

QTEST_GUILESS_MAIN(tst_LogErrorCode)

#include "tst_logerrorcode.moc"
