// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TrashFolder.h"

#include <QByteArray>

struct stat;

// The old picture kept in the Trash as a second name of its file, so that nothing is
// copied: the info file is made first, which takes the Trash name for us, then the
// file is linked beside it. Until kept, the entry is noted in the TemporaryFileRecord,
// so that an early end removes it with the temporary file, and it is removed when it
// goes: a save that does not replace the picture leaves no Trash entry.
class TrashEntry
{
public:
    // Links the file name in the open folder, which is at absolutePath, into trash.
    // Where no link can be made (a file system without them, a Trash elsewhere), there
    // is no entry, and nothing of one is left.
    TrashEntry(const TrashFolder &trash, int folder, const QByteArray &name, const QByteArray &absolutePath);
    ~TrashEntry();
    TrashEntry(const TrashEntry &) = delete;
    TrashEntry &operator=(const TrashEntry &) = delete;

    bool made() const { return m_made; }
    // The entry's file is the file status describes.
    bool holds(const struct stat &status) const;
    // The new picture has taken the old one's place: the entry stays.
    void keep();

private:
    const TrashFolder &m_trash;
    QByteArray m_name;
    bool m_made = false;
    bool m_kept = false;
};
