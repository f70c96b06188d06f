// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What becomes of the old file's contents when a save puts the new file in its place.
enum class OldContents {
    Dropped, // gone with the last of the file's names
    KeptInTrash, // in the desktop's Trash, where the file manager can restore them from
};
