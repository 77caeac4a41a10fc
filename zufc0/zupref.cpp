#include "zupref.h"

#include "messagequote.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QSettings>
#include <QtCore/QStorageInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const qint64 ZuPref::MaxFileSize;

namespace {

// The number (from 1) of the first line of baText that an INI file does
// not have, 0 when there is none. An INI line is blank, a comment (";" or
// "#" first), a section ("[name]") or "key=value" with a key of no blanks
// (the store writes blanks in keys escaped). A shell script's "export A=1"
// or "fi", or a NUL byte, is no INI: such a file is not the store's to
// rewrite. strLine receives the line.
int firstNonIniLine(const QByteArray &baText, QString &strLine)
{
    const QList<QByteArray> lines = baText.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray baLine = lines.at(i).trimmed();
        bool bOk = !baLine.contains('\0');
        if (bOk && !baLine.isEmpty() && baLine.at(0) != ';' && baLine.at(0) != '#') {
            if (baLine.at(0) == '[') {
                bOk = baLine.endsWith(']');
            } else {
                const int nEquals = baLine.indexOf('=');
                const QByteArray baKey = baLine.left(nEquals).trimmed();
                bOk = nEquals > 0 && !baKey.isEmpty();
                for (int j = 0; bOk && j < baKey.size(); ++j)
                    bOk = baKey.at(j) != ' ' && baKey.at(j) != '\t' && baKey.at(j) != '"';
            }
        }
        if (!bOk) {
            strLine = QString::fromUtf8(lines.at(i));
            return i + 1;
        }
    }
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
    ZuPref::Status nStatus = ZuPref::NoError;
    QString strError;

    QString quotedPath() const { return ZuMessage::quoted(QDir::toNativeSeparators(strPath)); }
    // Whether the file may be read and written as it is now; sets the
    // status and the reason when it may not.
    bool checkFile();
    // Why a write of the file failed, as far as the system tells.
    QString writeFailureReason() const;
    bool write(bool bFlush);
};

bool ZuPrefPrivate::checkFile()
{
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
    int nLine = firstNonIniLine(baText, strLine);
    if (nLine == 0) {
        // QSettings keeps one parsed copy of each file for the process and
        // parses it anew when it changed: this reads what is there now.
        const QSettings probe(strPath, QSettings::IniFormat);
        if (probe.status() == QSettings::FormatError)
            nLine = -1;
    }
    if (nLine != 0) {
        nStatus = ZuPref::FormatError;
        const QString strWhere = nLine > 0 ? QStringLiteral(" (line %1 is %2)").arg(nLine).arg(ZuMessage::quoted(strLine))
                                           : QString();
        strError = QStringLiteral("the preference file %1 does not read as an INI file%2; it is left "
                                  "alone and nothing is stored in it")
                       .arg(quotedPath(), strWhere);
        return false;
    }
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

bool ZuPrefPrivate::write(bool bFlush)
{
#ifdef Q_OS_UNIX
    // The file is written through a new file put in its place: its mode,
    // owner and group are brought back afterwards.
    struct stat before;
    const QByteArray baPath = QFile::encodeName(strPath);
    const bool bExisted = ::stat(baPath.constData(), &before) == 0;
#endif
    bool bOk = pSettings->isWritable();
    if (bOk) {
        pSettings->sync();
        bOk = pSettings->status() == QSettings::NoError;
    }
    if (!bOk) {
        nStatus = ZuPref::WriteError;
        strError = QStringLiteral("the preference file %1 cannot be written (%2); the choice holds "
                                  "until the program ends")
                       .arg(quotedPath(), writeFailureReason());
        return false;
    }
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
    , m_pData(new ZuPrefPrivate)
{
    m_pData->strPath = strFilePath;
    if (m_pData->checkFile())
        m_pData->pSettings = new QSettings(strFilePath, QSettings::IniFormat);
}

ZuPref::~ZuPref()
{
    delete m_pData->pSettings;
    delete m_pData;
}

bool ZuPref::setValue(const QString &strKey, const QVariant &value, bool bSync)
{
    m_pData->mapSession.insert(strKey, value);
    bool bWritten = false;
    // A file refused at the start stays refused; one that has turned into
    // something else since is refused from now on, before QSettings reads
    // it again.
    if (m_pData->pSettings && m_pData->checkFile()) {
        m_pData->pSettings->setValue(strKey, value);
        bWritten = m_pData->write(bSync);
    }
    if (!bWritten)
        emit writeFailed(strKey, m_pData->strError);
    return bWritten;
}

QVariant ZuPref::value(const QString &strKey, const QVariant &defaultValue) const
{
    const QMap<QString, QVariant>::const_iterator it = m_pData->mapSession.constFind(strKey);
    if (it != m_pData->mapSession.constEnd())
        return it.value();
    if (m_pData->pSettings)
        return m_pData->pSettings->value(strKey, defaultValue);
    return defaultValue;
}

void ZuPref::sync()
{
    if (m_pData->pSettings && m_pData->checkFile())
        m_pData->write(false);
}

QString ZuPref::filePath() const
{
    return m_pData->strPath;
}

ZuPref::Status ZuPref::status() const
{
    return m_pData->nStatus;
}

QString ZuPref::errorString() const
{
    return m_pData->strError;
}
