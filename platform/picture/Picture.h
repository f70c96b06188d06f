// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileStamp.h"
#include "PictureFormat.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <memory>

// What a format's writer needs, beyond the pixels, to write the picture back as the
// same variant of its format (bit depth, compression, palette, chunks, ...). Each
// format's codec keeps its own kind of variant and is the only one that looks inside.
struct FormatVariant
{
    virtual ~FormatVariant() = default;
};

// What a picture was when it was read, so that the result is written back as the
// same kind of file: palette pictures with their palette, grey ones as grey.
struct PictureKind
{
    PictureFormat fileFormat = PictureFormat::Png;
    QImage::Format pixelFormat = QImage::Format_RGB32;
    QList<QRgb> colourTable;
    // The file as it was read; empty for a picture decoded from memory.
    FileStamp readFrom;
    // Set by the codec that read the picture; null for a picture made in memory.
    std::shared_ptr<const FormatVariant> variant;
};

struct Picture
{
    // Eight bits a channel, in the working surfaces' formats (RGB32, or ARGB32 for a
    // picture with alpha): what the swirl walks.
    QImage image;
    PictureKind kind;
    // The same pixels at the file's own depth when that is more than eight bits a
    // channel (RGBA64 or Grayscale16); null otherwise.
    QImage deep;
    // Pictures the file carries that describe this one pixel by pixel at their own size
    // (an HDR gain map, a depth map). They are swirled with the same twist, so they
    // still match it, and go back to the codec that handed them out, in its order.
    QList<QImage> auxiliary = {};
};
