// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The metadata blocks the formats carry, as raw bytes in the form the formats embed
// them, and what the swirled result's copy of each must say. An EXIF block is a TIFF
// structure beginning "II*\0" or "MM\0*" (the "Exif\0\0" prefix of JPEG's APP1 left
// off); an XMP block is the XML packet.

// Sets up exiv2 and its XMP toolkit, which the functions below otherwise do on first
// use; false when there was not the memory for it. Any failure of the library in the
// functions below ends in its fallback, or in std::bad_alloc when memory ran out.
bool prepareMetadataLibrary();

// The block's Orientation tag (1 to 8), or 1 when it has none or cannot be read.
int exifOrientation(const QByteArray &exif);

// The EXIF block for the result: Orientation 1 (the pixels are stored upright), the
// pixel dimensions of size, and no embedded preview (it would show the picture
// unswirled); everything else kept. An empty block stays empty.
QByteArray exifForResult(const QByteArray &exif, QSize size);

// The XMP packet for the result: an orientation in it set to 1; everything else kept.
QByteArray xmpForResult(const QByteArray &xmp);

// The picture turned as an EXIF orientation says, so that it is stored upright.
QImage turnedUpright(const QImage &image, int orientation);
