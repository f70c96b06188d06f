// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegSegments.h"

namespace {

constexpr int StartOfScan = 0xDA, EndOfImage = 0xD9;

quint8 byteAt(QByteArrayView bytes, qsizetype at)
{
    return quint8(bytes[at]);
}

// The markers that stand alone, with no length field: TEM and the restart markers.
bool standsAlone(int marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

std::vector<JpegSegment> jpegHeaderSegments(QByteArrayView jpeg)
{
    std::vector<JpegSegment> segments;
    if (jpeg.size() < 2 || byteAt(jpeg, 0) != 0xFF || byteAt(jpeg, 1) != 0xD8)
        return segments;
    qsizetype at = 2;
    while (at < jpeg.size() && byteAt(jpeg, at) == 0xFF) {
        const qsizetype start = at;
        // Any number of 0xFF may pad the space before a marker.
        while (at < jpeg.size() && byteAt(jpeg, at) == 0xFF)
            ++at;
        if (at >= jpeg.size())
            break;
        const int marker = byteAt(jpeg, at++);
        if (marker == StartOfScan || marker == EndOfImage || marker == 0)
            break;
        if (standsAlone(marker))
            continue;
        if (jpeg.size() - at < 2)
            break;
        const qsizetype length = qsizetype(byteAt(jpeg, at)) << 8 | byteAt(jpeg, at + 1);
        if (length < 2 || jpeg.size() - at < length)
            break;
        segments.push_back({marker, start, at + length - start, jpeg.sliced(at + 2, length - 2)});
        at += length;
    }
    return segments;
}

QSize jpegFrameSize(QByteArrayView jpeg)
{
    for (const JpegSegment &segment : jpegHeaderSegments(jpeg)) {
        // SOF0 to SOF15, but for the Huffman (C4) and arithmetic (CC) tables and JPG (C8).
        const bool frame = segment.marker >= 0xC0 && segment.marker <= 0xCF && segment.marker != 0xC4
            && segment.marker != 0xC8 && segment.marker != 0xCC;
        if (frame && segment.payload.size() >= 5)
            return QSize(int(byteAt(segment.payload, 3)) << 8 | byteAt(segment.payload, 4),
                         int(byteAt(segment.payload, 1)) << 8 | byteAt(segment.payload, 2));
    }
    return {};
}

qsizetype jpegPictureEnd(QByteArrayView jpeg)
{
    if (jpeg.size() < 2 || byteAt(jpeg, 0) != 0xFF || byteAt(jpeg, 1) != 0xD8)
        return -1;
    qsizetype at = 2;
    // Within a scan's coded data a marker may come at any byte; between segments it
    // must come at once.
    bool inScan = false;
    while (at < jpeg.size()) {
        if (byteAt(jpeg, at) != 0xFF) {
            if (!inScan)
                return -1;
            at = jpeg.indexOf(char(0xFF), at);
            if (at < 0)
                return -1;
        }
        qsizetype next = at + 1;
        while (next < jpeg.size() && byteAt(jpeg, next) == 0xFF)
            ++next;
        if (next >= jpeg.size())
            return -1;
        const int marker = byteAt(jpeg, next);
        if (marker == EndOfImage)
            return next + 1;
        // A stuffed zero or a restart marker belongs to the coded data.
        if (marker == 0 || standsAlone(marker)) {
            if (!inScan)
                return -1;
            at = next + 1;
            continue;
        }
        const qsizetype lengthAt = next + 1;
        if (jpeg.size() - lengthAt < 2)
            return -1;
        const qsizetype length = qsizetype(byteAt(jpeg, lengthAt)) << 8 | byteAt(jpeg, lengthAt + 1);
        if (length < 2 || jpeg.size() - lengthAt < length)
            return -1;
        at = lengthAt + length;
        inScan = marker == StartOfScan;
    }
    return -1;
}
