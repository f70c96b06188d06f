// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A tiny tmpfs mounted over a folder for the life of the object, so that a test can
// meet a full disk or a read-only one. Mounting needs root; check mounted().
class TmpfsMount
{
public:
    TmpfsMount(const QString &folder, const QString &options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return m_mounted; }
    // Makes the mounted file system read-only; true on success.
    bool remountReadOnly();

private:
    QString m_folder;
    bool m_mounted = false;
};
