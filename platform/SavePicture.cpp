#include "PictureFile.h"

#include "AtomicReplace.h"
#include "PictureKindConversion.h"
#include "PictureMessages.h"
#include "RuntimeError.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

constexpr int DotsPerMeterAt72Dpi = 2835;

// Written back in the format it was read in; a format Qt reads but cannot write
// (GIF) becomes a Windows bitmap.
PictureFormat savedFormat(PictureFormat read)
{
    return QImageWriter::supportedImageFormats().contains(qtFormatName(read)) ? read : PictureFormat::Bmp;
}

void setQuality(QImageWriter &writer, PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg:
        writer.setQuality(95);
        break;
    case PictureFormat::WebP:
        writer.setQuality(100); // lossless: every pixel stays as swirled
        break;
    case PictureFormat::Tiff:
        writer.setCompression(1); // LZW, lossless
        break;
    default:
        break;
    }
}

} // namespace

QByteArray encodePicture(const Picture &picture, const QString &path)
{
    const PictureFormat format = savedFormat(picture.kind.fileFormat);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormatName(format));
    setQuality(writer, format);
    QImage image = restoreKind(picture.image, picture.kind);
    // A resolution the reader could not represent comes out as zero or negative, and
    // some writers refuse it: such a picture gets the common 72 dpi.
    if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0) {
        image.setDotsPerMeterX(DotsPerMeterAt72Dpi);
        image.setDotsPerMeterY(DotsPerMeterAt72Dpi);
    }
    if (!writer.write(image))
        throw RuntimeError(cannotSave(path, QStringLiteral("the picture could not be encoded")));
    return bytes;
}

void SavePicture(const Picture &picture, const QString &path)
{
    const QByteArray bytes = encodePicture(picture, path);
    if (const QString reason = replaceFileAtomically(path, bytes, picture.kind.readFrom); !reason.isEmpty())
        throw RuntimeError(cannotSave(path, reason));
}
