// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QTest>

namespace {

// Sends one key to the dialog's scroll bar from a chosen value and checks where the value ends.
// Each row of the table gets a fresh dialog, so the rows do not depend on their order.
struct KeyMove
{
    const char *name;
    // Has to lie within 0 to 200: the bar would clamp anything else, and the row would start from
    // another value than it states.
    int start;
    Qt::Key key;
    int expected;
};

// Failures name the row, not its bytes.
void PrintTo(const KeyMove &row, std::ostream *out)
{
    *out << row.name;
}

class ScrollBarKey : public ::testing::TestWithParam<KeyMove>
{ };

// The keys go to the bar itself: after each change the dialog hands the focus on.
TEST_P(ScrollBarKey, MovesTheValueAsAWindowsScrollBar)
{
    const KeyMove move = GetParam();
    OpenDialog dialog(distinctPicture(8, 6));
    ScrollBar *bar = dialog.scrollBar();
    bar->setValue(move.start);
    QTest::keyClick(bar, move.key);
    EXPECT_EQ(bar->value(), move.expected);
}

// An arrow key moves by 1 and a page key by 50. The rows for the stops start less than one move
// from the end: 30 less a page would be -20 and ends at 0, 180 plus a page would be 230 and ends
// at 200. Home and End start away from the middle, at values that are no multiple of a page.
INSTANTIATE_TEST_SUITE_P(Keys, ScrollBarKey,
                         ::testing::Values(KeyMove{"LeftStepsDown", 100, Qt::Key_Left, 99},
                                           KeyMove{"UpStepsDown", 100, Qt::Key_Up, 99},
                                           KeyMove{"RightStepsUp", 100, Qt::Key_Right, 101},
                                           KeyMove{"DownStepsUp", 100, Qt::Key_Down, 101},
                                           KeyMove{"PageUpPagesDown", 100, Qt::Key_PageUp, 50},
                                           KeyMove{"PageDownPagesUp", 100, Qt::Key_PageDown, 150},
                                           KeyMove{"HomeGoesToTheMinimum", 137, Qt::Key_Home, 0},
                                           KeyMove{"EndGoesToTheMaximum", 37, Qt::Key_End, 200},
                                           KeyMove{"LeftStopsAtTheMinimum", 0, Qt::Key_Left, 0},
                                           KeyMove{"RightStopsAtTheMaximum", 200, Qt::Key_Right, 200},
                                           KeyMove{"PageUpStopsAtTheMinimum", 30, Qt::Key_PageUp, 0},
                                           KeyMove{"PageDownStopsAtTheMaximum", 180, Qt::Key_PageDown, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
