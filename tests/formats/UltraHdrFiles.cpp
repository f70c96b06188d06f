// SPDX-License-Identifier: GPL-3.0-or-later
#include "UltraHdrFiles.h"

#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>

#include <cstring>

namespace {

// Puts together Ultra HDR files in memory and reads their picture index back. The further pictures
// are encoded first, because the photo's XMP directory states their byte sizes. The photo is then
// encoded with an index of zeroes, which is filled in once the photo's own size is known, and the
// other pictures are added behind it. Writing, reading and locating index entries share one rule:
// offsets count from the TIFF header right after the signature.
const QByteArray MpfSignature("MPF\0", 4);
constexpr qsizetype FieldsStart = 8 + 2, FieldSize = 12, EntrySize = 16;
constexpr int Fields = 3;

// The length depends on the number of entries and not on their values, so an index of zeroes can
// hold the place of the final one. Two entries take 4 signature bytes, 50 bytes up to the entries
// and 32 of entries, 86 in all.
QByteArray mpfPayload(bool bigEndian, const std::vector<IndexEntry> &entries)
{
    QByteArray tiff;
    QDataStream out(&tiff, QIODevice::WriteOnly);
    out.setByteOrder(bigEndian ? QDataStream::BigEndian : QDataStream::LittleEndian);
    out.writeRawData(bigEndian ? "MM" : "II", 2);
    out << quint16(42) << quint32(8) << quint16(Fields);
    out << quint16(0xB000) << quint16(7) << quint32(4);
    out.writeRawData("0100", 4);
    out << quint16(0xB001) << quint16(4) << quint32(1) << quint32(entries.size());
    // Too long for the field's four value bytes, so those hold an offset from the TIFF header
    // instead: 10 + 3 * 12 + 4 = 50.
    out << quint16(0xB002) << quint16(7) << quint32(EntrySize * entries.size())
        << quint32(FieldsStart + Fields * FieldSize + 4);
    out << quint32(0);
    for (const IndexEntry &entry : entries)
        out << entry.type << entry.size << entry.offset << quint16(0) << quint16(0);
    return MpfSignature + tiff;
}

QByteArray directoryXmp(const UltraHdrRecipe &recipe, const std::vector<QByteArray> &appended)
{
    QByteArray items
        = R"(<rdf:li rdf:parseType="Resource"><Container:Item Item:Semantic="Primary" Item:Mime="image/jpeg"/></rdf:li>)";
    for (size_t i = 0; i < appended.size(); ++i) {
        // Both lists run in step, so a picture left out of the directory still uses up its
        // position.
        if (!recipe.appended[i].semantic)
            continue;
        items += QByteArray(R"(
     <rdf:li rdf:parseType="Resource"><Container:Item Item:Semantic=")")
            + recipe.appended[i].semantic + R"(" Item:Mime="image/jpeg" Item:Length=")"
            + QByteArray::number(appended[i].size()) + R"("/></rdf:li>)";
    }
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:hdrgm="http://ns.adobe.com/hdr-gain-map/1.0/"
    xmlns:Container="http://ns.google.com/photos/1.0/container/"
    xmlns:Item="http://ns.google.com/photos/1.0/container/item/" hdrgm:Version="1.0">
   <Container:Directory>
    <rdf:Seq>
     )" + items
        + R"(
    </rdf:Seq>
   </Container:Directory>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";
}

// A mark other than "MM" counts as little-endian, even one that is not "II".
void setByteOrderOf(QDataStream &in, const QByteArray &tiff)
{
    in.setByteOrder(tiff.startsWith("MM") ? QDataStream::BigEndian : QDataStream::LittleEndian);
}

} // namespace

QByteArray appendedJpeg(const AppendedJpeg &appended)
{
    return jpegFile(appended.pixels, appended.recipe);
}

QByteArray ultraHdrFile(const QImage &photo, const UltraHdrRecipe &recipe)
{
    std::vector<QByteArray> appended;
    for (const AppendedJpeg &picture : recipe.appended)
        appended.push_back(appendedJpeg(picture));
    JpegRecipe photoRecipe = recipe.photo;
    photoRecipe.xmp = directoryXmp(recipe, appended);
    // One more than the appended pictures, for the photo itself at entry 0.
    std::vector<IndexEntry> entries(appended.size() + 1);
    photoRecipe.otherMarkers.push_back({JPEG_APP0 + 2, mpfPayload(recipe.bigEndian, entries)});
    QByteArray file = jpegFile(photo, photoRecipe);

    // Takes the first match, so nothing ahead of the index segment may contain the signature's
    // four bytes.
    const qsizetype base = file.indexOf(MpfSignature) + MpfSignature.size();
    entries[0] = {PrimaryPictureType, quint32(file.size()), 0};
    qsizetype at = file.size();
    for (size_t i = 0; i < appended.size(); ++i) {
        // With base at 1000 and a photo of 20000 bytes, the first picture's offset is 19000.
        entries[i + 1] = {recipe.appended[i].type, quint32(appended[i].size()), quint32(at - base)};
        at += appended[i].size();
    }
    const QByteArray payload = mpfPayload(recipe.bigEndian, entries);
    // As long as the placeholder, so the sizes and offsets just worked out stay true.
    file.replace(base - MpfSignature.size(), payload.size(), payload);
    for (const QByteArray &bytes : appended)
        file += bytes;
    return file;
}

QByteArray gainMapXmp()
{
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:hdrgm="http://ns.adobe.com/hdr-gain-map/1.0/"
    hdrgm:Version="1.0" hdrgm:GainMapMin="0" hdrgm:GainMapMax="2.3" hdrgm:Gamma="1"
    hdrgm:OffsetSDR="0.015625" hdrgm:OffsetHDR="0.015625" hdrgm:HDRCapacityMin="0"
    hdrgm:HDRCapacityMax="2.3" hdrgm:BaseRenditionIsHDR="False"/>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";
}

// The lengths are spelled out because a zero byte would otherwise end the string early.
QByteArray isoGainMapPayload()
{
    // The URN, then a minimum and writer version and a few bytes standing for the
    // fractions of the metadata; a reader of the picture need not understand them.
    return QByteArray("urn:iso:std:iso:ts:21496:-1\0", 28) + QByteArray("\0\0\0\0\x80\x01\x02\x03", 8);
}

ReadIndex readMultiPictureIndex(const QByteArray &file)
{
    ReadIndex index;
    const qsizetype signature = file.indexOf(MpfSignature);
    // FF E2 and two length bytes must come right before the signature; otherwise the index stays
    // empty, with base -1.
    if (signature < 4 || quint8(file[signature - 4]) != 0xFF || quint8(file[signature - 3]) != 0xE2)
        return index;
    index.base = signature + MpfSignature.size();
    const QByteArray tiff = file.mid(index.base, 65535);
    QDataStream in(tiff);
    setByteOrderOf(in, tiff);
    quint16 magic = 0, fields = 0;
    quint32 directory = 0;
    in.skipRawData(2);
    in >> magic >> directory;
    // The eight header bytes are already read, so a directory at 8 needs no skip.
    in.skipRawData(int(directory) - 8);
    in >> fields;
    for (quint16 f = 0; f < fields; ++f) {
        quint16 tag = 0, type = 0;
        quint32 count = 0, value = 0;
        in >> tag >> type >> count >> value;
        if (tag != 0xB002)
            continue;
        // A second stream, so that following the offset does not move the place in the field list.
        QDataStream entries(tiff);
        setByteOrderOf(entries, tiff);
        entries.skipRawData(int(value));
        for (quint32 e = 0; e < count / EntrySize && entries.status() == QDataStream::Ok; ++e) {
            IndexEntry entry;
            quint16 dependent = 0;
            entries >> entry.type >> entry.size >> entry.offset >> dependent >> dependent;
            index.entries.push_back(entry);
        }
    }
    // Base stays set here, so it alone does not tell that the index could be read.
    if (in.status() != QDataStream::Ok)
        index.entries.clear();
    return index;
}

// Holds for the layout mpfPayload writes. Fields 0, 1 and 2 are type, size and offset: entry 1,
// field 2 lies at base + 50 + 16 + 8 = base + 74.
qsizetype indexEntryField(const QByteArray &file, int entry, int field)
{
    const qsizetype base = file.indexOf(MpfSignature) + MpfSignature.size();
    return base + FieldsStart + Fields * FieldSize + 4 + entry * EntrySize + field * 4;
}

std::vector<qint64> directoryLengths(const QByteArray &xmp)
{
    std::vector<qint64> lengths;
    // The primary item is written without a length, so for ultraHdrFile's directory the list
    // starts with the first listed appended picture.
    static const QRegularExpression length(QStringLiteral("Item:Length=\"(\\d+)\""));
    for (const QRegularExpressionMatch &match : length.globalMatch(QString::fromUtf8(xmp)))
        lengths.push_back(match.captured(1).toLongLong());
    return lengths;
}
