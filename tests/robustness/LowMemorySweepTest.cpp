// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSanitizer.h"
#include "HeifFiles.h"
#include "JxlFiles.h"
#include "LiteralSwirl.h"
#include "OkRoundTrip.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "SpawnedFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"
#include "Xdotool.h"

#include <QElapsedTimer>
#include <QMap>

#include <chrono>
#include <iostream>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 Step = 5 * MiB;
// Far above what any row needs to save: a sweep that gets here never saved at all.
constexpr qint64 Ceiling = 2048 * MiB;
constexpr auto RunDeadline = 20s;
constexpr int EndValue = 100; // the twist the End key chooses

// Large enough that the picture's own memory (decode, the two surfaces, the flag map,
// the encode) spans several steps, small enough that a run takes about a second.
constexpr int Width = 1600;
constexpr int Height = 1200;
// A phone's photo, smaller than most: the codecs' libraries take many times its pixels.
constexpr int PhotoWidth = 2000;
constexpr int PhotoHeight = 1500;
constexpr int FineSide = 2000;

// Grey at the finest quantisation, so that JPEG's re-encoding keeps each pixel within a
// few levels of the exact swirl: no chroma to subsample, no coarse steps.
QByteArray jpegPicture()
{
    QImage picture(Width, Height, QImage::Format_Grayscale8);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            picture.scanLine(y)[x] = uchar((x + y) * 255 / (Width + Height));
    return encodedAs(picture, "jpeg", 100);
}

// How near a phone format's lossy re-encoding must stay to the exact swirl, as the
// format tests judge lossy HEIF: single pixels stray far at the swirl's tight turns,
// but a picture moved or damaged drops far below it.
constexpr double PhoneLeastPsnr = 32;
// The phone formats' libraries take hundreds of MiB beyond the picture, and each run
// seconds: the limits are stepped as coarsely as they were when their faults were found.
constexpr qint64 PhoneStep = 25 * MiB;

// Smooth colour, so that a lossy phone format keeps each pixel near the exact swirl.
QImage smoothPhoto()
{
    QImage picture(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
    for (int y = 0; y < PhotoHeight; ++y)
        for (int x = 0; x < PhotoWidth; ++x)
            picture.setPixel(
                x, y, qRgb(x * 255 / PhotoWidth, y * 255 / PhotoHeight, (x + y) * 255 / (PhotoWidth + PhotoHeight)));
    return picture;
}

// The picture stepped finely: a user's size, large enough that every stage of the run
// takes memory of its own.
QByteArray finePicture()
{
    return encodedAs(distinctPicture(FineSide, FineSide), "png");
}

QByteArray heicPhoto()
{
    return heifFile(smoothPhoto(), HeifRecipe{});
}

QByteArray avifPhoto()
{
    HeifRecipe recipe;
    recipe.avif = true;
    return heifFile(smoothPhoto(), recipe);
}

QByteArray jxlPhoto()
{
    JxlRecipe recipe;
    recipe.lossless = false;
    return jxlFile(smoothPhoto(), recipe);
}

// The pixels of a file Qt reads itself, and of those it reads through no plug-in.
QImage qtPixels(const QByteArray &file)
{
    return QImage::fromData(file).convertToFormat(QImage::Format_RGB32);
}

QImage heifPixels(const QByteArray &file)
{
    int channels = 0;
    const std::vector<quint16> samples = heifSamples(file, &channels);
    QImage picture(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
    if (channels != 3 || samples.size() != size_t(PhotoWidth) * PhotoHeight * 3)
        return {};
    for (int y = 0; y < PhotoHeight; ++y)
        for (int x = 0; x < PhotoWidth; ++x) {
            const quint16 *at = samples.data() + (size_t(y) * PhotoWidth + x) * 3;
            picture.setPixel(x, y, qRgb(at[0], at[1], at[2]));
        }
    return picture;
}

QImage jxlPixels(const QByteArray &file)
{
    return storedJxlPixels(file).convertToFormat(QImage::Format_RGB32);
}

struct SweepRow
{
    const char *name;
    QByteArray (*picture)();
    // How far each channel of the saved picture may be from the exact swirl: 0 but for
    // a lossy format.
    int tolerance = 0;
    QImage (*pixels)(const QByteArray &file) = qtPixels;
    // For a format whose loss is judged over the whole picture instead: the least PSNR
    // against the exact swirl, 0 for a row judged pixel by pixel.
    double leastPsnr = 0;
    // How far apart the limits lie, from the bare start on.
    qint64 step = Step;
    // A sweep too long for one row is shared out: row `part` of `parts` tries every
    // parts-th limit, so that together they try every one.
    int parts = 1;
    int part = 0;
    // How often each limit is tried: the addresses fall elsewhere each time.
    int tries = 1;
    // Ends once the dialog has shown instead of at the first save: what start-up
    // takes, stage by stage, stepped finer than a whole sweep could be.
    bool untilTheDialog = false;
};

void PrintTo(const SweepRow &row, std::ostream *out)
{
    *out << row.name;
}

// How one run ended, when it ended as it should.
struct RunEnd
{
    bool saved = false;
    QString reason; // after the file's name in the line, when refused
};

const QString ReportStarts[]
    = {QStringLiteral("vorlix: cannot read '%1': "), QStringLiteral("vorlix: cannot open '%1': "),
       QStringLiteral("vorlix: cannot save '%1': ")};

// The smallest limit, in steps of step, under which the program starts at all: it
// prints its version, which takes its libraries and nothing else.
qint64 bareStart(const QString &program, qint64 step)
{
    for (qint64 limit = step; limit < Ceiling; limit += step) {
        FilterStart start{.withoutDisplay = true, .addressSpace = limit};
        SpawnedFilter filter(program, {"--version"}, SpawnedFilter::User::Caller, {}, start);
        const FilterExit exit = filter.waitForExit(QDeadlineTimer(RunDeadline));
        if (exit.exitedNormally && exit.status == 0)
            return limit;
    }
    return Ceiling;
}

class LowMemorySweep : public ::testing::TestWithParam<SweepRow>
{
protected:
    // Drives one run as a user would: OK at +100 once the dialog is up, Return on the
    // failure's message box when one is shown.
    // With the program's own defaults (thread stacks, malloc arenas, addresses laid out
    // at random), as a user's machine runs it. dialogShown says whether it came so far.
    FilterExit runAt(const PictureFolder &folder, qint64 limit, bool &dialogShown)
    {
        dialogShown = false;
        const FilterStart start{.addressSpace = limit};
        const QDeadlineTimer deadline(RunDeadline);
        SpawnedFilter filter(folder.program(), {folder.pathBytes()}, SpawnedFilter::User::Caller, folder.folder(),
                             start);
        try {
            const XWindow first = filter.waitForWindow(QStringLiteral("^Vorlix(\\.\\.\\.)?$"), deadline);
            const bool isDialog
                = runXdotool({QStringLiteral("getwindowname"), QString::number(first.id())}, deadline).trimmed()
                == QLatin1String("Vorlix...");
            if (!isDialog)
                return dismissReport(filter, deadline);
            dialogShown = true;
            pressOkAfter(filter, {QStringLiteral("End")}, deadline);
            return dismissReport(filter, deadline);
        } catch (const std::runtime_error &) {
            return exitAfterFailedStep(filter, deadline);
        }
    }

    // Saved whole, or refused for want of memory with one line, and the file as it was.
    ::testing::AssertionResult endedSoundly(const FilterExit &exit, const PictureFolder &folder, RunEnd &end)
    {
        if (!exit.exitedNormally)
            return ::testing::AssertionFailure()
                << "the program was killed by a signal; its standard error: " << exit.standardError.toStdString();
        if (exit.status == 0) {
            end.saved = true;
            const QImage expected = literalSwirl(GetParam().pixels(folder.originalBytes()), EndValue);
            const QImage saved = GetParam().pixels(folder.bytes());
            if (saved.isNull())
                return ::testing::AssertionFailure() << "exit status 0, but the file is not a whole picture";
            if (!exit.standardError.isEmpty())
                return ::testing::AssertionFailure()
                    << "saved, yet standard error holds " << exit.standardError.toStdString();
            if (GetParam().leastPsnr > 0)
                return withinLoss(saved, expected, GetParam().leastPsnr);
            return samePixels(saved, expected, GetParam().tolerance);
        }
        for (const QString &start : ReportStarts) {
            const QString line = start.arg(folder.path());
            if (!exit.standardError.startsWith(line))
                continue;
            end.reason = exit.standardError.mid(line.size()).trimmed();
            // Memory is all these runs lack: any other reason would be a false one.
            if (auto reported = reportedFailure(exit, line, {QStringLiteral("not enough memory")}); !reported)
                return reported;
            if (!folder.leftovers().isEmpty())
                return ::testing::AssertionFailure()
                    << "left beside the picture: " << folder.leftovers().join(QLatin1Char(' ')).toStdString();
            return keptAsItWas(folder.bytes(), folder.originalBytes());
        }
        return ::testing::AssertionFailure()
            << "exit status " << exit.status << " without a report line: " << exit.standardError.toStdString();
    }
};

// From the program's bare start up to the limit at which OK saves (a start-up row: until
// the dialog shows), in the row's steps: each run either saves the whole swirl or says
// why not in its one line, leaving the file as it was and nothing beside it; none
// aborts, crashes or takes longer than its deadline.
TEST_P(LowMemorySweep, EveryLimitSavesOrSaysWhyNot)
{
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X server of its own could be started (Xvfb)";
    const SweepRow &row = GetParam();
    const PictureFolder folder("picture", row.picture());
    ASSERT_TRUE(folder.ready());

    QElapsedTimer sweep;
    sweep.start();
    const qint64 first = bareStart(folder.program(), row.step) + row.part * row.step;
    ASSERT_LT(first, Ceiling) << "the program does not even print its version under " << Ceiling / MiB << " MiB";
    QMap<QString, int> endings;
    int tried = 0;
    bool saved = false, dialogSeen = false;
    qint64 dialogFrom = 0;
    const auto done = [&] { return row.untilTheDialog ? dialogSeen : saved; };
    for (qint64 limit = first; limit < Ceiling && !done(); limit += row.parts * row.step) {
        for (int attempt = 0; attempt < row.tries && !saved; ++attempt) {
            folder.restore();
            ++tried;
            QElapsedTimer took;
            took.start();
            RunEnd end;
            bool dialogShown = false;
            try {
                const FilterExit exit = runAt(folder, limit, dialogShown);
                ASSERT_TRUE(endedSoundly(exit, folder, end)) << "under " << limit / MiB << " MiB";
            } catch (const std::runtime_error &error) {
                FAIL() << "under " << limit / MiB << " MiB: " << error.what();
            }
            EXPECT_LT(took.elapsed(), std::chrono::milliseconds(RunDeadline).count())
                << "under " << limit / MiB << " MiB";
            if (dialogShown && !dialogSeen)
                dialogFrom = limit;
            dialogSeen = dialogSeen || dialogShown;
            saved = end.saved;
            const QString ending = saved ? QStringLiteral("saved") : end.reason;
            ++endings[ending];
            std::cout << "[ robustness ] " << row.name << " under " << limit / MiB << " MiB: " << ending.toStdString()
                      << " (" << took.elapsed() << " ms)" << std::endl;
        }
    }
    if (row.untilTheDialog)
        EXPECT_TRUE(dialogSeen) << "the dialog never showed, up to " << Ceiling / MiB << " MiB";
    else
        EXPECT_TRUE(saved) << "never saved, up to " << Ceiling / MiB << " MiB";

    std::cout << "[ robustness ] " << row.name << ": " << tried << " runs from " << first / MiB << " MiB, every "
              << row.parts * row.step / MiB << " MiB " << row.tries << " times, dialog from " << dialogFrom / MiB
              << " MiB, in " << sweep.elapsed() << " ms:";
    for (auto ending = endings.cbegin(); ending != endings.cend(); ++ending)
        std::cout << ' ' << ending.value() << " x \"" << ending.key().toStdString() << '"';
    std::cout << '\n';
    RecordProperty("limits_tried", tried);
    RecordProperty("first_limit_mib", int(first / MiB));
    RecordProperty("dialog_from_mib", int(dialogFrom / MiB));
}

// libaom saves only from about 900 MiB, and each run there takes seconds: AVIF's sweep
// is shared out between two rows of alternate limits.
SweepRow avifPart(const char *name, int part)
{
    return {.name = name,
            .picture = avifPhoto,
            .pixels = heifPixels,
            .leastPsnr = PhoneLeastPsnr,
            .step = PhoneStep,
            .parts = 2,
            .part = part};
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LowMemorySweep,
    ::testing::Values(
        SweepRow{.name = "Bmp", .picture = [] { return encodedAs(distinctPicture(Width, Height), "bmp"); }},
        SweepRow{.name = "Png", .picture = [] { return encodedAs(distinctPicture(Width, Height), "png"); }},
        // Start-up, every MiB, and then the whole way to the save every 5 MiB, each
        // limit twice: the one row stepped as finely as a user's machine meets it.
        SweepRow{.name = "PngStartUpEveryMiB", .picture = finePicture, .step = MiB, .tries = 2, .untilTheDialog = true},
        SweepRow{.name = "PngEvery5MiBEvenSteps", .picture = finePicture, .parts = 2, .part = 0, .tries = 2},
        SweepRow{.name = "PngEvery5MiBOddSteps", .picture = finePicture, .parts = 2, .part = 1, .tries = 2},
        SweepRow{
            .name = "Heic", .picture = heicPhoto, .pixels = heifPixels, .leastPsnr = PhoneLeastPsnr, .step = PhoneStep},
        avifPart("AvifEvenSteps", 0), avifPart("AvifOddSteps", 1),
        SweepRow{
            .name = "JpegXl", .picture = jxlPhoto, .pixels = jxlPixels, .leastPsnr = PhoneLeastPsnr, .step = PhoneStep},
        SweepRow{.name = "Jpeg", .picture = jpegPicture, .tolerance = 4},
        // Read and written through exiv2 as well, at every limit.
        SweepRow{
            .name = "JpegWithExif", .picture = [] { return withExifOrientation(jpegPicture(), 1); }, .tolerance = 4},
        SweepRow{.name = "Gif", .picture = [] { return gifOf({palettePicture(Width, Height, 100, false)}); }},
        SweepRow{.name = "Tiff", .picture = [] { return encodedAs(distinctPicture(Width, Height), "tiff"); }},
        SweepRow{.name = "WebP", .picture = [] { return encodedAs(distinctPicture(Width, Height), "webp", 100); }}),
    [](const ::testing::TestParamInfo<SweepRow> &info) { return std::string(info.param.name); });

} // namespace
