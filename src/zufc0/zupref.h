#ifndef ZUPREF_H
#define ZUPREF_H

#include "zufc0global.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

class ZuPrefPrivate;

//! The host's preference store: key/value pairs in an INI file.
//!
//! Every value stored is written to the file at once. A value that cannot
//! be written still holds for the rest of the session (value() returns it),
//! and the failure is told three ways: setValue() returns false, status()
//! and errorString() say why, and writeFailed() is emitted.
//!
//! The store reads and writes a regular file of at most MaxFileSize bytes
//! that reads as INI, or a file that is not there yet. Anything else (a
//! FIFO, a device, a folder, a larger file, a file that does not parse as
//! INI, one that cannot be read) is refused as it stands: it is neither
//! read nor written, so a wrong path never damages the file it names. A
//! file that is rewritten keeps its permissions, owner and group.
//!
//! A rewrite keeps every section and value, not the file's layout, so a
//! file with a line that a rewrite would lose is refused too, and
//! errorString() names the first such line as path:line: a comment (";" or
//! "#" first, or ";" after an unquoted value), a line that is neither
//! [section] nor key=value, an empty or repeated section, a key given
//! twice, a value that runs on into the next line. The file is read and
//! written as UTF-8 text.
//!
//! A write reported as failed left the file byte for byte as it was; the
//! new text is put in place whole or not at all.
class ZUFC0_EXPORT ZuPref : public QObject
{
    Q_OBJECT

public:
    //! What the store found at its file, or why its last write failed.
    enum Status {
        NoError,        //!< the file is usable and the last write, if any, succeeded
        WriteError,     //!< the last write failed; the file is as it was
        NotRegularFile, //!< refused: the path names a FIFO, a device, a folder or the like
        FileTooLarge,   //!< refused: the file is larger than MaxFileSize
        FormatError,    //!< refused: the file does not read as an INI file, or a rewrite would lose a line of it
        ReadError       //!< refused: the file is there but cannot be read
    };
    Q_ENUM(Status)

    //! The largest file, in bytes, that the store reads or writes.
    static const qint64 MaxFileSize = 1024 * 1024;

    //! A store on the INI file \a strFilePath, which is read (or refused)
    //! here.
    explicit ZuPref(const QString &strFilePath, QObject *pParent = nullptr);
    //! Writes nothing: every value was written when it was stored.
    ~ZuPref() override;

    //! Stores \a value under \a strKey and writes the file at once; with
    //! \a bSync the file's data are also flushed to storage before the call
    //! returns (where the system allows it). True when the file holds the value; false when it
    //! could not be written, in which case the value still holds for this
    //! store, status() and errorString() say why and writeFailed() has been
    //! emitted.
    //! \sa writeFailed()
    bool setValue(const QString &strKey, const QVariant &value, bool bSync);
    //! The value stored under strKey, or defaultValue when there is none.
    QVariant value(const QString &strKey, const QVariant &defaultValue = QVariant()) const;
    //! Writes the file again (a no-op when every value is written).
    void sync();

    //! The file's path as given.
    QString filePath() const;
    //! NoError, the reason the file is refused, or WriteError after a failed write.
    Status status() const;
    //! A sentence for the user that names the file and says what failed; empty with NoError.
    QString errorString() const;

Q_SIGNALS:
    //! A value could not be written: \a strKey is its key and \a strReason the
    //! sentence that errorString() returns. Emitted by every setValue() that
    //! returns false.
    void writeFailed(const QString &strKey, const QString &strReason);

private:
    Q_DISABLE_COPY(ZuPref)

    ZuPrefPrivate *const d;
};

#endif // ZUPREF_H
