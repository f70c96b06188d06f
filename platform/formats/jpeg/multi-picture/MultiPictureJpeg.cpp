// SPDX-License-Identifier: GPL-3.0-or-later
#include "MultiPictureJpeg.h"

#include "AuxiliaryPixelBudget.h"
#include "ContainerDirectory.h"
#include "JpegSegments.h"
#include "MetadataContainers.h"
#include "MultiPictureIndex.h"
#include "PictureCodec.h"

#include <QByteArrayView>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Splits a JPEG with appended pictures into a photo and its auxiliary pictures, and puts such a
// file together again. Reading finds the index among the header segments, checks each entry
// against the file and a pixel budget, and has the caller's function decode those that pass. What
// the pixels alone do not tell is kept in a variant that wraps the photo's own. Writing looks for
// that variant, encodes every picture with the caller's function, and then works out sizes and
// offsets, which can only be known once all the encoded bytes are there.
constexpr int App0 = 0xE0, App1 = 0xE1, App2 = 0xE2;
constexpr quint32 BaselinePrimary = 0x030000;

// Holds what an auxiliary picture needs besides its pixels, which stand at the same position in
// the picture's auxiliary list.
struct Auxiliary
{
    quint32 attribute = 0;
    PictureKind kind;
};

// The primary picture's own variant, and what its auxiliary pictures are written back as.
struct MultiPictureVariant : FormatVariant
{
    // The photo's variant from before this one took its place. It is put back for encoding, so
    // that encodeOne meets the variant its decoder gave.
    std::shared_ptr<const FormatVariant> primary;
    bool bigEndian = true;
    quint32 primaryAttribute = BaselinePrimary;
    std::vector<Auxiliary> auxiliaries;
};

std::optional<JpegSegment> firstSegment(const std::vector<JpegSegment> &segments, int marker, QByteArrayView prefix)
{
    for (const JpegSegment &segment : segments) {
        if (segment.marker == marker && segment.payload.startsWith(prefix))
            return segment;
    }
    return std::nullopt;
}

QByteArray segmentBytes(int marker, const QByteArray &payload)
{
    // The length counts its own two bytes but not the marker's: a payload of 86 bytes has length
    // 88 and makes a segment of 90. Two bytes hold it, so a payload may have 65533 bytes at most.
    const qsizetype length = payload.size() + 2;
    QByteArray bytes;
    bytes.reserve(length + 2);
    bytes.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return bytes + payload;
}

// The entries of the pictures after the primary, in the order they stand in the file.
std::vector<MultiPictureIndex::Entry> appendedPictures(const MultiPictureIndex &index)
{
    std::vector<MultiPictureIndex::Entry> appended;
    // Offset 0 stands for the photo itself, so such entries are not appended pictures.
    std::copy_if(index.entries().begin(), index.entries().end(), std::back_inserter(appended),
                 [](const MultiPictureIndex::Entry &entry) { return entry.offset != 0; });
    // The overlap check in readAuxiliaries compares each picture only with the end of the last one
    // taken, which works only in file order.
    std::sort(appended.begin(), appended.end(), [](const auto &a, const auto &b) { return a.offset < b.offset; });
    return appended;
}

// The primary JPEG with its XMP directory giving the appended pictures' new lengths.
QByteArray withDirectoryLengths(QByteArray jpeg, const std::vector<qint64> &lengths)
{
    const std::optional<JpegSegment> xmp = firstSegment(jpegHeaderSegments(jpeg), App1, XmpPrefix);
    if (!xmp)
        return jpeg;
    const QByteArray packet = xmp->payload.sliced(XmpPrefix.size()).toByteArray();
    const QByteArray payload = XmpPrefix.toByteArray() + withContainerItemLengths(packet, lengths);
    // New lengths may have more digits than the old ones; a packet that no longer fits one segment
    // leaves the JPEG unchanged.
    if (payload.size() > LargestSegmentPayload)
        return jpeg;
    return jpeg.replace(xmp->start, xmp->size, segmentBytes(App1, payload));
}

// Where the index goes: after the JFIF and EXIF segments, as readers expect to find it.
qsizetype indexPlace(const QByteArray &jpeg)
{
    // Just behind the two-byte start-of-image marker, which is the answer when no APP0 or APP1
    // segment leads the header.
    qsizetype place = 2;
    for (const JpegSegment &segment : jpegHeaderSegments(jpeg)) {
        if (segment.marker != App0 && segment.marker != App1)
            break;
        place = segment.start + segment.size;
    }
    return place;
}

} // namespace

void MultiPictureJpeg::readAuxiliaries(const QByteArray &file, Picture &primary, const Decode &decodeOne)
{
    const std::optional<JpegSegment> segment
        = firstSegment(jpegHeaderSegments(file), App2, MultiPictureIndex::Signature);
    if (!segment)
        return;
    const std::optional<MultiPictureIndex> index = MultiPictureIndex::read(segment->payload);
    if (!index)
        return;
    auto variant = std::make_shared<MultiPictureVariant>();
    variant->primary = primary.kind.variant;
    variant->bigEndian = index->bigEndian();
    if (!index->entries().empty() && index->entries().front().offset == 0)
        variant->primaryAttribute = index->entries().front().attribute;

    // The payload is a view into file, so the pointer difference is its place there. Entry offsets
    // are relative to this base.
    const qint64 base = qint64(segment->payload.data() - file.constData()) + MultiPictureIndex::OffsetBase;
    AuxiliaryPixelBudget budget(primary.image.size());
    // The photo's own bytes are taken up to its end, which lies after the index: a
    // picture placed among them (in a thumbnail's segment, say) is not one of its own.
    const qint64 photoEnd = jpegPictureEnd(file);
    // With a negative photoEnd no entry can pass: a start at or beyond the file's end leaves no
    // room for a size above 0.
    qint64 taken = photoEnd < 0 ? file.size() : std::max(base, photoEnd);
    for (const MultiPictureIndex::Entry &entry : appendedPictures(*index)) {
        const qint64 start = base + entry.offset;
        if (!MultiPictureIndex::describesThePicture(entry.attribute) || start < taken || entry.size == 0
            || entry.size > file.size() - start)
            continue;
        const QByteArray bytes = file.mid(start, entry.size);
        const QSize declared = jpegFrameSize(bytes);
        // The size comes from the JPEG's frame header, so an oversized picture is turned down
        // before it is decoded.
        if (!budget.admits(declared))
            continue;
        Picture auxiliary;
        try {
            auxiliary = decodeOne(bytes);
        } catch (const DecodeFailure &failure) {
            // Running out of memory ends the whole read; a picture that fails for another reason
            // is just skipped, and neither the budget nor taken counts it.
            if (failure.problem() == DecodeProblem::OutOfMemory)
                throw;
            continue;
        }
        budget.take(declared);
        taken = start + entry.size;
        // The image and its entry in the variant are added together, since write pairs them by
        // position.
        primary.auxiliary.append(std::move(auxiliary.image));
        variant->auxiliaries.push_back({entry.attribute, std::move(auxiliary.kind)});
    }
    // Without auxiliary pictures the photo keeps its own variant and is later written as a plain
    // JPEG.
    if (!variant->auxiliaries.empty())
        primary.kind.variant = std::move(variant);
}

QByteArray MultiPictureJpeg::write(const Picture &picture, const Encode &encodeOne)
{
    const auto *variant = dynamic_cast<const MultiPictureVariant *>(picture.kind.variant.get());
    if (!variant)
        return encodeOne(picture);
    // A copy without the auxiliary pictures, so changing its variant leaves the caller's picture
    // alone.
    Picture primary{picture.image, picture.kind, picture.deep};
    primary.kind.variant = variant->primary;
    // With another number of pictures, position no longer tells which kind belongs to which image.
    if (size_t(picture.auxiliary.size()) != variant->auxiliaries.size())
        return encodeOne(primary);

    std::vector<QByteArray> appended;
    std::vector<qint64> lengths;
    for (size_t i = 0; i < variant->auxiliaries.size(); ++i) {
        Picture auxiliary;
        auxiliary.image = picture.auxiliary[qsizetype(i)];
        auxiliary.kind = variant->auxiliaries[i].kind;
        appended.push_back(encodeOne(auxiliary));
        lengths.push_back(appended.back().size());
    }
    // The XMP is changed first because its segment may change size, which would shift the index
    // and every offset worked out below.
    QByteArray file = withDirectoryLengths(encodeOne(primary), lengths);

    // The index's size does not depend on the numbers in it, so its place, and with it
    // every offset, is known before they are written.
    std::vector<MultiPictureIndex::Entry> entries(appended.size() + 1);
    const qsizetype place = indexPlace(file);
    // The 4 is the index segment's marker and length, which stand before its payload.
    const qint64 base = place + 4 + MultiPictureIndex::OffsetBase;
    // The photo's size includes the index still to be inserted. With one appended picture the
    // index segment is 90 bytes: a file of 1000 bytes with place 20 gives a size of 1090, a base
    // of 28 and an offset of 1062 for the appended picture.
    const qint64 primarySize
        = file.size() + segmentBytes(App2, MultiPictureIndex(variant->bigEndian, entries).payload()).size();
    entries[0] = {MultiPictureIndex::withoutDependencies(variant->primaryAttribute), quint32(primarySize), 0};
    qint64 at = primarySize;
    for (size_t i = 0; i < appended.size(); ++i) {
        entries[i + 1] = {MultiPictureIndex::withoutDependencies(variant->auxiliaries[i].attribute),
                          quint32(appended[i].size()), quint32(at - base)};
        at += appended[i].size();
    }
    file.insert(place, segmentBytes(App2, MultiPictureIndex(variant->bigEndian, std::move(entries)).payload()));
    for (const QByteArray &bytes : appended)
        file.append(bytes);
    return file;
}
