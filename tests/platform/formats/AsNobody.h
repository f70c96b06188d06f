// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What picture_file_tool said when run as the unprivileged user nobody.
struct ToolRun
{
    bool started = false; // false when privileges could not be dropped
    int exitStatus = -1;
    QString standardError;
};

// Runs picture_file_tool COMMAND PATH as nobody through setpriv. Root passes every
// permission check, so this is how the tests meet unreadable and unwritable files.
// The tool is copied into toolFolder first, which must be reachable by nobody.
ToolRun runToolAsNobody(const QString &toolFolder, const QString &command, const QString &path);

// True when the tests run as root, so that they can drop privileges and mount.
bool runningAsRoot();
