// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrashFolder.h"

#include <QByteArray>
#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only for walking and for the *at calls: a folder the user may enter but not list is
// still a step of the way.
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

struct stat statusOf(int descriptor)
{
    struct stat status{};
    if (::fstat(descriptor, &status) != 0)
        status.st_mode = 0;
    return status;
}

// The folder name inside parent, made for the user alone when missing, and never a link.
int openOrMakeFolder(int parent, const char *name)
{
    int folder = ::openat(parent, name, FolderFlags | O_NOFOLLOW);
    if (folder < 0 && errno == ENOENT && (::mkdirat(parent, name, 0700) == 0 || errno == EEXIST))
        folder = ::openat(parent, name, FolderFlags | O_NOFOLLOW);
    // With O_PATH a link would be opened as itself rather than refused.
    if (folder >= 0 && !S_ISDIR(statusOf(folder).st_mode)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

int ownFolderOrNone(int folder)
{
    if (folder >= 0 && statusOf(folder).st_uid != ::geteuid()) {
        ::close(folder);
        return -1;
    }
    return folder;
}

QByteArray dataHome()
{
    const QByteArray configured = qgetenv("XDG_DATA_HOME");
    if (configured.startsWith('/'))
        return configured;
    const QByteArray home = qgetenv("HOME");
    return home.startsWith('/') ? home + "/.local/share" : QByteArray();
}

// The home Trash when the data folder is, or would be made, on device; -1 otherwise.
// The data folder is the user's own setting, so links on the way to it are followed;
// the Trash folder inside it is not taken through one.
int homeTrash(dev_t device, bool &onHomeFileSystem)
{
    onHomeFileSystem = false;
    const QByteArray home = dataHome();
    if (home.isEmpty())
        return -1;
    FileDescriptor folder(::open("/", FolderFlags));
    for (const QByteArray &step : home.split('/')) {
        if (step.isEmpty() || !folder.isOpen())
            continue;
        int next = ::openat(folder.get(), step.constData(), FolderFlags);
        if (next < 0 && errno == ENOENT) {
            // What is made now lands on the file system of the deepest folder there is.
            if (statusOf(folder.get()).st_dev != device)
                return -1;
            onHomeFileSystem = true;
            next = openOrMakeFolder(folder.get(), step.constData());
        }
        folder.reset(next);
    }
    if (!folder.isOpen())
        return -1;
    onHomeFileSystem = statusOf(folder.get()).st_dev == device;
    if (!onHomeFileSystem)
        return -1;
    const int trash = openOrMakeFolder(folder.get(), "Trash");
    if (trash >= 0 && statusOf(trash).st_dev != device) {
        ::close(trash);
        return -1;
    }
    return trash;
}

// The top folder of the file system the open folder is on: its last ancestor on device.
int topFolder(int folder, dev_t device)
{
    int top = ::openat(folder, ".", FolderFlags);
    while (top >= 0) {
        const int parent = ::openat(top, "..", FolderFlags);
        if (parent < 0)
            break;
        const struct stat here = statusOf(top), above = statusOf(parent);
        if (above.st_dev != device || (above.st_dev == here.st_dev && above.st_ino == here.st_ino)) {
            ::close(parent);
            break;
        }
        ::close(top);
        top = parent;
    }
    return top;
}

int fileSystemTrash(int folder, dev_t device)
{
    const FileDescriptor top(topFolder(folder, device));
    if (!top.isOpen())
        return -1;
    const QByteArray user = QByteArray::number(::geteuid());
    // The administrator's shared Trash: sticky, so that no user can remove or rename
    // another's folder in it.
    const FileDescriptor shared(::openat(top.get(), ".Trash", FolderFlags | O_NOFOLLOW));
    if (shared.isOpen()) {
        const struct stat status = statusOf(shared.get());
        if (S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0)
            if (const int own = ownFolderOrNone(openOrMakeFolder(shared.get(), user.constData())); own >= 0)
                return own;
    }
    return ownFolderOrNone(openOrMakeFolder(top.get(), (".Trash-" + user).constData()));
}

int trashFor(int folder, dev_t device)
{
    bool onHomeFileSystem = false;
    const int home = homeTrash(device, onHomeFileSystem);
    // A file on the home file system goes to the home Trash or nowhere.
    return home >= 0 || onHomeFileSystem ? home : fileSystemTrash(folder, device);
}

int partOf(int trash, const char *name)
{
    return trash >= 0 ? openOrMakeFolder(trash, name) : -1;
}

} // namespace

TrashFolder::TrashFolder(int folder, dev_t device)
    : m_trash(trashFor(folder, device))
    , m_files(partOf(m_trash.get(), "files"))
    , m_info(partOf(m_trash.get(), "info"))
{ }
