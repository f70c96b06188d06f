/*
 * Turns a path or a block of bytes into a decoded picture, or throws a RuntimeError whose text
 * names the file and the reason. LoadPicture stamps and reads the file, then hands the bytes to
 * decodePicture, which sniffs the format, runs that format's codec and keeps the original bytes
 * with the result. A codec's DecodeFailure is put into plain words by reasonFor, while the checks
 * made before decoding word their own reasons.
 */
#include "PictureFile.h"

#include "PictureCodec.h"
#include "PictureMessages.h"
#include "RuntimeError.h"

#include <QFile>
#include <QFileInfo>

#include <new>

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
        refuse(path, info.isReadable() ? QStringLiteral("the file cannot be opened")
                                       : QStringLiteral("permission denied"));
    QByteArray data = file.readAll();
    // readAll() reports a failure only through error(); without this check a failed read would
    // pass for an empty or shorter file.
    if (file.error() != QFileDevice::NoError)
        refuse(path, QStringLiteral("the file cannot be read"));
    if (data.isEmpty())
        refuse(path, QStringLiteral("the file is empty"));
    return data;
}

PictureFormat sniffReadableFormat(const QString &path, const QByteArray &data)
{
    const PictureFormat format = sniffPictureFormat(data);
    // Must come before the general refusal: a file holding just "BM" is shorter than the 18 bytes
    // needed to recognise a BMP, so it is reported as damaged and not as an unknown format.
    if (format == PictureFormat::Unknown && isCutBeforeItsFormatShows(data))
        refuse(path, Damaged);
    if (format == PictureFormat::Unknown)
        refuse(path, QStringLiteral("it is not a picture in a format Vorlix reads (BMP, PNG, JPEG, GIF, TIFF, WebP)"));
    return format;
}

QString tooLarge(QSize size)
{
    return QStringLiteral("the picture is too large (%1 x %2 pixels; Vorlix takes at most %3 megapixels "
                          "and %4 pixels a side)")
        .arg(size.width())
        .arg(size.height())
        .arg(MaxPicturePixels / 1'000'000)
        .arg(MaxPictureSide);
}

// Unknown gives an empty string, but reasonFor is reached only after sniffReadableFormat has
// refused that format.
QString formatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Bmp:
        return QStringLiteral("BMP");
    case PictureFormat::Png:
        return QStringLiteral("PNG");
    case PictureFormat::Jpeg:
        return QStringLiteral("JPEG");
    case PictureFormat::Gif:
        return QStringLiteral("GIF");
    case PictureFormat::Tiff:
        return QStringLiteral("TIFF");
    case PictureFormat::WebP:
        return QStringLiteral("WebP");
    case PictureFormat::Unknown:
        break;
    }
    return {};
}

QString reasonFor(const DecodeFailure &failure, PictureFormat format)
{
    switch (failure.problem()) {
    case DecodeProblem::Damaged:
        return Damaged;
    case DecodeProblem::UnsupportedVariant:
        return QStringLiteral("it is a kind of %1 that Vorlix cannot read").arg(formatName(format));
    case DecodeProblem::SeveralPictures:
        // A count of 1 or less takes the wording without a number.
        return failure.pictureCount() > 1
            ? QStringLiteral("it holds %1 pictures (an animation or several pages); "
                             "Vorlix swirls single pictures only")
                  .arg(failure.pictureCount())
            : QStringLiteral("it holds several pictures (an animation or several pages); "
                             "Vorlix swirls single pictures only");
    case DecodeProblem::TooLarge:
        return tooLarge(failure.declaredSize());
    case DecodeProblem::OutOfMemory:
        break;
    }
    return QStringLiteral("there is not enough memory to open it");
}

} // namespace

Picture LoadPicture(const QString &path)
{
    // Stamped before reading, so that a change even during the read shows at saving.
    const FileStamp stamp = FileStamp::of(path);
    Picture picture = decodePicture(readWholeFile(path), path);
    picture.kind.readFrom = stamp;
    return picture;
}

// The path serves only for the messages here; nothing is read from it.
Picture decodePicture(QByteArray data, const QString &path)
{
    const PictureFormat format = sniffReadableFormat(path, data);
    Picture picture;
    try {
        picture = codecFor(format).decode(data);
    } catch (const DecodeFailure &failure) {
        refuse(path, reasonFor(failure, format));
    } catch (const std::bad_alloc &) {
        // Memory can also run out as a plain bad_alloc, as when PngCodec gets a null image; it is
        // given the same words as a codec's own OutOfMemory failure.
        refuse(path, reasonFor(DecodeFailure(DecodeProblem::OutOfMemory), format));
    }
    // Moved only now, since the codec reads from data until decode() returns.
    picture.kind.original = std::move(data);
    return picture;
}
