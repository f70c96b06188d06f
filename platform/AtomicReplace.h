#pragma once

#include "FileStamp.h"

#include <QByteArray>
#include <QString>

// Replaces the file at path by contents, whole or not at all. Returns an empty string
// on success, else the reason in plain words; the file is then exactly as it was.
// With an expected stamp, a file that is no longer the version it names is left alone.
QString replaceFileAtomically(const QString &path, const QByteArray &contents, const FileStamp &expected = {});
