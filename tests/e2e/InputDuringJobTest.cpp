#include "DialogLayout.h"
#include "LiteralSwirl.h"
#include "OnDisplay.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "ScratchPicture.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

class InputDuringJob : public OnDisplay<::testing::Test>
{
};

// While the rings are walked the window still runs its events, one pump per ring:
// a Cancel, Escape, Return or End then must neither stop the job nor change the
// twist it was started with.
TEST_F(InputDuringJob, CancelAndKeysWhileSwirlingChangeNothing)
{
    const QDeadlineTimer deadline(60s);
    // Large enough that the job is still running when the input arrives.
    const ScratchPicture picture(3000, 3000);
    RunningFilter filter({picture.path()});
    const XWindow dialog = filter.waitForDialog(deadline);

    dialog.pressKeys({QStringLiteral("Page_Up")}, deadline);
    dialog.click(DialogLayout::OkButton.center(), deadline);
    dialog.click(DialogLayout::CancelButton.center(), deadline);
    dialog.pressKeys({QStringLiteral("Escape"), QStringLiteral("Return"), QStringLiteral("End")}, deadline);
    dialog.click(DialogLayout::CancelButton.center(), deadline);
    ASSERT_TRUE(filter.isRunning()) << "the job ended before the input was sent: the picture is too small";

    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_TRUE(samePixels(picture.decoded(), literalSwirl(picture.original(), -50)));
}

} // namespace
