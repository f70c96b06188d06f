// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// Checks that the preview, the read-out and the focus agree with the scroll bar, at the start and
// after its value is set. The bar runs from 0 to 200 with no twist at 100, so the expected twist
// is the position less 100. Each test opens a dialog of its own, so neither value nor focus
// carries over.
TEST(Preview, AtStartShowsTheUntwistedCrossAndLeavesTheFocusOnTheScrollBar)
{
    OpenDialog dialog(distinctPicture(8, 6));
    EXPECT_TRUE(dialog.previewShows(0));
    EXPECT_EQ(dialog.valueLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(QApplication::focusWidget(), dialog.scrollBar());
}

// The key press is there to make a change, which moves the focus to the preview; the assertion
// stops the test if it did not, as Shift+Tab would then prove nothing.
TEST(Preview, ShiftTabAfterAChangeReturnsTheFocusToTheScrollBar)
{
    OpenDialog dialog(distinctPicture(8, 6));
    QTest::keyClick(dialog.scrollBar(), Qt::Key_Right);
    ASSERT_EQ(QApplication::focusWidget(), dialog.preview());
    QTest::keyClick(dialog.preview(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.scrollBar());
}

struct ReadOut
{
    const char *name;
    int position;
    const char *text;
};

// Failures name the row, not its bytes.
void PrintTo(const ReadOut &row, std::ostream *out)
{
    *out << row.name;
}

class ValueReadOut : public ::testing::TestWithParam<ReadOut>
{ };

TEST_P(ValueReadOut, ShowsTheTwistAsAWholeNumber)
{
    const ReadOut row = GetParam();
    OpenDialog dialog(distinctPicture(8, 6));
    // From a start two away, so that the value really changes for every row.
    dialog.scrollBar()->setValue(row.position < 100 ? row.position + 2 : row.position - 2);
    // Rows below 100 are reached from above and the others from below, which keeps the start
    // within the range: Minimum goes 2, 0 and Maximum goes 198, 200.
    dialog.scrollBar()->setValue(row.position);
    EXPECT_EQ(dialog.valueLabel()->text(), QLatin1String(row.text));
    EXPECT_TRUE(dialog.previewShows(row.position - 100));
}

INSTANTIATE_TEST_SUITE_P(Positions, ValueReadOut,
                         ::testing::Values(ReadOut{"Minimum", 0, "-100"}, ReadOut{"OneAboveMinimum", 1, "-99"},
                                           ReadOut{"JustBelowMiddle", 99, "-1"}, ReadOut{"Middle", 100, "0"},
                                           ReadOut{"JustAboveMiddle", 101, "1"}, ReadOut{"Maximum", 200, "100"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
