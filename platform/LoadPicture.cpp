#include "PictureFile.h"

#include "PictureMessages.h"
#include "RuntimeError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <climits>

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
    if (file.error() != QFileDevice::NoError)
        refuse(path, QStringLiteral("the file cannot be read"));
    if (data.isEmpty())
        refuse(path, QStringLiteral("the file is empty"));
    return data;
}

PictureFormat sniffReadableFormat(const QString &path, const QByteArray &data)
{
    const PictureFormat format = sniffPictureFormat(data);
    if (format == PictureFormat::Unknown && isCutBeforeItsFormatShows(data))
        refuse(path, Damaged);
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

// Qt's BMP reader refuses a header of more than 16384 x 16384 pixels without giving a
// size, which would read as damaged; the header's own numbers show it is too large.
QSize bmpDeclaredSize(const QByteArray &data)
{
    constexpr qsizetype infoHeaderAt = 14, sidesAt = 18, coreHeaderSize = 12;
    if (data.size() < sidesAt + 8)
        return {};
    const uchar *bytes = reinterpret_cast<const uchar *>(data.constData());
    if (qFromLittleEndian<quint32>(bytes + infoHeaderAt) == coreHeaderSize)
        return QSize(qFromLittleEndian<quint16>(bytes + sidesAt), qFromLittleEndian<quint16>(bytes + sidesAt + 2));
    const qint64 width = qFromLittleEndian<qint32>(bytes + sidesAt);
    const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(bytes + sidesAt + 4)));
    return QSize(int(qMin<qint64>(width, INT_MAX)), int(qMin<qint64>(height, INT_MAX)));
}

QSize declaredSize(PictureFormat format, const QByteArray &data, QImageReader &reader)
{
    const QSize size = reader.size();
    return !size.isValid() && format == PictureFormat::Bmp ? bmpDeclaredSize(data) : size;
}

// Frames after the first would be lost when the result is written back.
void checkSingleFrame(const QString &path, QImageReader &reader)
{
    if (reader.imageCount() > 1)
        refuse(path, QStringLiteral("it holds %1 pictures (an animation or several pages); "
                                    "Vorlix swirls single pictures only")
                         .arg(reader.imageCount()));
}

// libjpeg decodes a scan that ends early by filling in the rest and only warns about
// it: the warning is the one sign that the picture is not whole. Pictures are decoded
// on the GUI thread only, so there is never more than one watch at a time.
class FilledInDataWatch
{
public:
    FilledInDataWatch()
    {
        s_sawFilledInData = false;
        s_previous = qInstallMessageHandler(&FilledInDataWatch::handle);
    }
    ~FilledInDataWatch() { qInstallMessageHandler(s_previous); }
    FilledInDataWatch(const FilledInDataWatch &) = delete;
    FilledInDataWatch &operator=(const FilledInDataWatch &) = delete;

    bool sawFilledInData() const { return s_sawFilledInData; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // "Premature end of JPEG file", "Corrupt JPEG data: premature end of data segment";
        // Vorlix reports the file as damaged instead, so these are not passed on.
        if (type == QtWarningMsg && message.contains(QLatin1String("premature end"), Qt::CaseInsensitive)) {
            s_sawFilledInData = true;
            return;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline bool s_sawFilledInData = false;
};

QImage readWhole(const QString &path, QImageReader &reader)
{
    const FilledInDataWatch watch;
    QImage image = reader.read();
    if (watch.sawFilledInData())
        refuse(path, Damaged);
    return image;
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

Picture decodePicture(QByteArray data, const QString &path)
{
    const PictureFormat format = sniffReadableFormat(path, data);

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder of the sniffed format may see the user's bytes.
    QImageReader reader(&buffer, qtFormatName(format));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The size comes first: a header claiming gigapixels is "too large", not "cut short",
    // whatever follows it.
    checkSize(path, declaredSize(format, data, reader));
    if (isCutShort(format, data))
        refuse(path, Damaged);
    checkSingleFrame(path, reader);
    // The size is checked above; the decoders' own default limit would refuse photos.
    reader.setAllocationLimit(0);

    QImage image = readWhole(path, reader);
    if (image.isNull())
        refuse(path, reader.error() == QImageReader::InvalidDataError || reader.error() == QImageReader::UnknownError
                         ? Damaged
                         : QStringLiteral("there is not enough memory to open it"));
    checkSize(path, image.size());
    return Picture{image, PictureKind{format, image.format(), image.colorTable(), {}}};
}
