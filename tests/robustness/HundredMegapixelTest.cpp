// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSanitizer.h"
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PixelCompare.h"
#include "RingWalk.h"
#include "RunningFilter.h"
#include "Surface.h"
#include "UserSteps.h"

#include <QBuffer>
#include <QImageReader>

#include <chrono>
#include <iostream>

#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

constexpr int Side = 10'000;
constexpr qint64 Pixels = qint64(Side) * Side;
constexpr int EndValue = 100;
// What the whole program may take at this size: the picture, its two working copies,
// the flag map and the encoded file, with little to spare.
constexpr qint64 TargetBytesPerPixel = 16;

// Made row by row: the oracle's per-pixel fixture would take far longer at this size.
QImage largePicture()
{
    QImage picture(Side, Side, QImage::Format_RGB32);
    for (int y = 0; y < Side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < Side; ++x)
            row[x] = qRgb(x % 251, y % 241, (x * 13 + y * 29) % 239);
    }
    return picture;
}

// The swirl the program's own walk makes, run here: the literal oracle is far too slow
// at this size, and the walk is held to it on smaller pictures elsewhere.
QImage productionSwirl(const QImage &picture)
{
    const Surface source(picture);
    Surface dest(picture);
    RingWalk(source, dest, EndValue).run([](double) { });
    return dest.image();
}

class HundredMegapixels : public OnDisplay<::testing::Test>
{ };

// A 100-megapixel picture is within the limits: it must load, swirl and save, within
// a desktop's memory.
TEST_F(HundredMegapixels, LoadsSwirlsAndSavesWithinMemory)
{
    const QDeadlineTimer deadline(150s);
    const QImage original = largePicture();
    const PictureFolder folder("picture.bmp", encodedAs(original, "bmp"));
    ASSERT_TRUE(folder.ready());

    RunningFilter filter({folder.path()}, folder.folder());
    pressOkAfter(filter, {QStringLiteral("End")}, deadline);
    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally) << "the program crashed";
    ASSERT_EQ(exit.status, 0) << exit.standardError.toStdString();

    // The largest child this test process has waited for: the program, by far.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const qint64 peakBytes = qint64(usage.ru_maxrss) * 1024;
    const double bytesPerPixel = double(peakBytes) / double(Pixels);
    std::cout << "[ robustness ] 100 megapixels: the program's peak resident memory " << peakBytes / (1 << 20)
              << " MiB, " << bytesPerPixel << " bytes a pixel\n";
    RecordProperty("peak_rss_mib", int(peakBytes / (1 << 20)));
    if (!UnderAddressSanitizer) {
        EXPECT_LE(peakBytes, TargetBytesPerPixel * Pixels);
    }

    QByteArray savedBytes = folder.bytes();
    QBuffer savedFile(&savedBytes);
    QImageReader reader(&savedFile);
    reader.setAllocationLimit(0); // Qt's default refuses pictures of this size
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull()) << "the saved file is not a whole picture";
    EXPECT_TRUE(samePixels(saved, productionSwirl(original)));
}

} // namespace
