// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// The index of a JPEG that holds several pictures one after the other (the APP2
// segment's multi-picture format, "MPF\0", as phones and cameras write it): where each
// picture starts, how long it is and what it is. Offsets count from the segment's
// TIFF-style byte-order mark, four bytes into its payload; the first picture, the one
// holding the index, is at offset 0.
class MultiPictureIndex
{
public:
    static constexpr QByteArrayView Signature{"MPF\0", 4};
    // Where the offsets count from, in the segment's payload.
    static constexpr qsizetype OffsetBase = Signature.size();

    struct Entry
    {
        quint32 attribute = 0; // flags, data format and type code
        quint32 size = 0;
        quint32 offset = 0;
    };

    // The index in an APP2 payload; nothing when the payload is not a readable one.
    static std::optional<MultiPictureIndex> read(QByteArrayView payload);

    explicit MultiPictureIndex(bool bigEndian, std::vector<Entry> entries);

    // An APP2 payload holding this index alone, in its byte order; pictures' dependencies
    // on each other are not written.
    QByteArray payload() const;

    bool bigEndian() const { return m_bigEndian; }
    const std::vector<Entry> &entries() const { return m_entries; }

    // A picture that describes the first one pixel by pixel, such as an HDR gain map or
    // a depth map: a JPEG whose type is none of the format's own (previews, the frames
    // of a panorama or of a stereo pair, the primary picture).
    static bool describesThePicture(quint32 attribute);
    // The attribute without the flags that name other pictures it depends on, or that
    // depend on it.
    static quint32 withoutDependencies(quint32 attribute);

private:
    bool m_bigEndian;
    std::vector<Entry> m_entries;
};
