// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogLayout.h"
#include "LiteralSwirl.h"
#include "OnDisplay.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "ScratchPicture.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The oracle draws black on white; the box draws black on its own back colour, which
// the style decides. A corner of the box lies beyond the arms' reach, so it shows
// the back colour.
QImage spiralOnBackColour(const QImage &previewShot, double twist)
{
    QImage expected = literalSpiral(previewShot.width(), previewShot.height(), twist);
    const QRgb back = previewShot.pixel(0, 0);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.pixel(x, y) != qRgb(0, 0, 0))
                expected.setPixel(x, y, back);
    return expected;
}

QImage previewOf(const XWindow &dialog, QDeadlineTimer deadline)
{
    return dialog.grab(deadline).copy(DialogLayout::PreviewArea).convertToFormat(QImage::Format_ARGB32);
}

// The window paints when it gets round to it, and an unpainted window shows black:
// look again until the preview shows the spiral or the time for painting is up, then
// report the last look.
::testing::AssertionResult previewShowsSpiral(const XWindow &dialog, double twist)
{
    const QDeadlineTimer paintDeadline(5s);
    for (;;) {
        const QImage preview = previewOf(dialog, QDeadlineTimer(10s));
        const bool painted = preview.pixel(0, 0) != qRgb(0, 0, 0);
        const QImage expected = spiralOnBackColour(preview, twist);
        if (painted && preview == expected)
            return ::testing::AssertionSuccess();
        if (paintDeadline.hasExpired())
            return painted
                ? samePixels(preview, expected)
                : ::testing::AssertionFailure() << "the preview's back colour is black or it was never painted";
    }
}

class Preview : public OnDisplay<::testing::Test>
{ };

TEST_F(Preview, ShowsTheStraightArmsAtStartAndTheFullCurlAfterEnd)
{
    const QDeadlineTimer deadline(30s);
    const ScratchPicture picture(61, 47);
    RunningFilter filter({picture.path()});
    const XWindow dialog = filter.waitForDialog(deadline);

    EXPECT_TRUE(previewShowsSpiral(dialog, 0)) << "at start";
    dialog.pressKeys({QStringLiteral("End")}, deadline);
    EXPECT_TRUE(previewShowsSpiral(dialog, 100)) << "after End";

    dialog.click(DialogLayout::CancelButton.center(), deadline);
    EXPECT_EQ(filter.waitForExit(deadline).status, 0);
}

} // namespace
