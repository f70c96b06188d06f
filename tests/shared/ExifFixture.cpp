// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExifFixture.h"

#include <QBuffer>
#include <QImage>

#include <exiv2/exiv2.hpp>

namespace {

// Builds EXIF and XMP blocks with exiv2 and reads such blocks back into maps of key to text, so
// that tests can compare metadata by value. A camera block starts from the kept tags, then gains
// orientation, pixel size and thumbnail as asked, and is encoded last in the chosen byte order.
// The readers give an empty map when exiv2 reports that it cannot decode the input.
QByteArray smallJpeg()
{
    QImage thumbnail(16, 12, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "jpeg", 80);
    return bytes;
}

} // namespace

const std::map<std::string, std::string> &keptCameraTags()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the reference.
    static const std::map<std::string, std::string> tags{
        {"Exif.Image.Make", "Vorlix Optics"},
        {"Exif.Image.Model", "VX-1"},
        {"Exif.Image.Artist", "A. Photographer"},
        {"Exif.Image.Copyright", "(c) 2026 A. Photographer"},
        {"Exif.Photo.DateTimeOriginal", "2026:06:21 12:34:56"},
        {"Exif.Photo.ExposureTime", "1/250"},
        {"Exif.GPSInfo.GPSLatitudeRef", "N"},
        {"Exif.GPSInfo.GPSLatitude", "52/1 31/1 1200/100"},
    };
    return tags;
}

QByteArray cameraExif(const CameraExif &what)
{
    Exiv2::ExifData data;
    for (const auto &[key, value] : keptCameraTags())
        data[key] = value;
    data["Exif.GPSInfo.GPSLatitude"].setValue("52/1 31/1 1200/100");
    data["Exif.Photo.ExposureTime"].setValue("1/250");
    if (what.orientation != 0)
        data["Exif.Image.Orientation"] = uint16_t(what.orientation);
    if (!what.pixelDimensions.isEmpty()) {
        // exiv2 takes the stored type from the C++ type: uint32_t makes these LONG values, while
        // uint16_t above makes Orientation a SHORT.
        data["Exif.Photo.PixelXDimension"] = uint32_t(what.pixelDimensions.width());
        data["Exif.Photo.PixelYDimension"] = uint32_t(what.pixelDimensions.height());
    }
    if (what.withThumbnail) {
        const QByteArray jpeg = smallJpeg();
        // ExifThumb works on the data it was given, so the thumbnail's tags land in data although
        // the ExifThumb itself is a temporary.
        Exiv2::ExifThumb(data).setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                                long(jpeg.size()));
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, what.bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian, data);
    // The bytes are copied, since blob ends with this call.
    return QByteArray(reinterpret_cast<const char *>(blob.data()), qsizetype(blob.size()));
}

std::map<std::string, std::string> exifTags(const QByteArray &exif)
{
    std::map<std::string, std::string> tags;
    if (exif.isEmpty())
        return tags;
    Exiv2::ExifData data;
    try {
        Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte *>(exif.constData()), uint32_t(exif.size()));
    } catch (const Exiv2::Error &) {
        // Nothing has been put into tags yet, so a block that fails halfway gives no tags at all.
        return tags;
    }
    // A key that occurs twice keeps its last value.
    for (const Exiv2::Exifdatum &datum : data)
        tags[datum.key()] = datum.toString();
    return tags;
}

QByteArray editorXmp(int orientation, QSize size)
{
    Exiv2::XmpData data;
    data["Xmp.dc.creator"] = "A. Photographer";
    data["Xmp.xmp.Rating"] = "4";
    // A caller that gives an orientation must give a size too: the default QSize is -1 x -1 and
    // would be written as that.
    if (orientation != 0) {
        data["Xmp.tiff.Orientation"] = std::to_string(orientation);
        data["Xmp.exif.PixelXDimension"] = std::to_string(size.width());
        data["Xmp.exif.PixelYDimension"] = std::to_string(size.height());
    }
    std::string packet;
    Exiv2::XmpParser::encode(packet, data);
    return QByteArray::fromStdString(packet);
}

std::map<std::string, std::string> xmpProperties(const QByteArray &xmp)
{
    std::map<std::string, std::string> properties;
    Exiv2::XmpData data;
    if (Exiv2::XmpParser::decode(data, xmp.toStdString()) != 0)
        return properties;
    for (const Exiv2::Xmpdatum &datum : data)
        properties[datum.key()] = datum.toString();
    return properties;
}
