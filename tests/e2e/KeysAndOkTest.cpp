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

struct KeyRow
{
    const char *name;
    QStringList keys;
    // The scroll value the keys leave, less half the range.
    int twist;
};

void PrintTo(const KeyRow &row, std::ostream *out)
{
    *out << row.name;
}

class KeysThenOk : public OnDisplay<::testing::TestWithParam<KeyRow>>
{ };

// The value starts at 100 (twist 0) on a 0..200 bar: Left and Up step one down,
// Right and Down one up, Page Up fifty down, Page Down fifty up, Home and End go to
// the ends, and no key goes past an end. Each change hands the keyboard focus to the
// preview, which ignores these keys, so a user goes back to the bar with Shift+Tab.
TEST_P(KeysThenOk, EveryKeyMovesTheValueAndOkSwirlsByIt)
{
    const KeyRow &row = GetParam();
    const QDeadlineTimer deadline(30s);
    const ScratchPicture picture(61, 47);
    RunningFilter filter({picture.path()});
    const XWindow dialog = filter.waitForDialog(deadline);

    dialog.pressKeys(row.keys, deadline);
    dialog.click(DialogLayout::OkButton.center(), deadline);

    const FilterExit exit = filter.waitForExit(deadline);
    ASSERT_TRUE(exit.exitedNormally);
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    EXPECT_TRUE(samePixels(picture.decoded(), literalSwirl(picture.original(), row.twist)));
}

INSTANTIATE_TEST_SUITE_P(
    KeySequences, KeysThenOk,
    ::testing::Values(
        KeyRow{"EndPageUpLeftLeft", {"End", "shift+Tab", "Page_Up", "shift+Tab", "Left", "shift+Tab", "Left"}, 48},
        KeyRow{"HomePageDownRightDown",
               {"Home", "shift+Tab", "Page_Down", "shift+Tab", "Right", "shift+Tab", "Down"},
               -48},
        KeyRow{"UpOnce", {"Up"}, -1},
        KeyRow{"PageDownThriceStopsAtTheEnd", {"Page_Down", "shift+Tab", "Page_Down", "shift+Tab", "Page_Down"}, 100},
        KeyRow{"LeftFromHomeStaysAtTheStart", {"Home", "shift+Tab", "Left"}, -100},
        KeyRow{"KeysAfterAChangeGoToThePreview", {"End", "Left", "Page_Up"}, 100}),
    [](const ::testing::TestParamInfo<KeyRow> &info) { return std::string(info.param.name); });

} // namespace
