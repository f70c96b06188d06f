// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteSink.h"
#include "FileStamp.h"
#include "OldContents.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The moments of a replacement another save can meet it at, for a caller that must
// act between its steps.
enum class ReplaceMoment {
    NewFileReady, // written in full beside the old file, with its attributes, on the disk
    Locked, // the old file locked, its version not yet checked again
};

// Replaces the file at path by contents, whole or not at all, keeping the old file's
// owner, mode, ACL and extended attributes. Returns an empty string on success, else
// the reason in plain words; the file is then exactly as it was. A file that is no
// longer the version `expected` names, up to the moment it would be replaced, is left
// alone. atMoment, when given, is called at each ReplaceMoment. With old
// KeptInTrash, the old file is linked into the Trash before the rename, and its entry
// stays only once the new file has taken its place; where no link can be made the file
// is replaced all the same.
QString replaceFileAtomically(const QString &path, const QByteArray &contents, const FileStamp &expected,
                              const std::function<void(ReplaceMoment)> &atMoment = {},
                              OldContents old = OldContents::Dropped);

// The same with the contents written as write makes them: write hands them to its sink
// piece by piece, on the calling thread, while the system already begins putting the
// first on the disk. What write throws leaves the file as it was and passes on.
QString replaceFileAtomically(const QString &path, const std::function<void(ByteSink &)> &write,
                              const FileStamp &expected, const std::function<void(ReplaceMoment)> &atMoment = {},
                              OldContents old = OldContents::Dropped);
