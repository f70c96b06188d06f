// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QSize>

#include <vector>

// One marker segment of a JPEG's header, where it stands in the file.
struct JpegSegment
{
    int marker = 0; // the byte after 0xFF
    qsizetype start = 0; // the offset of its 0xFF
    qsizetype size = 0; // the whole segment: marker, length field and payload
    QByteArrayView payload; // the bytes after the length field
};

// The segments with a length field between SOI and the first scan, in order: what lets
// a marker be found, replaced or added without decoding the picture. The walk ends early
// at anything that is not a whole segment, so a damaged header gives fewer segments,
// never a read beyond its bytes; no SOI gives none.
std::vector<JpegSegment> jpegHeaderSegments(QByteArrayView jpeg);

// The picture's size as its frame header declares it; empty when there is none.
QSize jpegFrameSize(QByteArrayView jpeg);

// Where the picture that starts the bytes ends: the offset just past its EOI marker,
// found by walking its segments and scans. -1 when the walk finds no EOI, or meets
// anything that is not a marker where one must stand.
qsizetype jpegPictureEnd(QByteArrayView jpeg);
