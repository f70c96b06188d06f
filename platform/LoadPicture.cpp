#include "PictureFile.h"

#include "PictureMessages.h"
#include "RuntimeError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

const QString Usage = QStringLiteral(
    "\nUsage: vorlix PICTURE\n"
    "Opens a dialog to swirl PICTURE (BMP, PNG, JPEG, GIF, TIFF or WebP) and, on OK, "
    "writes the result over it.");

const QString Damaged = QStringLiteral("the file is damaged or cut short");

[[noreturn]] void refuse(const QString &path, const QString &reason)
{
    throw RuntimeError(cannotRead(path, reason));
}

QByteArray readWholeFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        refuse(path, QStringLiteral("there is no such file") + Usage);
    if (info.isDir())
        refuse(path, QStringLiteral("it is a folder, not a picture file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, file.error() == QFileDevice::PermissionsError ? QStringLiteral("permission denied")
                                                                   : QStringLiteral("the file cannot be opened"));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        refuse(path, QStringLiteral("the file cannot be read"));
    if (data.isEmpty())
        refuse(path, QStringLiteral("the file is empty"));
    return data;
}

PictureFormat sniffReadableFormat(const QString &path, const QByteArray &data)
{
    const PictureFormat format = sniffPictureFormat(data);
    if (format == PictureFormat::Unknown || !QImageReader::supportedImageFormats().contains(qtFormatName(format)))
        refuse(path, QStringLiteral("it is not a picture in a format Vorlix reads (BMP, PNG, JPEG, GIF, TIFF, WebP)"));
    return format;
}

void checkSize(const QString &path, QSize size)
{
    if (!size.isValid() || size.isEmpty())
        refuse(path, Damaged);
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide
        || qint64(size.width()) * size.height() > MaxPicturePixels)
        refuse(path, QStringLiteral("the picture is too large (%1 x %2 pixels; Vorlix takes at most %3 megapixels "
                                    "and %4 pixels a side)")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(MaxPicturePixels / 1'000'000)
                         .arg(MaxPictureSide));
}

// Frames after the first would be lost when the result is written back.
void checkSingleFrame(const QString &path, QImageReader &reader)
{
    if (reader.imageCount() > 1)
        refuse(path, QStringLiteral("it holds %1 pictures (an animation or several pages); "
                                    "Vorlix swirls single pictures only")
                         .arg(reader.imageCount()));
}

} // namespace

Picture LoadPicture(const QString &path)
{
    return decodePicture(readWholeFile(path), path);
}

Picture decodePicture(QByteArray data, const QString &path)
{
    const PictureFormat format = sniffReadableFormat(path, data);
    if (isCutShort(format, data))
        refuse(path, Damaged);

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder of the sniffed format may see the user's bytes.
    QImageReader reader(&buffer, qtFormatName(format));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    checkSize(path, reader.size());
    checkSingleFrame(path, reader);
    // The size is checked above; the decoders' own default limit would refuse photos.
    reader.setAllocationLimit(0);

    QImage image = reader.read();
    if (image.isNull())
        refuse(path, reader.error() == QImageReader::InvalidDataError || reader.error() == QImageReader::UnknownError
                         ? Damaged
                         : QStringLiteral("there is not enough memory to open it"));
    checkSize(path, image.size());
    return Picture{image, PictureKind{format, image.format(), image.colorTable()}};
}
