// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

// A small file system in memory mounted over a folder for the life of the object, so
// that a test can meet a full disk, a read-only one, or one without extended attributes
// (ramfs, as a FAT memory stick). Mounting needs root; check mounted().
class ScratchMount
{
public:
    ScratchMount(const QString &folder, const QString &options, const QString &type = QStringLiteral("tmpfs"));
    // An exFAT file system made in the file image (mkfs.exfat, from exfatprogs) and
    // mounted through a loop device by exfat-fuse, for a kernel without exFAT of its
    // own: exFAT cannot give a file a second name, as a memory stick cannot.
    static std::unique_ptr<ScratchMount> exfatImage(const QString &folder, const QString &image);
    ~ScratchMount();
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    // Makes the mounted file system read-only; true on success.
    bool remountReadOnly();

private:
    ScratchMount(const QString &folder, const QString &options, const QString &type, const QString &source);
    // Not mounted.
    explicit ScratchMount(const QString &folder);

    QString m_folder;
    bool m_mounted = false;
};
