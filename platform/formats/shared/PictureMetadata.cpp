// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureMetadata.h"

#include <QTransform>

#include "Exiv2Versions.h"

#include <mutex>
#include <new>
#include <string>

namespace {

// exiv2 keeps its log level and the XMP toolkit's state in globals: both are set once,
// whichever thread first needs them. The toolkit's own namespace registry then takes
// this lock, so decodes on a worker thread and on the dialog's thread can overlap.
std::mutex xmpToolkitLock;

void lockXmpToolkit(void *, bool lock)
{
    if (lock)
        xmpToolkitLock.lock();
    else
        xmpToolkitLock.unlock();
}

void prepareExiv2()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        // The program promises one line on standard error; exiv2's warnings about odd
        // blocks are not it.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        if (!Exiv2::XmpParser::initialize(&lockXmpToolkit, nullptr))
            throw std::bad_alloc();
    });
}

// Everything exiv2 and its XMP toolkit throw stops here. Running out of memory goes on
// as std::bad_alloc, for the memory reason: exiv2 reports it as kerMallocFailed, and the
// toolkit throws its own XMP_Error, of no standard type, from wherever exiv2 does not
// catch it (exiv2 turns the toolkit's complaints about a packet into Exiv2::Error).
// Anything else means the block cannot be read or written, and gives fallback.
template<class Result, class Work> Result atExiv2Boundary(Result fallback, Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const Exiv2::Error &error) {
        if (ranOutOfMemory(error))
            throw std::bad_alloc();
        return fallback;
    } catch (const std::exception &) {
        return fallback;
    } catch (...) {
        throw std::bad_alloc();
    }
}

const Exiv2::byte *bytesOf(const QByteArray &block)
{
    return reinterpret_cast<const Exiv2::byte *>(block.constData());
}

// Empty when exiv2 cannot read the block at all. Out of memory is passed on as it is.
bool readExif(const QByteArray &block, Exiv2::ExifData &exif, Exiv2::ByteOrder *byteOrder = nullptr)
{
    if (block.isEmpty())
        return false;
    return atExiv2Boundary(false, [&] {
        prepareExiv2();
        const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(exif, bytesOf(block), uint32_t(block.size()));
        if (byteOrder)
            *byteOrder = order;
        return !exif.empty();
    });
}

// Sets an existing tag to value in its own type; a tag the block lacks is not added.
// True when the tag was there with another value.
bool replaceExisting(Exiv2::ExifData &data, const char *key, long value)
{
    const auto datum = data.findKey(Exiv2::ExifKey(key));
    if (datum == data.end() || datum->count() == 0 || integerValue(*datum) == value)
        return false;
    datum->setValue(std::to_string(value));
    return true;
}

// exiv2 names the tags of the second directory, the embedded preview's, Exif.Thumbnail.*.
bool isPreviewTag(const Exiv2::Exifdatum &datum)
{
    return datum.groupName() == "Thumbnail";
}

bool hasThumbnail(const Exiv2::ExifData &exif)
{
    for (const Exiv2::Exifdatum &datum : exif) {
        if (isPreviewTag(datum))
            return true;
    }
    return false;
}

// Exchanges the values of two tags when the packet has both.
void swapExisting(Exiv2::XmpData &data, const char *first, const char *second)
{
    const auto a = data.findKey(Exiv2::XmpKey(first));
    const auto b = data.findKey(Exiv2::XmpKey(second));
    if (a == data.end() || b == data.end())
        return;
    const std::string value = a->toString();
    a->setValue(b->toString());
    b->setValue(value);
}

// The block with the edited tags: updated where the tags are when inPlace and exiv2 can
// do so without moving any, else written anew. Empty when exiv2 fails. The tags are taken
// by value: exiv2 0.28 edits the tags it is given while encoding (0.27 edited a copy of
// its own), and each rewriting must start from the same tags.
QByteArray encodedExif(const QByteArray &block, Exiv2::ExifData data, Exiv2::ByteOrder byteOrder, bool inPlace)
{
    return atExiv2Boundary(QByteArray(), [&] {
        QByteArray original = block;
        Exiv2::Blob rewritten;
        const Exiv2::WriteMethod method = inPlace
            ? Exiv2::ExifParser::encode(rewritten, reinterpret_cast<Exiv2::byte *>(original.data()),
                                        uint32_t(original.size()), byteOrder, data)
            : (Exiv2::ExifParser::encode(rewritten, byteOrder, data), Exiv2::wmIntrusive);
        if (method == Exiv2::wmNonIntrusive)
            return original;
        return QByteArray(reinterpret_cast<const char *>(rewritten.data()), qsizetype(rewritten.size()));
    });
}

// True when the block says what the result is: upright, of its size, without a preview.
bool describesResult(const QByteArray &block, QSize size)
{
    Exiv2::ExifData data;
    if (!readExif(block, data))
        return false;
    auto holds = [&](const char *key, long value) {
        const auto datum = data.findKey(Exiv2::ExifKey(key));
        return datum == data.end() || datum->count() == 0 || integerValue(*datum) == value;
    };
    return holds("Exif.Image.Orientation", 1) && holds("Exif.Photo.PixelXDimension", size.width())
        && holds("Exif.Photo.PixelYDimension", size.height()) && !hasThumbnail(data);
}

} // namespace

bool prepareMetadataLibrary()
{
    try {
        prepareExiv2();
        return true;
    } catch (...) {
        return false;
    }
}

int exifOrientation(const QByteArray &exif)
{
    return atExiv2Boundary(1, [&]() -> int {
        Exiv2::ExifData data;
        if (!readExif(exif, data))
            return 1;
        const auto datum = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (datum == data.end() || datum->count() == 0)
            return 1;
        const std::int64_t orientation = integerValue(*datum);
        return orientation >= 1 && orientation <= 8 ? int(orientation) : 1;
    });
}

QByteArray exifForResult(const QByteArray &exif, QSize size)
{
    return atExiv2Boundary(QByteArray(), [&]() -> QByteArray {
        Exiv2::ExifData data;
        Exiv2::ByteOrder byteOrder = Exiv2::littleEndian;
        // A block exiv2 cannot read at all is left out: what it says cannot be checked, and
        // an orientation or preview in it would show the saved picture turned or unswirled.
        if (!readExif(exif, data, &byteOrder))
            return {};
        bool changed = replaceExisting(data, "Exif.Image.Orientation", 1);
        changed |= replaceExisting(data, "Exif.Photo.PixelXDimension", size.width());
        changed |= replaceExisting(data, "Exif.Photo.PixelYDimension", size.height());
        if (hasThumbnail(data)) {
            Exiv2::ExifThumb(data).erase();
            // Tags of the preview's directory that ExifThumb does not know go with it.
            for (auto datum = data.begin(); datum != data.end();)
                datum = isPreviewTag(*datum) ? data.erase(datum) : std::next(datum);
            changed = true;
        }
        // Untouched, the block is kept exactly, maker notes and all.
        if (!changed)
            return exif;
        // exiv2 may say it rewrote a damaged block in place while it left a tag as it was,
        // so each rewriting is read back; one that does not describe the result is not used.
        for (const bool inPlace : {true, false}) {
            const QByteArray rewritten = encodedExif(exif, data, byteOrder, inPlace);
            if (!rewritten.isEmpty() && describesResult(rewritten, size))
                return rewritten;
        }
        return {};
    });
}

QByteArray xmpForResult(const QByteArray &xmp)
{
    if (xmp.isEmpty())
        return xmp;
    // A packet that cannot be read is kept as it is.
    return atExiv2Boundary(xmp, [&]() -> QByteArray {
        prepareExiv2();
        Exiv2::XmpData data;
        if (Exiv2::XmpParser::decode(data, xmp.toStdString()) != 0)
            return xmp;
        const auto orientation = data.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
        if (orientation == data.end() || orientation->count() == 0 || integerValue(*orientation) == 1)
            return xmp;
        // Orientations 5 to 8 turn the picture a quarter: the sides the packet gives for
        // the stored picture change places in the upright one.
        if (integerValue(*orientation) >= 5 && integerValue(*orientation) <= 8) {
            swapExisting(data, "Xmp.exif.PixelXDimension", "Xmp.exif.PixelYDimension");
            swapExisting(data, "Xmp.tiff.ImageWidth", "Xmp.tiff.ImageLength");
        }
        orientation->setValue("1");
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, data) != 0)
            return xmp;
        return QByteArray::fromStdString(packet);
    });
}

QImage turnedUpright(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    // The two diagonal mirrors are a quarter turn and a mirror: Qt turns by quarters
    // exactly in every format, while a general transform paints, which rounds 16-bit
    // pixels through premultiplied alpha and turns 16-bit grey into colour.
    case 5: // mirrored across the top-left to bottom-right diagonal
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7: // mirrored across the other diagonal
        return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}
