// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSize>

#include <map>
#include <string>

// EXIF and XMP blocks as a camera or a photo editor writes them, made with exiv2, and
// what exiv2 reads back from a block: what the metadata tests compare.

struct CameraExif
{
    int orientation = 0; // 0: no Orientation tag
    QSize pixelDimensions; // empty: no PixelXDimension / PixelYDimension
    bool bigEndian = false;
    bool withThumbnail = false;
};

// A raw EXIF block ("II*\0" or "MM\0*") with camera, date, GPS, artist and copyright tags.
QByteArray cameraExif(const CameraExif &what);

// Every tag of a block as key -> value text; empty for a block exiv2 cannot read.
std::map<std::string, std::string> exifTags(const QByteArray &exif);

// The tags a camera block carries that no save may change.
const std::map<std::string, std::string> &keptCameraTags();

// An XMP packet with a creator, a rating and, when orientation is not 0, tiff:Orientation
// and exif:PixelXDimension / PixelYDimension of width x height.
QByteArray editorXmp(int orientation, QSize size = {});

// Every property of a packet as key -> value text.
std::map<std::string, std::string> xmpProperties(const QByteArray &xmp);
