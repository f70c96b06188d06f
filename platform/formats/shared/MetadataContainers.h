// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The forms the formats wrap an EXIF block (the TIFF structure) and an XMP packet in.

// JPEG's APP1 marks its EXIF block with this; PNG's text profile carries it too, and
// some WebP writers copy it in.
inline constexpr QByteArrayView ExifPrefix("Exif\0\0", 6);
// JPEG's APP1 marks its XMP packet with its namespace.
inline constexpr QByteArrayView XmpPrefix("http://ns.adobe.com/xap/1.0/\0", 29);
// The most a JPEG segment carries: its length field counts itself.
inline constexpr qsizetype LargestSegmentPayload = 65533;

// The block with JPEG's prefix left off where a writer put it there.
QByteArray withoutExifPrefix(const QByteArray &block);

// HEIF's EXIF item and JPEG XL's EXIF box lead with the offset of the TIFF header from
// the end of that offset (often past an "Exif\0\0" prefix): the block from the header
// on, or none when the offset points past the end.
QByteArray exifFromOffsetBox(const QByteArray &box);
// The box for a block, with the header right after the offset; no block, no box.
QByteArray offsetBoxOfExif(const QByteArray &exif);
