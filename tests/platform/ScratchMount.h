// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A small file system in memory mounted over a folder for the life of the object, so
// that a test can meet a full disk, a read-only one, or one without extended attributes
// (ramfs, as a FAT memory stick). Mounting needs root; check mounted().
class ScratchMount
{
public:
    ScratchMount(const QString &folder, const QString &options, const QString &type = QStringLiteral("tmpfs"));
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    // Makes the mounted file system read-only; true on success.
    bool remountReadOnly();

private:
    QString m_folder;
    bool m_mounted = false;
};
