// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsNobody.h"
#include "PictureBytes.h"
#include "PictureCodecs.h"
#include "PictureFile.h"
#include "PixelCompare.h"
#include "QStringPrinting.h"
#include "RuntimeError.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Checks LoadPicture from outside: test bytes go into a temporary folder under a chosen name,
// LoadPicture reads them, and the test compares the pixels or the refusal text. The accepting
// tests cover formats under misleading names, Exif turning and extreme shapes. The refusing tests
// go through refusalOf, which turns the thrown RuntimeError into its message so that tables of
// damaged or foreign bytes can name the reason they expect. Tables hold functions that make the
// bytes, so encoding waits until a test runs. Permission refusals need another user and run
// picture_file_tool in a separate process.
class PictureFolder : public ::testing::Test
{
protected:
    // Returns the full path, because the refusal messages quote it and tests compare against it. A
    // second call with the same name in one test addresses the same file.
    QString fileWith(const QByteArray &bytes, const QString &name = QStringLiteral("picture"))
    {
        const QString path = folder.filePath(name);
        writeBytes(path, bytes);
        return path;
    }

    // Made anew for each test, since the framework builds a fixture object per test, and deleted
    // with its contents when that object goes.
    QTemporaryDir folder;
};

// The message LoadPicture refused the file with; empty when it loaded.
QString refusalOf(const QString &path)
{
    // Catches RuntimeError alone, so an exception of another type escapes and fails the test
    // instead of passing for a refusal.
    try {
        LoadPicture(path);
    } catch (const RuntimeError &error) {
        return error.message();
    }
    return {};
}

// ---- formats, decided by content ----

struct FormatCase
{
    const char *name;
    // Called when the test runs, not while the table is being built.
    std::function<QByteArray()> bytes;
    // Carries the extension of another format, or none at all in the WebP row, so a reader that
    // went by the name would choose wrongly.
    const char *misleadingName;
    PictureFormat format;
};

// The odd width matters for BMP: at three bytes a pixel a row takes 23 * 3 = 69 bytes and is
// padded to 72. It stands above the tables and is read when their functions run.
const QImage Opaque = distinctPicture(23, 17);

const FormatCase Formats[] = {
    {"Bmp", [] { return encodedAs(Opaque, "bmp"); }, "picture.png", PictureFormat::Bmp},
    {"Png", [] { return encodedAs(Opaque, "png"); }, "picture.jpg", PictureFormat::Png},
    {"Jpeg", [] { return encodedAs(Opaque, "jpeg", 95); }, "picture.gif", PictureFormat::Jpeg},
    {"Gif", [] { return gifOf({palettePicture(23, 17, 100, false)}); }, "picture.bmp", PictureFormat::Gif},
    {"Tiff", [] { return encodedAs(Opaque, "tiff"); }, "picture.webp", PictureFormat::Tiff},
    {"WebP", [] { return encodedAs(Opaque, "webp", 100); }, "picture", PictureFormat::WebP},
};

class ReadByContent : public PictureFolder, public ::testing::WithParamInterface<FormatCase>
{ };

// The expected pixels come from Qt decoding the same bytes, not from Opaque, because JPEG is lossy
// and its decoded picture need not equal the one that was encoded.
TEST_P(ReadByContent, NameDoesNotMatterAndPixelsAreThoseQtDecodes)
{
    const QByteArray bytes = GetParam().bytes();
    const Picture picture = LoadPicture(fileWith(bytes, QString::fromLatin1(GetParam().misleadingName)));
    EXPECT_EQ(picture.kind.fileFormat, GetParam().format);
    EXPECT_TRUE(samePixels(picture.image, QImage::fromData(bytes)));
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, ReadByContent, ::testing::ValuesIn(Formats),
                         [](const auto &info) { return std::string(info.param.name); });

// Formats Qt reads but Vorlix does not list: their decoders must never see the bytes.
class OtherQtFormat : public PictureFolder, public ::testing::WithParamInterface<const char *>
{ };

TEST_P(OtherQtFormat, IsRefusedUnread)
{
    const QString path = fileWith(encodedAs(Opaque, GetParam()), QStringLiteral("picture.png"));
    // Without this the refusal below would prove little: a broken sample, or a missing Qt plugin,
    // would be refused too. It has to hold before the message is worth checking.
    ASSERT_FALSE(QImage(path).isNull()) << "Qt itself reads this " << GetParam() << " file";
    EXPECT_TRUE(refusalOf(path).contains(QLatin1String("not a picture in a format Vorlix reads")));
}

INSTANTIATE_TEST_SUITE_P(Formats, OtherQtFormat, ::testing::Values("ppm", "xpm", "xbm", "ico"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(PictureFolder, JpegExifOrientationIsAppliedOnLoad)
{
    // A quarter turn clockwise takes stored pixel (x, y) to (19 - y, x). The red square at 0..7 by
    // 0..7 therefore appears at x 12..19, y 0..7, in the top right corner.
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    // Orientation 6: the stored picture is shown turned a quarter clockwise.
    const Picture picture = LoadPicture(fileWith(withExifOrientation(encodedAs(stored, "jpeg", 95), 6)));
    // Fatal, because the coordinates read below are meaningful only if the sides have been
    // swapped.
    ASSERT_EQ(picture.image.size(), QSize(20, 40));
    // Shown pixel (16, 3) is stored pixel (3, 3), inside the red square; shown (3, 3) is stored
    // (3, 16), in the white. The limits below are loose because JPEG shifts colours slightly.
    const QColor topRight = picture.image.pixelColor(16, 3);
    const QColor topLeft = picture.image.pixelColor(3, 3);
    EXPECT_GT(topRight.red(), 200);
    EXPECT_LT(topRight.green(), 60);
    EXPECT_GT(topLeft.green(), 200);
}

struct StripCase
{
    const char *name;
    int width;
    int height;
};

class AcceptedShape : public PictureFolder, public ::testing::WithParamInterface<StripCase>
{ };

// PNG is lossless, so the loaded picture can be held against the original itself, without Qt's
// decoding as a go-between.
TEST_P(AcceptedShape, Loads)
{
    const QImage original = distinctPicture(GetParam().width, GetParam().height);
    const Picture picture = LoadPicture(fileWith(encodedAs(original, "png")));
    EXPECT_TRUE(samePixels(picture.image, original));
}

INSTANTIATE_TEST_SUITE_P(Shapes, AcceptedShape,
                         ::testing::Values(StripCase{"OnePixel", 1, 1}, StripCase{"VerticalStrip", 1, 2000},
                                           StripCase{"HorizontalStrip", 2000, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- refusals ----

QByteArray cutTo(const QByteArray &bytes, double fraction)
{
    // Rounds down: half of 101 bytes is 50. The fraction must stay below 1 for anything to be cut.
    return bytes.left(qsizetype(bytes.size() * fraction));
}

QByteArray pngWithFirstChunkClaimingGigabytes()
{
    QByteArray png = encodedAs(Opaque, "png");
    // The eight signature bytes are followed by the first chunk's length, four bytes with the
    // highest first. F0 00 00 00 claims 4026531840 bytes, while the file keeps its real size. The
    // explicit length 4 is needed because the literal contains zero bytes.
    png.replace(8, 4, QByteArray("\xF0\x00\x00\x00", 4));
    return png;
}

QByteArray bmpClaiming(qint32 width, qint32 height)
{
    QByteArray bmp = encodedAs(Opaque, "bmp");
    // A BMP keeps its width at offset 18 and its height at 22, both 32-bit little-endian, so one
    // replacement of eight bytes sets the two. The pixel data stays that of the small picture;
    // only the claim grows.
    const qint32 sides[] = {qToLittleEndian(width), qToLittleEndian(height)};
    bmp.replace(18, 8, QByteArray(reinterpret_cast<const char *>(sides), 8));
    return bmp;
}

QByteArray randomBytes()
{
    // The fixed seed gives the same bytes on each run, so the case cannot now and then begin with
    // a real signature by chance.
    QRandomGenerator generator(20240611);
    // Left unset here because the loop below writes each byte.
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

struct RefusalCase
{
    const char *name;
    std::function<QByteArray()> bytes;
    // A part of the expected message, not the whole: the test looks for it after checking the
    // prefix that names the file.
    const char *reason;
};

const char *const CutShort = "the file is damaged or cut short";
const char *const NotAPicture = "it is not a picture in a format Vorlix reads";

// The cuts follow the layouts. BmpHeaderOnly keeps 14 + 40 = 54 bytes, and BmpWithoutLastRow drops
// 23 * 3 + 3 = 72, one padded row. JpegWithoutEndMarker drops the two-byte marker and leaves the
// picture data whole. BmpClaimingTenGigapixels asks for 100000 * 100000 pixels, a product that
// does not fit in 32 bits.
const RefusalCase Refusals[] = {
    {"EmptyFile", [] { return QByteArray(); }, "the file is empty"},
    {"Text", [] { return QByteArray("Shopping list:\nbread\nmilk\n"); }, NotAPicture},
    {"RandomBytes", randomBytes, NotAPicture},
    {"PngSignatureOnly", [] { return QByteArray("\x89PNG\r\n\x1a\n", 8); }, CutShort},
    // Cut before the format even shows: still the start of a picture, not another file.
    {"PngCutInItsSignature", [] { return encodedAs(Opaque, "png").left(5); }, CutShort},
    {"JpegCutToTwoBytes", [] { return encodedAs(Opaque, "jpeg").left(2); }, CutShort},
    {"BmpCutToItsFileHeader", [] { return encodedAs(Opaque, "bmp").left(14); }, CutShort},
    {"GifCutInItsSignature", [] { return gifOf({palettePicture(23, 17, 100, false)}).left(4); }, CutShort},
    {"PngCutInHalf", [] { return cutTo(encodedAs(Opaque, "png"), 0.5); }, CutShort},
    {"PngWithoutLastByte", [] { return encodedAs(Opaque, "png").chopped(1); }, CutShort},
    {"PngFirstChunkClaimsGigabytes", pngWithFirstChunkClaimingGigabytes, CutShort},
    {"JpegCutAfterHeaders", [] { return cutTo(encodedAs(Opaque, "jpeg"), 0.3); }, CutShort},
    {"JpegCutInHalf", [] { return cutTo(encodedAs(Opaque, "jpeg"), 0.5); }, CutShort},
    {"JpegWithoutEndMarker", [] { return encodedAs(Opaque, "jpeg").chopped(2); }, CutShort},
    {"JpegWithEntropyDataHollowed", [] { return withEntropyDataHollowed(encodedAs(distinctPicture(64, 64), "jpeg")); },
     CutShort},
    {"BmpHeaderOnly", [] { return encodedAs(Opaque, "bmp").left(54); }, CutShort},
    {"BmpWithoutLastRow", [] { return encodedAs(Opaque, "bmp").chopped(23 * 3 + 3); }, CutShort},
    {"BmpWithoutLastByte", [] { return encodedAs(Opaque, "bmp").chopped(1); }, CutShort},
    {"BmpClaimingTenGigapixels", [] { return bmpClaiming(100000, 100000); }, "the picture is too large"},
    {"GifWithoutTrailer", [] { return gifOf({palettePicture(23, 17, 100, false)}).chopped(1); }, CutShort},
    {"GifCutInHalf", [] { return cutTo(gifOf({palettePicture(23, 17, 100, false)}), 0.5); }, CutShort},
    {"GifOfTwoFrames", [] { return gifOf({palettePicture(23, 17, 100, false), palettePicture(23, 17, 90, false)}); },
     "it holds 2 pictures"},
    {"WebPCutInHalf", [] { return cutTo(encodedAs(Opaque, "webp", 100), 0.5); }, CutShort},
    {"TiffCutInHalf", [] { return cutTo(encodedAs(distinctPicture(64, 64), "tiff"), 0.5); }, CutShort},
};

// Files of /proc and /sys report a size of 0 (or a page) whatever they hold: their
// contents decide, and they are text.
struct SystemFileCase
{
    const char *name;
    const char *path;
};

// The /proc/self entries describe the test process itself, as LoadPicture runs inside it.
const SystemFileCase SystemFiles[] = {
    {"ProcSelfStatus", "/proc/self/status"},
    // Larger than the first read of a file without a size.
    {"ProcSelfSmaps", "/proc/self/smaps"},
    {"SysOnlineProcessors", "/sys/devices/system/cpu/online"},
};

// GoogleTest finds this by argument type and shows the row's name in a failure instead of the
// bytes of the struct.
void PrintTo(const SystemFileCase &row, std::ostream *out)
{
    *out << row.name;
}

class SystemFile : public ::testing::TestWithParam<SystemFileCase>
{ };

TEST_P(SystemFile, IsReadToItsEndAndRefusedAsNotAPicture)
{
    const QString path = QLatin1String(GetParam().path);
    // Skipped rather than failed, since a container or another kernel may not offer the file.
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << path.toStdString() << " does not exist here";
    // The whole message is compared, including the list of readable formats. Passing the three
    // values in one arg call fills the places in a single pass, so a percent sign in one value is
    // not taken for another place.
    EXPECT_EQ(refusalOf(path).toStdString(),
              QStringLiteral("cannot read '%1': %2 (%3)")
                  .arg(path, QLatin1String(NotAPicture), readableFormatNames())
                  .toStdString());
}

INSTANTIATE_TEST_SUITE_P(Paths, SystemFile, ::testing::ValuesIn(SystemFiles),
                         [](const auto &info) { return std::string(info.param.name); });

class RefusedFile : public PictureFolder, public ::testing::WithParamInterface<RefusalCase>
{ };

TEST_P(RefusedFile, NamesTheFileAndTheReasonAndLeavesItAlone)
{
    // Kept for the last check, which compares the file on disk with what was written before the
    // load.
    const QByteArray bytes = GetParam().bytes();
    const QString path = fileWith(bytes, QStringLiteral("holiday photo.png"));
    const QString message = refusalOf(path);
    EXPECT_TRUE(message.startsWith(QStringLiteral("cannot read '%1': ").arg(path))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String(GetParam().reason))) << message.toStdString();
    EXPECT_TRUE(readBytes(path) == bytes) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefusedFile, ::testing::ValuesIn(Refusals),
                         [](const auto &info) { return std::string(info.param.name); });

// Global because a Qt message handler is a plain function pointer and can carry no state of its
// own.
QStringList warningsSeen;

void collectWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    warningsSeen << message;
}

// The damaged-JPEG check listens to Qt's messages while decoding; afterwards the
// program's own handler must hear everything again.
TEST_F(PictureFolder, MessageHandlerIsGivenBackAfterADamagedJpeg)
{
    // Cleared first, so that messages from an earlier run in the same process, as with repeated
    // tests, do not count.
    warningsSeen.clear();
    const QtMessageHandler before = qInstallMessageHandler(collectWarnings);
    const QString damaged = refusalOf(fileWith(withEntropyDataHollowed(encodedAs(distinctPicture(64, 64), "jpeg"))));
    // Reaches collectWarnings only if the load put it back. The list must then hold exactly this
    // one message, which also shows that the decoder's own complaints did not leak to the
    // program's handler.
    qWarning("after the load");
    // Restored before the expectations, so that the test's handler does not stay installed
    // whatever they find.
    qInstallMessageHandler(before);

    EXPECT_TRUE(damaged.contains(QLatin1String("the file is damaged or cut short"))) << damaged.toStdString();
    EXPECT_EQ(warningsSeen, QStringList{QStringLiteral("after the load")});
}

// The usage goes to standard output on its own: the reason stays one line.
TEST_F(PictureFolder, MissingFileIsRefusedWithTheUsageHintApart)
{
    const QString path = folder.filePath(QStringLiteral("no such picture.png"));
    try {
        LoadPicture(path);
        // Reached only when nothing was thrown; without it a load that succeeded would pass
        // unnoticed.
        FAIL() << "a missing file was loaded";
    } catch (const RuntimeError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("cannot read '%1': there is no such file").arg(path));
        EXPECT_TRUE(error.hasUsageHint());
        // The message box speaks to a person, of the file by its name.
        EXPECT_EQ(error.sentence(),
                  QStringLiteral("Vorlix cannot open \"no such picture.png\": there is no such file."));
    }
    // A refused load must not leave a file behind at the path it was asked for.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(PictureFolder, FolderIsRefused)
{
    // The folder bears a picture's extension, so the refusal has to come from what it is, not from
    // its name.
    const QString path = folder.filePath(QStringLiteral("pictures.png"));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_EQ(refusalOf(path), QStringLiteral("cannot read '%1': it is a folder, not a picture file").arg(path));
}

TEST_F(PictureFolder, UnreadableFileIsRefusedAsPermissionDenied)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "dropping to nobody needs root";
    // QTemporaryDir makes its folder for the owner alone. Others need to enter it, both to start
    // the tool copied there and to reach the picture; otherwise the refusal would come from the
    // folder and not from the file.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QByteArray bytes = encodedAs(Opaque, "png");
    const QString path = fileWith(bytes, QStringLiteral("private.png"));
    // Owner only: root, who owns it, can still read it for the final comparison, while nobody
    // cannot.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const ToolRun run = runToolAsNobody(folder.path(), QStringLiteral("load"), path);
    if (!run.started)
        GTEST_SKIP() << "cannot run as nobody through setpriv";
    // Status 1 is the tool reporting a RuntimeError; a wrong command line would give 2.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, QStringLiteral("cannot read '%1': permission denied").arg(path));
    EXPECT_TRUE(readBytes(path) == bytes) << "the file changed";
}

} // namespace
