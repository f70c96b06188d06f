// SPDX-License-Identifier: GPL-3.0-or-later
#include "StaleTemporaryFiles.h"

#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far longer than any save takes between creating its file and locking it.
constexpr std::time_t FreshSeconds = 60;

bool isTemporaryName(const char *name)
{
    return std::strncmp(name, TemporaryFilePrefix, sizeof TemporaryFilePrefix - 1) == 0;
}

// Still empty and made a moment ago: a live save may be about to lock it.
bool mayBeBeingMade(const struct stat &status)
{
    return status.st_size == 0 && std::time(nullptr) - status.st_mtime < FreshSeconds;
}

void removeIfStale(int folder, const char *name)
{
    const int file = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat opened{}, named{};
    if (::fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && !mayBeBeingMade(opened)
        && ::flock(file, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlinkat(folder, name, 0);
    ::close(file);
}

} // namespace

void removeStaleTemporaryFiles(int folder)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR *entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        if (isTemporaryName(entry->d_name))
            removeIfStale(folder, entry->d_name);
    }
    ::closedir(entries);
}
