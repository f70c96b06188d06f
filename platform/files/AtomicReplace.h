// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteSink.h"
#include "FileStamp.h"
#include "OldContents.h"

#include <QString>

#include <functional>

// Replaces the file at path by the contents write makes, whole or not at all, keeping
// the old file's owner, mode, ACL and extended attributes. write hands them to its sink
// piece by piece, on the calling thread, while the system already begins putting the
// first on the disk. Returns an empty string on success, else the reason in plain
// words; the file is then exactly as it was. A file that is no longer the version
// `expected` names, up to the moment it would be replaced, is left alone. What write
// throws leaves the file as it was and passes on. With old KeptInTrash, the old file
// is linked into the Trash before the rename, and its entry stays only once the new
// file has taken its place; where no link can be made the file is replaced all the
// same.
QString replaceFileAtomically(const QString &path, const std::function<void(ByteSink &)> &write,
                              const FileStamp &expected, OldContents old = OldContents::Dropped);
