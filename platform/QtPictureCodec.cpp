#include "QtPictureCodec.h"

#include "LibraryChatterSilenced.h"
#include "PictureKindConversion.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <climits>
#include <new>

namespace {

constexpr int DotsPerMeterAt72Dpi = 2835;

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

// Qt's readers call a picture they ran out of memory for invalid data, and give the
// memory back before saying so. A reader (or writer) holds the picture and a working copy's worth
// at once: when that much cannot be had now, the file is not called damaged, since a
// user told so may delete a good photo.
bool shortOfMemoryFor(QSize declared)
{
    const QImage picture(declared, QImage::Format_ARGB32);
    const QImage workingCopy(declared, QImage::Format_ARGB32);
    return picture.isNull() || workingCopy.isNull();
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

Picture QtPictureCodec::decode(const QByteArray &file) const
{
    const LibraryChatterSilenced silenced;
    QByteArray data = file;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder of the sniffed format may see the user's bytes.
    QImageReader reader(&buffer, qtFormatName(m_format));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The size comes first: a header claiming gigapixels is "too large", not "cut short",
    // whatever follows it.
    const QSize declared = declaredSize(m_format, data, reader);
    checkDeclaredSize(declared);
    if (isCutShort(m_format, data))
        throw DecodeFailure(DecodeProblem::Damaged);
    if (reader.imageCount() > 1)
        throw DecodeFailure(DecodeProblem::SeveralPictures, {}, reader.imageCount());
    // The size is checked above; the decoders' own default limit would refuse photos.
    reader.setAllocationLimit(0);

    QImage image;
    {
        const FilledInDataWatch watch;
        image = reader.read();
        if (watch.sawFilledInData())
            throw DecodeFailure(DecodeProblem::Damaged);
    }
    if (image.isNull()) {
        const bool invalid =
            reader.error() == QImageReader::InvalidDataError || reader.error() == QImageReader::UnknownError;
        throw DecodeFailure(invalid && !shortOfMemoryFor(declared) ? DecodeProblem::Damaged : DecodeProblem::OutOfMemory);
    }
    checkDeclaredSize(image.size());
    Picture picture;
    picture.kind.fileFormat = m_format;
    picture.kind.pixelFormat = image.format();
    picture.kind.colourTable = image.colorTable();
    picture.image = std::move(image);
    return picture;
}

QByteArray QtPictureCodec::encode(const Picture &picture) const
{
    const LibraryChatterSilenced silenced;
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
    if (!writer.write(image)) {
        // Qt's writers do not tell a failed allocation from other failures either.
        if (shortOfMemoryFor(image.size()))
            throw std::bad_alloc();
        throw EncodeFailure(QStringLiteral("the picture could not be encoded"));
    }
    return bytes;
}
