// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogLayout.h"
#include "OnDisplay.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "ScratchPicture.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Drives the real program through its dialog on a scratch PNG, then compares the file with what
// was first written. Both tests keep one order: picture, program, dialog, input, exit, checks. One
// 30-second deadline covers all the waiting in a test, and without a display the tests are
// skipped.
class Dialog : public OnDisplay<::testing::Test>
{ };

TEST_F(Dialog, CancelAfterAValueChangeLeavesTheFileByteForByte)
{
    const QDeadlineTimer deadline(30s);
    const ScratchPicture picture(61, 47);
    RunningFilter filter({picture.path()});
    const XWindow dialog = filter.waitForDialog(deadline);

    // End takes the value from 100 to 200, a twist of 100, so Cancel has a real change to discard.
    dialog.pressKeys({QStringLiteral("End")}, deadline);
    dialog.click(DialogLayout::CancelButton.center(), deadline);

    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_EQ(picture.bytes(), picture.originalBytes());
    // Equal bytes could also come from an identical new file; the inode shows that none took its
    // place.
    EXPECT_EQ(picture.inode(), picture.originalInode());
}

// A twist of 0 moves no pixel, but OK still means "write it": the file is replaced
// by a new one with the same pixels.
TEST_F(Dialog, OkAtTwistZeroRewritesTheFileWithTheSamePixels)
{
    const QDeadlineTimer deadline(30s);
    const ScratchPicture picture(61, 47);
    RunningFilter filter({picture.path()});
    const XWindow dialog = filter.waitForDialog(deadline);

    dialog.click(DialogLayout::OkButton.center(), deadline);

    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_NE(picture.inode(), picture.originalInode()) << "the file was not replaced";
    EXPECT_TRUE(samePixels(picture.decoded(), picture.original()));
}

} // namespace
