// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileDescriptor.h"

#include <sys/types.h>

// The Trash that desktops share for files on one file system, open at its two folders:
// files/ holds what was thrown away under its Trash name, info/ says where each came
// from. For the file system of the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share) that is its Trash folder; for another, $topdir/.Trash/$uid when the
// administrator made $topdir/.Trash (a sticky folder, not a link), else
// $topdir/.Trash-$uid. Missing folders are made, for the user alone.
//
// Every step from the top folder down is opened without following a link and checked
// once open, so that a link or a folder another user planted in a shared top folder
// never leads the old picture, or our writes, elsewhere.
class TrashFolder
{
public:
    // The Trash for a file in the open folder, on device; not open when there is none
    // the user may use.
    TrashFolder(int folder, dev_t device);

    bool isOpen() const { return m_files.isOpen() && m_info.isOpen(); }
    int files() const { return m_files.get(); }
    int info() const { return m_info.get(); }

private:
    FileDescriptor m_trash;
    FileDescriptor m_files;
    FileDescriptor m_info;
};
