// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OldContents.h"
#include "PictureCodec.h"

#include <QString>

#include <functional>

// Reads the picture at path, deciding its format by content. Throws RuntimeError with
// a sentence for the user when the file is missing, not a picture Vorlix reads,
// damaged, cut short or too large.
Picture LoadPicture(const QString &path);

// The same from bytes already read; path only names the file in messages.
Picture decodePicture(const QByteArray &data, const QString &path);

// The file contents the picture is saved as: the format and the variant of it that it
// was read as. Throws RuntimeError when it cannot be encoded.
QByteArray encodePicture(const Picture &picture, const QString &path);

// Replaces the file at path by the picture, whole or not at all: the new contents are
// encoded, written beside the file as they are made, and renamed over it only once
// every byte is on the disk. A symbolic link keeps pointing at the replaced file.
// Throws RuntimeError, with the file left as it was, when that cannot be done.
// encoded, when given, runs once the last of the new contents is made, before the
// disk is asked to confirm them. old says whether the old contents go to the Trash.
// Safe on any thread, for a picture no other thread writes meanwhile. A picture handed
// over (moved in) lets its pixels go as the encoder no longer needs them.
void SavePicture(Picture picture, const QString &path, const std::function<void()> &encoded = {},
                 OldContents old = OldContents::Dropped);
