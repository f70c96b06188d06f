// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicReplace.h"

#include "FileAttributes.h"
#include "FileDescriptor.h"
#include "StaleTemporaryFiles.h"
#include "TemporaryFileRecord.h"
#include "TrashEntry.h"
#include "TrashFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString ChangedByAnother
    = QStringLiteral("the file was changed, moved or deleted by another program while the dialog was open");

// The file a path finally names: a symbolic link is written through, so the link stays.
QString finalTarget(const QString &path)
{
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString reasonBeforeWriting(const QByteArray &folder, const QByteArray &file, const FileStamp &expected)
{
    struct stat status{};
    if (::stat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return QStringLiteral("the folder no longer exists");
    const bool exists = ::stat(file.constData(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
        return QStringLiteral("it is no longer a file");
    // Checked before the file's own rights: on such a disk every file answers read-only.
    struct statvfs disk{};
    if (::statvfs(folder.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0)
        return QStringLiteral("the disk is read-only");
    if (exists && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("the file is read-only");
    // Another program's newer version of the file is not ours to overwrite; found
    // here, nothing is written at all.
    if ((exists ? FileStamp::of(status) : FileStamp()) != expected)
        return ChangedByAnother;
    return {};
}

QString reasonFor(int error, const QByteArray &folder)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("the disk is full");
    if (error == EROFS)
        return QStringLiteral("the disk is read-only");
    struct stat status{};
    if (::stat(folder.constData(), &status) != 0)
        return QStringLiteral("the folder no longer exists");
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("the folder is read-only");
    return QStringLiteral("writing failed (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

// Hidden, and short whatever the picture's own name is: that name may already be as
// long as the folder allows, so nothing can be added to it.
QByteArray temporaryName(long longestName)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(TemporaryFilePrefix);
    qsizetype length = name.size() + 10;
    if (longestName > 0 && longestName < length) {
        name = ".";
        length = longestName;
    }
    while (name.size() < length)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

// The new file beside the old one, until the rename makes it the file; removed on
// every other way out.
class TemporaryFile
{
public:
    explicit TemporaryFile(int folder)
        : m_folder(folder)
    {
        const long longestName = ::fpathconf(folder, _PC_NAME_MAX);
        // Only the owner may look at it until the old file's rights are copied.
        for (int attempt = 0; attempt < 100 && m_descriptor < 0; ++attempt) {
            m_name = temporaryName(longestName);
            const auto held = TemporaryFileRecord::hold();
            TemporaryFileRecord::note(folder, m_name);
            m_descriptor = ::openat(folder, m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            m_error = m_descriptor < 0 ? errno : 0;
            if (m_descriptor < 0) {
                TemporaryFileRecord::forget();
                if (m_error != EEXIST)
                    break;
            }
        }
        // Held until the rename: the next save in this folder removes only the files
        // that no running save holds, those a killed one left.
        if (m_descriptor >= 0)
            ::flock(m_descriptor, LOCK_EX | LOCK_NB);
    }
    ~TemporaryFile()
    {
        if (m_descriptor < 0)
            return;
        const auto held = TemporaryFileRecord::hold();
        ::close(m_descriptor);
        if (!m_renamed)
            ::unlinkat(m_folder, m_name.constData(), 0);
        TemporaryFileRecord::forget();
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int descriptor() const { return m_descriptor; }
    // The errno of the failed creation, 0 when the file exists.
    int error() const { return m_error; }

    bool renameTo(const QByteArray &name)
    {
        const auto held = TemporaryFileRecord::hold();
        m_renamed = ::renameat(m_folder, m_name.constData(), m_folder, name.constData()) == 0;
        if (!m_renamed)
            return false;
        TemporaryFileRecord::renamed();
        // It is the picture now: another save of this version must be able to lock it.
        ::flock(m_descriptor, LOCK_UN);
        return true;
    }

private:
    int m_folder;
    QByteArray m_name;
    int m_descriptor = -1;
    int m_error = 0;
    bool m_renamed = false;
};

// A write that stops part way is continued, so that the system says why it stopped
// (a full disk, most often) instead of the picture being cut short.
int writeAll(int descriptor, const char *next, size_t left)
{
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        next += written;
        left -= size_t(written);
    }
    return 0;
}

struct WriteFailure
{
    int error;
};

// The new file's contents as they come. Every few megabytes written, the system is
// asked to begin putting them on the disk, without waiting for it: the sync before the
// rename then finds little left to do.
class NewFileSink : public ByteSink
{
public:
    explicit NewFileSink(int descriptor)
        : m_descriptor(descriptor)
    { }

    void append(const char *data, qsizetype size) override
    {
        if (const int error = writeAll(m_descriptor, data, size_t(size)))
            throw WriteFailure{error};
        m_written += size;
        if (m_written - m_writeBackFrom >= WriteBackStep) {
            // Only a head start: where the file system cannot, the sync does it all.
            ::sync_file_range(m_descriptor, m_writeBackFrom, m_written - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
            m_writeBackFrom = m_written;
        }
    }

private:
    static constexpr off_t WriteBackStep = 8 << 20;

    int m_descriptor;
    off_t m_written = 0;
    off_t m_writeBackFrom = 0;
};

// Without following a link or waiting on a pipe that took the file's place; a file we
// may write but not read is still opened, for its lock.
int openOldFile(int folder, const QByteArray &name)
{
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const int readable = ::openat(folder, name.constData(), O_RDONLY | flags);
    return readable >= 0 || errno != EACCES ? readable : ::openat(folder, name.constData(), O_WRONLY | flags);
}

// Another save of this file holds the lock only from its last check to its rename;
// a lock held for longer belongs to some other program, which is not waited for.
// A file system that cannot lock at all leaves the check to stand alone.
bool lockedInTime(int descriptor)
{
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The locked file is still the expected version, and still the one the name leads to.
bool stillTheExpectedVersion(int old, int folder, const QByteArray &name, const FileStamp &expected)
{
    struct stat locked{}, named{};
    return ::fstat(old, &locked) == 0 && FileStamp::of(locked) == expected
        && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && FileStamp::of(named) == expected;
}

} // namespace

QString replaceFileAtomically(const QString &path, const std::function<void(ByteSink &)> &write,
                              const FileStamp &expected, OldContents oldContents)
{
    const QFileInfo target(finalTarget(path));
    const QByteArray folderPath = QFile::encodeName(target.absolutePath());
    const QByteArray name = QFile::encodeName(target.fileName());
    if (QString reason = reasonBeforeWriting(folderPath, QFile::encodeName(target.absoluteFilePath()), expected);
        !reason.isEmpty())
        return reason;

    const FileDescriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return reasonFor(errno, folderPath);
    // Opened before anything is written: a second save of the same version opens the
    // same file, and whichever of the two takes its lock second finds the name leading
    // elsewhere. The rights are copied from the file whose version is checked.
    const FileDescriptor old(openOldFile(folder.get(), name));
    struct stat oldStatus{};
    if (!old.isOpen() || ::fstat(old.get(), &oldStatus) != 0 || FileStamp::of(oldStatus) != expected)
        return ChangedByAnother;

    removeStaleTemporaryFiles(folder.get());
    TemporaryFile temporary(folder.get());
    if (temporary.error() != 0)
        return reasonFor(temporary.error(), folderPath);
    int error = 0;
    try {
        NewFileSink sink(temporary.descriptor());
        write(sink);
    } catch (const WriteFailure &failure) {
        error = failure.error;
    }
    if (error == 0)
        error = copyFileAttributes(old.get(), oldStatus, temporary.descriptor());
    // Contents and attributes reach the disk before the rename makes them the file, so
    // that a crash cannot leave a cut-short picture behind.
    if (error == 0 && ::fsync(temporary.descriptor()) != 0)
        error = errno;
    if (error != 0)
        return reasonFor(error, folderPath);

    // Linked before the lock is waited for, and checked with the version: a save that
    // does not replace the picture takes its entry away again.
    std::optional<TrashFolder> trash;
    std::optional<TrashEntry> kept;
    if (oldContents == OldContents::KeptInTrash) {
        trash.emplace(folder.get(), oldStatus.st_dev);
        if (trash->isOpen())
            kept.emplace(*trash, folder.get(), name, QFile::encodeName(target.absoluteFilePath()));
    }
    if (!lockedInTime(old.get()))
        return QStringLiteral("the file is locked by another program");
    if (!stillTheExpectedVersion(old.get(), folder.get(), name, expected)
        || (kept && kept->made() && !kept->holds(oldStatus)))
        return ChangedByAnother;
    if (!temporary.renameTo(name))
        return reasonFor(errno, folderPath);
    if (kept)
        kept->keep();
    ::flock(old.get(), LOCK_UN);

    // The rename is only a change of the folder: until the folder is on the disk too, a
    // power cut could bring the old picture back after success was reported. Some
    // network and user-space file systems cannot sync a folder at all (EINVAL); there
    // the rename is as safe as they make it.
    if (::fsync(folder.get()) != 0 && errno != EINVAL) {
        const int syncError = errno;
        return QStringLiteral("the disk did not confirm the new picture (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(syncError)));
    }
    return {};
}
