// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryFileRecord.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex recordLock;
int notedFolder = -1;
QByteArray notedName;
bool notedRenamed = false;
bool anySaved = false;
int trashInfoFolder = -1;
int trashFilesFolder = -1;
QByteArray trashName;
bool trashLinkMade = false;

// Its file first: what may be left between the two is an info file without its file,
// as while the entry is made, which readers of the Trash already pass over.
void unlinkTrashEntry()
{
    if (trashLinkMade)
        ::unlinkat(trashFilesFolder, trashName.constData(), 0);
    ::unlinkat(trashInfoFolder, (trashName + ".trashinfo").constData(), 0);
}

} // namespace

std::unique_lock<std::mutex> TemporaryFileRecord::hold()
{
    return std::unique_lock<std::mutex>(recordLock);
}

void TemporaryFileRecord::note(int folder, const QByteArray &name)
{
    notedFolder = folder;
    notedName = name;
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
    trashInfoFolder = infoFolder;
    trashFilesFolder = filesFolder;
    trashName = name;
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
    if (notedFolder >= 0 && !notedRenamed)
        ::unlinkat(notedFolder, notedName.constData(), 0);
    // The old picture is still in its place: the Trash has nothing to keep.
    if (trashInfoFolder >= 0 && !notedRenamed)
        unlinkTrashEntry();
    return anySaved ? Ending::Saved : Ending::NothingWritten;
}
