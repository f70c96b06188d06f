// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

struct stat;

// What tells one version of a file from another: where it lives on the disk, its size
// and when it was last written. A file that another program rewrote or replaced while
// the dialog was open has a different stamp.
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNanoseconds = 0;

    // The stamp of the file a status describes.
    static FileStamp of(const struct stat &status);

    bool operator==(const FileStamp &) const = default;
};
