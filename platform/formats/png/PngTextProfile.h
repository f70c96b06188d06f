#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Before PNG had an eXIf chunk, ImageMagick (and exiv2 after it) stored EXIF in a
// text chunk: "\nexif\n", the length, then the bytes ("Exif\0\0" and the TIFF
// structure) in hex, in lines. Many PNGs converted from camera JPEGs carry it.
inline constexpr QByteArrayView ExifTextProfileKeyword("Raw profile type exif");

// The EXIF block (the TIFF structure) the profile text holds, or empty when it holds
// none that can be read.
QByteArray exifFromTextProfile(QByteArrayView text);

// The profile text for an EXIF block, as ImageMagick writes it.
QByteArray textProfileOfExif(const QByteArray &exif);
