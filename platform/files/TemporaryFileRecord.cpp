// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryFileRecord.h"

#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr char TrashInfoSuffix[] = ".trashinfo";

// Names are copied in, not allocated: noting allocates nothing while the record is
// held, and removing needs no allocation either, so no allocator's failure or crash can
// come with the record in this thread's hands, and a signal handler can end the saves.
using Name = char[NAME_MAX + 1];

// False, and nothing copied, for a name too long for any folder: such a file cannot
// be created, so there is nothing to note.
bool copyName(Name &into, const QByteArray &name, const char *suffix = "")
{
    const size_t suffixLength = std::strlen(suffix);
    if (size_t(name.size()) + suffixLength > NAME_MAX)
        return false;
    std::memcpy(into, name.constData(), size_t(name.size()));
    std::memcpy(into + name.size(), suffix, suffixLength + 1);
    return true;
}

TemporaryFileRecord::Lock recordLock;
int notedFolder = -1;
Name notedName = {};
bool notedRenamed = false;
bool anySaved = false;
int trashInfoFolder = -1;
int trashFilesFolder = -1;
Name trashName = {};
Name trashInfoName = {};
bool trashLinkMade = false;
std::atomic<bool> takenForGood{false};

// Its file first: what may be left between the two is an info file without its file,
// as while the entry is made, which readers of the Trash already pass over.
void unlinkTrashEntry()
{
    if (trashLinkMade)
        ::unlinkat(trashFilesFolder, trashName, 0);
    ::unlinkat(trashInfoFolder, trashInfoName, 0);
}

TemporaryFileRecord::Ending removeUnrenamed()
{
    if (notedFolder >= 0 && !notedRenamed)
        ::unlinkat(notedFolder, notedName, 0);
    // The old picture is still in its place: the Trash has nothing to keep.
    if (trashInfoFolder >= 0 && !notedRenamed)
        unlinkTrashEntry();
    return anySaved ? TemporaryFileRecord::Ending::Saved : TemporaryFileRecord::Ending::NothingWritten;
}

} // namespace

void TemporaryFileRecord::Lock::lock()
{
    while (m_taken.test_and_set(std::memory_order_acquire))
        ::sched_yield();
}

bool TemporaryFileRecord::Lock::try_lock()
{
    return !m_taken.test_and_set(std::memory_order_acquire);
}

void TemporaryFileRecord::Lock::unlock()
{
    m_taken.clear(std::memory_order_release);
}

std::unique_lock<TemporaryFileRecord::Lock> TemporaryFileRecord::hold()
{
    return std::unique_lock<Lock>(recordLock);
}

void TemporaryFileRecord::note(int folder, const QByteArray &name)
{
    notedFolder = copyName(notedName, name) ? folder : -1;
    notedRenamed = false;
}

void TemporaryFileRecord::renamed()
{
    notedRenamed = true;
    anySaved = true;
}

void TemporaryFileRecord::forget()
{
    notedFolder = -1;
    notedRenamed = false;
}

void TemporaryFileRecord::noteTrashEntry(int infoFolder, int filesFolder, const QByteArray &name)
{
    const bool fits = copyName(trashName, name) && copyName(trashInfoName, name, TrashInfoSuffix);
    trashInfoFolder = fits ? infoFolder : -1;
    trashFilesFolder = filesFolder;
    trashLinkMade = false;
}

void TemporaryFileRecord::trashLinked()
{
    trashLinkMade = true;
}

void TemporaryFileRecord::forgetTrashEntry()
{
    trashInfoFolder = -1;
    trashLinkMade = false;
}

void TemporaryFileRecord::removeTrashEntry()
{
    if (trashInfoFolder >= 0)
        unlinkTrashEntry();
    forgetTrashEntry();
}

TemporaryFileRecord::Ending TemporaryFileRecord::endSaves()
{
    // Never let go: the program ends while it holds the record.
    recordLock.lock();
    takenForGood = true;
    return removeUnrenamed();
}

std::optional<TemporaryFileRecord::Ending> TemporaryFileRecord::endSavesUnlessEnded()
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (!recordLock.try_lock()) {
        if (takenForGood)
            return std::nullopt;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 1)
            break;
        ::sched_yield();
    }
    takenForGood = true;
    return removeUnrenamed();
}

void TemporaryFileRecord::keepForGood(std::unique_lock<Lock> held)
{
    takenForGood = true;
    held.release();
}
