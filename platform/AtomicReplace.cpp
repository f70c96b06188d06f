#include "AtomicReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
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

QString reasonBeforeWriting(const QFileInfo &target)
{
    if (!target.dir().exists())
        return QStringLiteral("the folder no longer exists");
    if (target.exists() && !target.isFile())
        return QStringLiteral("it is no longer a file");
    if (target.exists() && !target.isWritable())
        return QStringLiteral("the file is read-only");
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

QString replaceFileAtomically(const QString &path, const QByteArray &contents)
{
    const QFileInfo target(finalTarget(path));
    if (QString reason = reasonBeforeWriting(target); !reason.isEmpty())
        return reason;

    QSaveFile file(target.absoluteFilePath());
    file.setDirectWriteFallback(false);
    // Unbuffered, so that a short write shows in write()'s count instead of being lost
    // in a final flush whose failure commit() would not report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return reasonOf(file, target);
    if (target.exists())
        file.setPermissions(target.permissions());
    // An uncommitted QSaveFile removes its temporary file when it goes out of scope.
    if (file.write(contents) != contents.size() || !syncToDisk(file))
        return reasonOf(file, target);
    if (!file.commit())
        return reasonOf(file, target);
    return {};
}
