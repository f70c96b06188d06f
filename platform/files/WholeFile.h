// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileStamp.h"

#include <QByteArray>
#include <QString>

// Reads the whole of the picture file at path into contents, and in stamp the file it
// was read from. Returns an empty string on success, else the reason in plain words,
// for anything that is not a regular file of a size a picture can have, or that cannot
// be read.
QString readWholeFile(const QString &path, QByteArray &contents, FileStamp &stamp);

// The reason for a path that names nothing at all, which may be a slip in the command
// itself rather than anything the file did.
extern const QString NoSuchFile;
