// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"
#include "ScrollBarParts.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Moves the scroll bar by key, click and thumb drag, and counts the Change and Scroll signals that
// result. A key or click has to give one Change and no Scroll; a drag gives a Scroll for each
// mouse step and a single Change on release. After every such step expectDialogFollows() compares
// the dialog with the bar's current value. Mouse positions come from scrollBarPart(), whose answer
// fits the value at the time of the call.
void clickPart(ScrollBar *bar, QStyle::SubControl part)
{
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, scrollBarPart(bar, part).center());
}

// The dialog after a change of the value: the preview and the read-out follow it and
// the focus has moved on to the preview.
void expectDialogFollows(OpenDialog &dialog)
{
    // The middle of the bar, 100, is no twist, so a value of 150 expects the spiral and the
    // read-out of 50.
    const int twist = dialog.scrollBar()->value() - 100;
    EXPECT_TRUE(dialog.previewShows(twist)) << "twist " << twist;
    EXPECT_EQ(dialog.valueLabel()->text(), QString::number(twist));
    EXPECT_EQ(QApplication::focusWidget(), dialog.preview());
}

struct BarMove
{
    const char *name;
    std::function<void(ScrollBar *)> move;
    // Value after one move from 100, where the dialog opens: 99 is one step to the left, 150 one
    // page to the right.
    int expected;
};

// Failures name the row, not its bytes.
void PrintTo(const BarMove &row, std::ostream *out)
{
    *out << row.name;
}

class ScrollBarMove : public ::testing::TestWithParam<BarMove>
{ };

TEST_P(ScrollBarMove, RaisesOneChangeAndTheDialogFollows)
{
    const BarMove &move = GetParam();
    OpenDialog dialog(distinctPicture(8, 6));
    ScrollBar *bar = dialog.scrollBar();
    // Attached once the dialog is open, so signals raised while it loads are not counted.
    QSignalSpy changes(bar, &ScrollBar::Change);
    QSignalSpy scrolls(bar, &ScrollBar::Scroll);
    move.move(bar);
    EXPECT_EQ(bar->value(), move.expected);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(scrolls.count(), 0);
    expectDialogFollows(dialog);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ScrollBarMove,
    ::testing::Values(
        BarMove{"RightKey", [](ScrollBar *bar) { QTest::keyClick(bar, Qt::Key_Right); }, 101},
        BarMove{"HomeKey", [](ScrollBar *bar) { QTest::keyClick(bar, Qt::Key_Home); }, 0},
        BarMove{"LeftArrowClick", [](ScrollBar *bar) { clickPart(bar, QStyle::SC_ScrollBarSubLine); }, 99},
        BarMove{"RightArrowClick", [](ScrollBar *bar) { clickPart(bar, QStyle::SC_ScrollBarAddLine); }, 101},
        BarMove{"LeftTrackClick", [](ScrollBar *bar) { clickPart(bar, QStyle::SC_ScrollBarSubPage); }, 50},
        BarMove{"RightTrackClick", [](ScrollBar *bar) { clickPart(bar, QStyle::SC_ScrollBarAddPage); }, 150}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScrollBarThumbDrag, ScrollsWhileDraggedAndChangesOnceWhenReleased)
{
    OpenDialog dialog(distinctPicture(8, 6));
    ScrollBar *bar = dialog.scrollBar();
    QSignalSpy changes(bar, &ScrollBar::Change);
    QSignalSpy scrolls(bar, &ScrollBar::Scroll);

    // The thumb is located once, before the press; from there the pointer moves by offsets, since
    // the thumb is held and follows it.
    QPoint at = scrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    int lastValue = bar->value();
    for (int step = 0; step < 4; ++step) {
        // A step has to be wide enough to change the value by at least one. A shorter one would
        // leave the value as it was, and the assertion below ends the test before the signal
        // counts go wrong.
        at += QPoint(6, 0);
        QTest::mouseMove(bar, at);
        ASSERT_GT(bar->value(), lastValue) << "the thumb did not follow the mouse at step " << step;
        lastValue = bar->value();
        EXPECT_EQ(scrolls.count(), step + 1);
        EXPECT_EQ(changes.count(), 0);
        expectDialogFollows(dialog);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
    // The release happens where the last move ended, so it must not shift the value, just close
    // the drag with its one Change.
    EXPECT_EQ(bar->value(), lastValue);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(scrolls.count(), 4);
    expectDialogFollows(dialog);
}

} // namespace
