// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryFileRecord.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex recordLock;
// The descriptor is only borrowed, as nothing here closes it; -1 means no file is noted.
int notedFolder = -1;
QByteArray notedName;
bool notedRenamed = false;
// Neither note() nor forget() clears this, so endSaves() still answers Saved once the record is
// emptied.
bool anySaved = false;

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

TemporaryFileRecord::Ending TemporaryFileRecord::endSaves()
{
    // Never let go: the program ends while it holds the record.
    recordLock.lock();
    // After the rename the file no longer has the noted name, so only an unrenamed one is
    // unlinked.
    if (notedFolder >= 0 && !notedRenamed)
        ::unlinkat(notedFolder, notedName.constData(), 0);
    return anySaved ? Ending::Saved : Ending::NothingWritten;
}
