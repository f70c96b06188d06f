// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileStamp.h"

#include <QByteArray>
#include <QString>

// The whole of the picture file at path, and in stamp the file it was read from.
// Throws RuntimeError, with the reason in plain words, for anything that is not a
// regular file of a size a picture can have, or that cannot be read.
QByteArray readWholeFile(const QString &path, FileStamp &stamp);
