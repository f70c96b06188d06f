// SPDX-License-Identifier: GPL-3.0-or-later
#include "WholeFile.h"

#include "FileDescriptor.h"
#include "PictureCodec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

const QString Folder = QStringLiteral("it is a folder, not a picture file");
const QString NotEnoughMemory = QStringLiteral("there is not enough memory to open it");

// No picture within the limits needs more: the largest one taken, uncompressed at the
// deepest kind read (16 bits a channel, four channels), with room for its headers and
// metadata. 250 megapixels x 8 bytes + 64 MiB = 2,067,108,864 bytes, about 1.9 GiB.
constexpr qint64 DeepestBytesPerPixel = 8;
constexpr qint64 HeadersAndMetadata = qint64(64) << 20;
constexpr qint64 MaxFileBytes = MaxPicturePixels * DeepestBytesPerPixel + HeadersAndMetadata;

// The first read of a file whose size the system does not tell; each further one doubles.
constexpr qsizetype UnknownSizeStep = 64 * 1024;

QString tooLargeFile(qint64 bytes)
{
    return QStringLiteral("the file is too large (%1 bytes; no picture Vorlix takes needs more than %2 bytes)")
        .arg(bytes)
        .arg(MaxFileBytes);
}

QString reasonForOpenError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case ELOOP:
        return QStringLiteral("too many levels of symbolic links");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case EISDIR:
        return Folder;
    case ENOMEM:
        return NotEnoughMemory;
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open");
    case EIO:
        return QStringLiteral("the disk could not be read");
    default:
        return QStringLiteral("the file cannot be opened");
    }
}

// What a path that is not a regular file names, in plain words; empty for a regular file.
QString reasonForKind(const struct stat &status, int fd)
{
    if (S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return Folder;
    if (S_ISFIFO(status.st_mode)) {
        struct statfs filesystem{};
        // /dev/stdin and the like, from a pipe: there is no file to write the result to.
        if (fd >= 0 && ::fstatfs(fd, &filesystem) == 0 && filesystem.f_type == PIPEFS_MAGIC)
            return QStringLiteral("it is a pipe from another program, not a picture file");
        return QStringLiteral("it is a named pipe (FIFO), not a picture file");
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QStringLiteral("it is a device, not a picture file");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("it is a socket, not a picture file");
    return QStringLiteral("it is not a picture file");
}

} // namespace

const QString NoSuchFile = QStringLiteral("there is no such file");

// Opened without waiting (a pipe with no writer must not hold the program) and looked
// at through the descriptor, so that what is read is the very file judged, and its
// stamp names that file.
QString readWholeFile(const QString &path, QByteArray &contents, FileStamp &stamp)
{
    const QByteArray name = QFile::encodeName(path);
    const FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT)
            return NoSuchFile;
        // A socket cannot be opened at all; a device without its driver neither.
        struct stat status{};
        if (error == ENXIO && ::stat(name.constData(), &status) == 0)
            return reasonForKind(status, -1);
        return reasonForOpenError(error);
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0)
        return QStringLiteral("the file cannot be opened");
    if (const QString reason = reasonForKind(status, file.get()); !reason.isEmpty())
        return reason;
    if (status.st_size > MaxFileBytes)
        return tooLargeFile(status.st_size);
    stamp = FileStamp::of(status);

    // Files of /proc and /sys say they hold nothing and yet have contents: a size of 0
    // is read to the end, within the same cap, and only what it holds decides.
    const bool sizeKnown = status.st_size > 0;
    QByteArray data;
    qsizetype done = 0;
    for (;;) {
        if (done == data.size()) {
            if (sizeKnown && done == qsizetype(status.st_size))
                break;
            if (done > MaxFileBytes)
                return tooLargeFile(done);
            try {
                data.resize(
                    sizeKnown ? qsizetype(status.st_size)
                              : std::min<qsizetype>(std::max<qsizetype>(2 * done, UnknownSizeStep), MaxFileBytes + 1));
            } catch (const std::bad_alloc &) {
                return NotEnoughMemory;
            }
        }
        const ssize_t got = ::read(file.get(), data.data() + done, size_t(data.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QStringLiteral("the file cannot be read");
        if (got == 0)
            break; // cut while being read: the stamp no longer matches, so it is never saved over
        done += got;
    }
    data.truncate(done);
    if (data.isEmpty())
        return QStringLiteral("the file is empty");
    contents = std::move(data);
    return {};
}
