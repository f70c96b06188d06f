#include "FileStamp.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

FileStamp FileStamp::of(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? of(status) : FileStamp();
#else
    FileStamp stamp;
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.modifiedNanoseconds = info.lastModified(QTimeZone::UTC).toMSecsSinceEpoch() * 1'000'000;
    return stamp;
#endif
}

#ifdef Q_OS_UNIX
FileStamp FileStamp::ofOpenFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? of(status) : FileStamp();
}

FileStamp FileStamp::of(const struct stat &status)
{
    FileStamp stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modifiedNanoseconds = std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return stamp;
}
#endif
