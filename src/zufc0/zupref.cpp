#include "zupref.h"

#include "messagequote.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryDir>

#include <cctype>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const qint64 ZuPref::MaxFileSize;

namespace {

// A key or section name as the INI reader gives it: "%XX" and "%UXXXX"
// are the escapes the store writes; a "\" in a key stands for the "/"
// between groups. False when a "%" starts no such escape.
bool unescapedName(const QByteArray &baName, QString &strName)
{
    strName.clear();
    for (int i = 0; i < baName.size(); ++i) {
        const char c = baName.at(i);
        if (c == '\\') {
            strName += QLatin1Char('/');
        } else if (c != '%') {
            strName += QLatin1Char(c);
        } else {
            const bool bWide = i + 1 < baName.size() && baName.at(i + 1) == 'U';
            const int nDigits = bWide ? 4 : 2;
            const int nStart = bWide ? i + 2 : i + 1;
            bool bOk = nStart + nDigits <= baName.size();
            const uint nCode = bOk ? baName.mid(nStart, nDigits).toUInt(&bOk, 16) : 0;
            if (!bOk)
                return false;
            strName += QChar(ushort(nCode));
            i = nStart + nDigits - 1;
        }
    }
    return true;
}

// Whether baName has only what a key or a section name may hold as it
// stands in the file: no blank (the store writes "%20"), no quote, no
// ";", "=", "[" or "]", and nothing past ASCII (the store writes "%XX";
// QSettings reads such a name byte by byte, not as UTF-8).
bool plainName(const QByteArray &baName)
{
    if (baName.isEmpty())
        return false;
    for (int i = 0; i < baName.size(); ++i) {
        const char c = baName.at(i);
        if (c == ' ' || c == '\t' || c == '"' || c == ';' || c == '=' || c == '[' || c == ']' || uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// The store reads and writes its file as UTF-8 text, as Qt 6 always does.
void useUtf8(QSettings &settings)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    settings.setIniCodec("UTF-8");
#else
    Q_UNUSED(settings);
#endif
}

// Why the INI reader would not give back a value as it stands (its text
// after "="), empty when it would: a ";" outside quotes starts a comment
// that the reader drops, a "\" at the end continues the value on the next
// line, a quote left open runs into the next line, and a "\" the reader
// does not know loses the character after it.
QString valueProblem(const QByteArray &baValue)
{
    bool bInQuotes = false;
    for (int i = 0; i < baValue.size(); ++i) {
        const char c = baValue.at(i);
        if (c == '"') {
            bInQuotes = !bInQuotes;
        } else if (c == ';' && !bInQuotes) {
            return QStringLiteral("a value with a comment after it, which a rewrite would drop");
        } else if (c == '\\') {
            if (++i == baValue.size())
                return QStringLiteral("a value that goes on in the next line, which a rewrite would join to it");
            const char e = baValue.at(i);
            const bool bKnown = std::strchr("abfnrtv'\"?\\01234567", e) != nullptr
                             || (e == 'x' && i + 1 < baValue.size() && isxdigit(uchar(baValue.at(i + 1))));
            if (!bKnown)
                return QStringLiteral("a value with an escape that INI does not have, whose character a rewrite "
                                      "would drop");
        }
    }
    if (bInQuotes)
        return QStringLiteral("a value whose quote is not closed, which would take in the lines after it");
    return QString();
}

// The first line (from 1) of baText that a rewrite through QSettings would
// not keep, 0 when there is none; strWhy then says what the line is and
// what a rewrite would do with it. QSettings keeps blank lines between
// sections only, and spacing around "=" and the quoting of values as it
// writes them, but every section and every value. It drops comments (";"
// first, or after a value), takes a "#" line for a broken key, drops an
// empty section, merges a section given twice and keeps one of two values
// of one key: a file with such a line is not the store's to rewrite. keys
// receives the keys of the file as QSettings names them, keyLines their
// lines.
int firstLineLost(const QByteArray &baText, QString &strLine, QString &strWhy, QStringList &keys,
                  QList<int> &keyLines)
{
    keys.clear();
    keyLines.clear();
    const QList<QByteArray> lines = baText.split('\n');
    QSet<QString> sections;
    QSet<QString> keySet;
    QString strSection; // empty: the keys before any section, and [General]
    int nEmptySection = 0; // the line of a section that has no key yet
    const auto fail = [&](int nLine, const QString &strReason) {
        strLine = QString::fromUtf8(lines.at(nLine - 1));
        strWhy = strReason;
        return nLine;
    };
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray baLine = lines.at(i);
        if (baLine.endsWith('\r'))
            baLine.chop(1);
        // Other control characters are text to QSettings, written back
        // escaped; a NUL is no INI (a binary file), and a CR within a line
        // ends it for QSettings.
        if (baLine.contains('\0'))
            return fail(i + 1, QStringLiteral("a line with a NUL byte, which is no INI"));
        if (baLine.contains('\r'))
            return fail(i + 1, QStringLiteral("a line with a CR within it, which QSettings takes for two"));
        if (QString::fromUtf8(baLine).toUtf8() != baLine)
            return fail(i + 1, QStringLiteral("a line that is not UTF-8 text, whose other bytes a rewrite would "
                                              "replace"));
        baLine = baLine.trimmed();
        if (baLine.isEmpty())
            continue;
        if (baLine.at(0) == ';' || baLine.at(0) == '#')
            return fail(i + 1, QStringLiteral("a comment, which a rewrite would drop"));
        if (baLine.at(0) == '[') {
            if (nEmptySection)
                return fail(nEmptySection, QStringLiteral("a section with no key, which a rewrite would drop"));
            const QByteArray baName = baLine.mid(1, baLine.size() - 2);
            QString strName;
            // The store writes a section named "General" as "[%General]",
            // "[General]" being the keys outside any section.
            if (!baLine.endsWith(']') || !plainName(baName)
                || !(baName == "%General" ? (strName = QStringLiteral("General"), true) : unescapedName(baName, strName)))
                return fail(i + 1, QStringLiteral("neither a section ([name]) nor a key=value line"));
            if (baName == "General")
                strName.clear();
            if (sections.contains(strName))
                return fail(i + 1, QStringLiteral("a section that is there before, which a rewrite would merge "
                                                  "into it"));
            sections.insert(strName);
            strSection = strName;
            nEmptySection = i + 1;
            continue;
        }
        const int nEquals = baLine.indexOf('=');
        QString strKey;
        if (nEquals <= 0)
            return fail(i + 1, QStringLiteral("neither a section ([name]) nor a key=value line"));
        if (!plainName(baLine.left(nEquals).trimmed()) || !unescapedName(baLine.left(nEquals).trimmed(), strKey))
            return fail(i + 1, QStringLiteral("a key with a blank, a quote, a character past ASCII or a stray %, "
                                              "which no INI key the store writes has"));
        const QString strProblem = valueProblem(baLine.mid(nEquals + 1).trimmed());
        if (!strProblem.isEmpty())
            return fail(i + 1, strProblem);
        if (!strSection.isEmpty())
            strKey = strSection + QLatin1Char('/') + strKey;
        // QSettings drops empty groups from a key: "a//b" and "/a/b/" are "a/b".
        strKey = strKey.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
        if (keySet.contains(strKey))
            return fail(i + 1, QStringLiteral("a second value of a key, which a rewrite would drop"));
        keySet.insert(strKey);
        keys.append(strKey);
        keyLines.append(i + 1);
        nEmptySection = 0;
    }
    if (nEmptySection)
        return fail(nEmptySection, QStringLiteral("a section with no key, which a rewrite would drop"));
    return 0;
}

} // namespace

class ZuPrefPrivate
{
public:
    QString strPath;
    // The file's reader and writer; null while the file is refused.
    QSettings *pSettings = nullptr;
    // Every value stored in this session, written or not: a value whose
    // write failed still holds until the store goes.
    QMap<QString, QVariant> mapSession;
    // The keys of mapSession whose values the file does not hold yet: the
    // next write takes them along.
    QSet<QString> setUnwritten;
    // The file's bytes as checkFile() last read them (empty when there
    // was no file): what a write starts from.
    QByteArray baFileText;
    ZuPref::Status nStatus = ZuPref::NoError;
    QString strError;

    QString quotedPath() const { return ZuMessage::quoted(QDir::toNativeSeparators(strPath)); }
    // Whether the file may be read and written as it is now, and reads
    // it; sets the status and the reason when it may not.
    bool checkFile();
    // Why a write of the file failed, as far as the system tells.
    QString writeFailureReason() const;
    // The file's text with the unwritten values in it, as QSettings
    // writes it; false when QSettings could not make it.
    bool rewrittenText(QByteArray &baText) const;
    // Writes the unwritten values; on failure the file is as it was.
    bool write(bool bFlush);
    void setWriteError(const QString &strReason);
};

bool ZuPrefPrivate::checkFile()
{
    baFileText.clear();
    const QFileInfo info(strPath);
    if (!info.exists())
        return true; // written new, in a folder that must exist and be writable
    if (!info.isFile()) {
        nStatus = ZuPref::NotRegularFile;
        strError = QStringLiteral("the preference file %1 is not a regular file (a folder, a FIFO or a "
                                  "device); it is left alone and nothing is stored in it")
                       .arg(quotedPath());
        return false;
    }
    if (info.size() > ZuPref::MaxFileSize) {
        nStatus = ZuPref::FileTooLarge;
        strError = QStringLiteral("the preference file %1 is %2 bytes, more than the %3 a preference "
                                  "file may have; it is left alone and nothing is stored in it")
                       .arg(quotedPath()).arg(info.size()).arg(ZuPref::MaxFileSize);
        return false;
    }
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        nStatus = ZuPref::ReadError;
        strError = QStringLiteral("the preference file %1 cannot be read (%2); it is left alone and "
                                  "nothing is stored in it")
                       .arg(quotedPath(), file.errorString());
        return false;
    }
    const QByteArray baText = file.read(ZuPref::MaxFileSize + 1);
    file.close();
    QString strLine;
    QString strWhy;
    QStringList keys;
    QList<int> keyLines;
    int nLine = firstLineLost(baText, strLine, strWhy, keys, keyLines);
    if (nLine == 0) {
        // QSettings keeps one parsed copy of each file for the process and
        // reads it anew when it changed. Qt 5 parses each section only when
        // it is first used: allKeys() makes it parse them all, so that
        // status() tells. A key this reading does not give back is one the
        // check above did not foresee a rewrite losing.
        QSettings probe(strPath, QSettings::IniFormat);
        useUtf8(probe);
        const QStringList probeKeys = probe.allKeys();
        if (probe.status() != QSettings::NoError) {
            nLine = -1;
        } else {
            for (int i = 0; nLine == 0 && i < keys.size(); ++i) {
                if (!probeKeys.contains(keys.at(i))) {
                    nLine = keyLines.at(i);
                    strLine = QString::fromUtf8(baText.split('\n').at(nLine - 1));
                    strWhy = QStringLiteral("a key that QSettings reads as another one, whose value a rewrite "
                                            "could drop");
                }
            }
        }
    }
    if (nLine != 0) {
        nStatus = ZuPref::FormatError;
        QString strWhere;
        if (nLine > 0) {
            // The line cut shorter than a quote is: the message names the
            // file twice and stays one readable line.
            const int nShown = 60;
            QString strQuotedLine = ZuMessage::quoted(strLine.left(nShown));
            if (strLine.size() > nShown)
                strQuotedLine.insert(strQuotedLine.size() - 1, QLatin1String("..."));
            strWhere = QStringLiteral(": %1:%2 is %3, %4").arg(quotedPath()).arg(nLine).arg(strQuotedLine, strWhy);
        } else {
            strWhere = QStringLiteral(": QSettings fails to parse it");
        }
        strError = QStringLiteral("the preference file %1 does not read as an INI file that the store can rewrite "
                                  "without losing a line%2; it is left alone and nothing is stored in it")
                       .arg(quotedPath(), strWhere);
        return false;
    }
    baFileText = baText;
    return true;
}

QString ZuPrefPrivate::writeFailureReason() const
{
    const QFileInfo info(strPath);
    if (info.exists()) {
        QFile file(strPath);
        if (!file.open(QIODevice::ReadWrite))
            return file.errorString();
    } else {
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir())
            return QStringLiteral("its folder %1 does not exist")
                .arg(ZuMessage::quoted(QDir::toNativeSeparators(folder.filePath())));
        if (!folder.isWritable())
            return QStringLiteral("its folder %1 cannot be written")
                .arg(ZuMessage::quoted(QDir::toNativeSeparators(folder.filePath())));
    }
    const QStorageInfo storage(info.absolutePath());
    if (storage.isValid() && storage.bytesAvailable() == 0)
        return QStringLiteral("the file system is full");
    return QStringLiteral("the system refused the write");
}

bool ZuPrefPrivate::rewrittenText(QByteArray &baText) const
{
    // QSettings writes a copy of the file, in a folder of its own beside
    // it (where the new file has to be made anyway): whatever goes wrong
    // there leaves the file alone, and what QSettings reports about the
    // copy says nothing about the file.
    const QFileInfo info(strPath);
    const QTemporaryDir scratchFolder(info.absolutePath() + QLatin1String("/.") + info.fileName()
                                      + QLatin1String("-XXXXXX"));
    if (!scratchFolder.isValid())
        return false;
    const QString strScratch = scratchFolder.filePath(QStringLiteral("prefs.ini"));
    QFile scratch(strScratch);
    if (!scratch.open(QIODevice::WriteOnly) || scratch.write(baFileText) != baFileText.size())
        return false;
    scratch.close();
    {
        QSettings writer(strScratch, QSettings::IniFormat);
        useUtf8(writer);
        for (const QString &strKey : setUnwritten)
            writer.setValue(strKey, mapSession.value(strKey));
        writer.sync();
        if (writer.status() != QSettings::NoError)
            return false;
    }
    if (!scratch.open(QIODevice::ReadOnly))
        return false;
    baText = scratch.readAll();
    return !baText.isEmpty();
}

void ZuPrefPrivate::setWriteError(const QString &strReason)
{
    nStatus = ZuPref::WriteError;
    strError = QStringLiteral("the preference file %1 cannot be written (%2); the choice holds "
                              "until the program ends")
                   .arg(quotedPath(), strReason);
}

bool ZuPrefPrivate::write(bool bFlush)
{
#ifdef Q_OS_UNIX
    // The file is written through a new file put in its place: its mode,
    // owner and group are brought back afterwards.
    struct stat before;
    const QByteArray baPath = QFile::encodeName(strPath);
    const bool bExisted = ::stat(baPath.constData(), &before) == 0;
#endif
    QByteArray baText;
    if (!rewrittenText(baText)) {
        setWriteError(writeFailureReason());
        return false;
    }
    // Put in place whole or not at all: a write that fails leaves the file
    // as it was.
    bool bOk = !QFileInfo::exists(strPath) || QFileInfo(strPath).isWritable();
    if (bOk) {
        // Unbuffered, so that a write the file system refuses (no room
        // left) fails here: a buffered one fails only in commit()'s flush,
        // which Qt 5 does not heed, and the file would be put in place
        // empty.
        QSaveFile file(strPath);
        bOk = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(baText) == baText.size()
           && file.error() == QFileDevice::NoError && file.commit();
    }
    if (!bOk) {
        setWriteError(writeFailureReason());
        return false;
    }
    setUnwritten.clear();
#ifdef Q_OS_UNIX
    struct stat after;
    if (bExisted && ::stat(baPath.constData(), &after) == 0) {
        if ((after.st_mode & 07777) != (before.st_mode & 07777))
            ::chmod(baPath.constData(), before.st_mode & 07777);
        if (after.st_uid != before.st_uid || after.st_gid != before.st_gid) {
            if (::chown(baPath.constData(), before.st_uid, before.st_gid) != 0) {
                // Not allowed to give it back (only root may): keep the
                // group at least where that is allowed.
                (void)::chown(baPath.constData(), uid_t(-1), before.st_gid);
            }
        }
    }
    if (bFlush) {
        const int fd = ::open(baPath.constData(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
#else
    Q_UNUSED(bFlush);
#endif
    nStatus = ZuPref::NoError;
    strError.clear();
    return true;
}

ZuPref::ZuPref(const QString &strFilePath, QObject *pParent)
    : QObject(pParent)
    , d(new ZuPrefPrivate)
{
    d->strPath = strFilePath;
    if (d->checkFile()) {
        d->pSettings = new QSettings(strFilePath, QSettings::IniFormat);
        useUtf8(*d->pSettings);
    }
}

ZuPref::~ZuPref()
{
    delete d->pSettings;
    delete d;
}

bool ZuPref::setValue(const QString &strKey, const QVariant &value, bool bSync)
{
    d->mapSession.insert(strKey, value);
    d->setUnwritten.insert(strKey);
    bool bWritten = false;
    // A file refused at the start stays refused; one that has turned into
    // something else since is refused from now on, before QSettings reads
    // it again.
    if (d->pSettings && d->checkFile())
        bWritten = d->write(bSync);
    if (!bWritten)
        emit writeFailed(strKey, d->strError);
    return bWritten;
}

QVariant ZuPref::value(const QString &strKey, const QVariant &defaultValue) const
{
    const QMap<QString, QVariant>::const_iterator it = d->mapSession.constFind(strKey);
    if (it != d->mapSession.constEnd())
        return it.value();
    if (d->pSettings)
        return d->pSettings->value(strKey, defaultValue);
    return defaultValue;
}

void ZuPref::sync()
{
    if (!d->setUnwritten.isEmpty() && d->pSettings && d->checkFile())
        d->write(false);
}

QString ZuPref::filePath() const
{
    return d->strPath;
}

ZuPref::Status ZuPref::status() const
{
    return d->nStatus;
}

QString ZuPref::errorString() const
{
    return d->strError;
}
