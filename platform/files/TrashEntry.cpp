// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrashEntry.h"

#include "TemporaryFileRecord.h"
#include "TrashInfo.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than a Trash holds of one name.
constexpr int NameAttempts = 1000;

// Loops because write() may take only part of the text: each pass moves on by what was written. A
// call interrupted by a signal is repeated, and a result of 0 counts as failure, so the loop
// cannot spin without progress.
bool writeWhole(int descriptor, const QByteArray &text)
{
    const char *next = text.constData();
    size_t left = size_t(text.size());
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= size_t(written);
    }
    return true;
}

enum class Reserved { Yes, Taken, Failed };

// The info file made under name, in the record before it exists.
Reserved reserve(const TrashFolder &trash, const QByteArray &name, const QByteArray &text)
{
    int info = -1;
    {
        // The hold ends with this block, before the text is written, which may take several system
        // calls. The entry is already noted by then, so an ending that comes during the writing
        // still knows of it.
        const auto held = TemporaryFileRecord::hold();
        TemporaryFileRecord::noteTrashEntry(trash.info(), trash.files(), name);
        // O_EXCL makes the creation itself the claim on the name: of two programs trying the same
        // one, only one succeeds and the other gets EEXIST.
        info = ::openat(trash.info(), (name + TrashInfoSuffix).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (info < 0) {
            const int error = errno;
            TemporaryFileRecord::forgetTrashEntry();
            return error == EEXIST ? Reserved::Taken : Reserved::Failed;
        }
    }
    const bool written = writeWhole(info, text);
    // close() stands first so that the descriptor is closed even after a failed write, and because
    // it can itself report a write error.
    if (::close(info) == 0 && written)
        return Reserved::Yes;
    const auto held = TemporaryFileRecord::hold();
    TemporaryFileRecord::removeTrashEntry();
    return Reserved::Failed;
}

} // namespace

TrashEntry::TrashEntry(const TrashFolder &trash, int folder, const QByteArray &name, const QByteArray &absolutePath)
    : m_trash(trash)
{
    const QByteArray text = trashInfoText(absolutePath, std::time(nullptr));
    // This is -1 when the system gives no limit; trashName() then takes 255.
    const long longestName = ::fpathconf(trash.info(), _PC_NAME_MAX);
    for (int attempt = 1; attempt <= NameAttempts; ++attempt) {
        m_name = trashName(name, attempt, longestName);
        const Reserved reserved = reserve(trash, m_name, text);
        if (reserved == Reserved::Taken)
            continue;
        if (reserved == Reserved::Failed)
            return;
        const auto held = TemporaryFileRecord::hold();
        if (::linkat(folder, name.constData(), trash.files(), m_name.constData(), 0) == 0) {
            TemporaryFileRecord::trashLinked();
            m_made = true;
            return;
        }
        // Copied before the removal, whose own system calls may change errno. Only EEXIST leads to
        // another name; a failure such as EXDEV, from a Trash on another file system, would come
        // back for each name.
        const int error = errno;
        TemporaryFileRecord::removeTrashEntry();
        // A file left in the Trash without its info file holds the name.
        if (error != EEXIST)
            return;
    }
}

TrashEntry::~TrashEntry()
{
    if (!m_made || m_kept)
        return;
    const auto held = TemporaryFileRecord::hold();
    TemporaryFileRecord::removeTrashEntry();
}

// Two names of one file share device and inode, so equal numbers mean the entry is still that very
// file, not another put under its name.
bool TrashEntry::holds(const struct stat &status) const
{
    struct stat linked{};
    return m_made && ::fstatat(m_trash.files(), m_name.constData(), &linked, AT_SYMLINK_NOFOLLOW) == 0
        && linked.st_dev == status.st_dev && linked.st_ino == status.st_ino;
}

void TrashEntry::keep()
{
    const auto held = TemporaryFileRecord::hold();
    TemporaryFileRecord::forgetTrashEntry();
    // Without this the destructor would go on to remove the entry.
    m_kept = true;
}
