#include "AtomicReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The file a path finally names: a symbolic link is written through, so the link stays.
QString finalTarget(const QString &path)
{
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString reasonBeforeWriting(const QFileInfo &target, const FileStamp &expected)
{
    if (!target.dir().exists())
        return QStringLiteral("the folder no longer exists");
    if (target.exists() && !target.isFile())
        return QStringLiteral("it is no longer a file");
    // Checked before the file's own rights: on such a disk every file answers read-only.
    if (QStorageInfo(target.absolutePath()).isReadOnly())
        return QStringLiteral("the disk is read-only");
    if (target.exists() && !target.isWritable())
        return QStringLiteral("the file is read-only");
    // Another program's newer version of the file is not ours to overwrite.
    if (expected != FileStamp() && FileStamp::of(target.absoluteFilePath()) != expected)
        return QStringLiteral("the file was changed, moved or deleted by another program while the dialog was open");
    return {};
}

QString reasonOf(const QSaveFile &file, const QFileInfo &target)
{
    if (!QFileInfo(target.absolutePath()).isWritable())
        return QStringLiteral("the folder is read-only");
    if (file.error() == QFileDevice::ResourceError)
        return QStringLiteral("the disk is full");
    return QStringLiteral("writing failed (%1)").arg(file.errorString());
}

// QFileDevice reports no error for a write that stops part way, only a short count;
// writing the rest again makes the system say why (a full disk, most often).
bool writeAll(QSaveFile &file, const QByteArray &contents)
{
    qint64 written = 0;
    while (written < contents.size()) {
        const qint64 now = file.write(contents.constData() + written, contents.size() - written);
        if (now <= 0)
            return false;
        written += now;
    }
    return true;
}

// The new file is a new inode: the old one's owner and group go with it where the
// system allows (root saving a user's picture must not take it away from the user).
// QSaveFile copies the permission bits itself, but a change of owner may clear the
// set-user and set-group bits, so they are copied again afterwards.
void keepOwnership(QSaveFile &file, const QFileInfo &target)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &status) != 0)
        return;
    const bool ownerKept = ::fchown(file.handle(), status.st_uid, status.st_gid) == 0;
    if (!ownerKept && ::fchown(file.handle(), uid_t(-1), status.st_gid) != 0)
        return;
    file.setPermissions(target.permissions());
#else
    Q_UNUSED(file);
    Q_UNUSED(target);
#endif
}

// The data must be on the disk before the rename makes it the file: otherwise a full
// disk or a crash could still leave a cut-short picture behind.
bool syncToDisk(QSaveFile &file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

} // namespace

QString replaceFileAtomically(const QString &path, const QByteArray &contents, const FileStamp &expected)
{
    const QFileInfo target(finalTarget(path));
    if (QString reason = reasonBeforeWriting(target, expected); !reason.isEmpty())
        return reason;

    QSaveFile file(target.absoluteFilePath());
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a short write shows in write()'s count instead of being lost
    // in a final flush whose failure commit() would not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return reasonOf(file, target);
    if (target.exists())
        keepOwnership(file, target);
    // An uncommitted QSaveFile removes its temporary file when it goes out of scope.
    if (!writeAll(file, contents) || !syncToDisk(file))
        return reasonOf(file, target);
    if (!file.commit())
        return reasonOf(file, target);
    return {};
}
