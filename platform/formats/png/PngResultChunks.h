// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PngChunks.h"
#include "PngVariant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

// Which of a PNG's chunks the swirled result carries, and in what form.

// Chunks whose meaning does not depend on where the pixels are, so they hold for the
// swirled picture, though most are marked unsafe to copy for editors that do not know
// them. Of the rest, only those marked safe to copy are kept; a digital signature
// (dSIG) signs the old file and is dropped.
bool keptForResult(const PngChunkView &chunk);

// A kept chunk as the upright picture has it: a picture turned upright from a
// sideways orientation has its pixel aspect (pHYs, sCAL) turned too.
PngChunk chunkForUpright(const PngChunkView &chunk, int orientation);

// A kept chunk as the result's file bytes: the EXIF block (eXIf, or the older text
// profile) and the XMP packet say what they must of the result of the given size,
// tIME tells when it was made; empty when the chunk goes.
QByteArray chunkForResult(const PngChunk &chunk, const PngVariant &variant, QSize size);

// Before PNG had an eXIf chunk, ImageMagick (and exiv2 after it) stored EXIF in a
// text chunk: "\nexif\n", the length, then the bytes ("Exif\0\0" and the TIFF
// structure) in hex, in lines. Many PNGs converted from camera JPEGs carry it.
inline constexpr QByteArrayView ExifTextProfileKeyword("Raw profile type exif");

// The EXIF block (the TIFF structure) the profile text holds, or empty when it holds
// none that can be read.
QByteArray exifFromTextProfile(QByteArrayView text);

// The profile text for an EXIF block, as ImageMagick writes it.
QByteArray textProfileOfExif(const QByteArray &exif);
