// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// One control and its expected place in pixels. The name serves twice, for finding the control and
// as the end of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct Placement
{
    const char *name;
    QRect geometry;
    bool visible;
};

// Failures name the row, not its bytes.
void PrintTo(const Placement &row, std::ostream *out)
{
    *out << row.name;
}

class ControlPlacement : public ::testing::TestWithParam<Placement>
{ };

// Runs once for each row, with a fresh dialog each time, so no row depends on what another has
// done.
TEST_P(ControlPlacement, SitsWhereTheTwipsLayoutPutsIt)
{
    const Placement expected = GetParam();
    OpenDialog dialog(distinctPicture(12, 9));
    QWidget *control = dialog.control<QWidget>(expected.name);
    ASSERT_NE(control, nullptr) << expected.name;
    // A widget's geometry is relative to its parent, not to the screen, so where the window
    // manager puts the dialog has no effect here.
    EXPECT_EQ(control->geometry(), expected.geometry);
    // isHidden() tells whether the control itself was hidden, whereas isVisible() would also be
    // false for a shown control in a window not yet on screen.
    EXPECT_EQ(!control->isHidden(), expected.visible);
}

// HScroll1 and ProgressB have the same rectangle: the progress box lies where the scroll bar is,
// and only the scroll bar shows at the start. Moving one means moving the other.
INSTANTIATE_TEST_SUITE_P(
    Dialog, ControlPlacement,
    ::testing::Values(Placement{"VorlixPic", {4, 4, 149, 149}, true}, Placement{"HScroll1", {4, 156, 149, 17}, true},
                      Placement{"ProgressB", {4, 156, 149, 17}, false}, Placement{"Command1_0", {164, 4, 61, 21}, true},
                      Placement{"Command1_1", {164, 28, 61, 21}, true}, Placement{"Label1", {120, 176, 33, 17}, true},
                      Placement{"Label2", {4, 180, 81, 13}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Dialog, IsAFixedSizeWindowWithoutMinimizeOrMaximize)
{
    OpenDialog dialog(distinctPicture(12, 9));
    frmVorlix &form = dialog.form();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vorlix..."));
    EXPECT_EQ(form.size(), QSize(228, 198));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(form.minimumSize(), QSize(228, 198));
    EXPECT_EQ(form.maximumSize(), QSize(228, 198));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(form.isWindow());
    // CustomizeWindowHint switches off the default title bar hints, so that only those named
    // explicitly count; without it the missing minimize and maximize flags would not settle the
    // matter.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST(Dialog, ControlsCarryTheirCaptionsAndFrames)
{
    OpenDialog dialog(distinctPicture(12, 9));
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.valueLabel()->text(), QStringLiteral("0"));
    // Any frame will do here; the preview's frame below is checked by shape, shadow and width.
    EXPECT_NE(dialog.valueLabel()->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(dialog.valueLabel()->alignment().testFlag(Qt::AlignRight));
    EXPECT_EQ(dialog.control<QLabel>("Label2")->text(), QStringLiteral("Vorlix Value:"));

    PictureBox *preview = dialog.preview();
    EXPECT_EQ(preview->frameShape(), QFrame::Panel);
    EXPECT_EQ(preview->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(preview->lineWidth(), 1);
}

// The middle position, 100, is twist 0, and the ends are twists -100 and 100. A page of 50 crosses
// the whole range in four.
TEST(Dialog, ScrollBarRunsFromZeroToTwoHundredAndStartsInTheMiddle)
{
    OpenDialog dialog(distinctPicture(12, 9));
    ScrollBar *bar = dialog.scrollBar();
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->pageStep(), 50);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->value(), 100);
}

TEST(Dialog, ProgressStripStartsAtTheClientOriginOfItsBox)
{
    OpenDialog dialog(distinctPicture(12, 9));
    PictureBox *box = dialog.progressBox();
    PictureBox *strip = dialog.progressStrip();
    ASSERT_EQ(strip->parentWidget(), box);
    EXPECT_EQ(strip->frameShape(), QFrame::NoFrame);
    // The strip is placed in its box's coordinates, where (0, 0) is the outer corner of the frame.
    // contentsRect() begins inside the frame, so the strip must start there or it would cover the
    // border.
    EXPECT_EQ(strip->geometry(), QRect(box->contentsRect().topLeft(), QSize(25, 13)));
}

// Width and height differ and neither divides the other, so sides that were swapped or scaled
// would show.
TEST(Dialog, WorkingSurfacesAreHiddenAndTakeThePictureSize)
{
    OpenDialog dialog(distinctPicture(37, 23));
    for (const char *name : {"Source", "Dest"}) {
        auto *surface = dialog.control<PictureBox>(name);
        ASSERT_NE(surface, nullptr) << name;
        EXPECT_TRUE(surface->isHidden()) << name;
        EXPECT_EQ(surface->ScaleWidth(), 37) << name;
        EXPECT_EQ(surface->ScaleHeight(), 23) << name;
        // Dest, too, starts as a copy of the picture, not only Source, so a pixel the swirl never
        // writes keeps its old colour.
        EXPECT_TRUE(samePixels(surface->hDC().image(), dialog.picture())) << name;
    }
}

// What the user sees of the boxes is painted in the palette's colours.
TEST(Dialog, BoxesPaintInThePaletteColours)
{
    OpenDialog dialog(distinctPicture(12, 9));
    const QPalette palette = dialog.form().palette();
    const QImage preview = dialog.preview()->grab().toImage();
    // Away from the arms, which run along the centre lines.
    EXPECT_EQ(QColor(preview.pixel(10, 10)), palette.color(QPalette::Base));
    // grab() paints the widget into a pixmap of its own, so it works although the progress box is
    // hidden at this point.
    const QImage strip = dialog.progressStrip()->grab().toImage();
    EXPECT_EQ(QColor(strip.pixel(strip.width() / 2, strip.height() / 2)), palette.color(QPalette::Highlight));
}

// The list ends with the scroll bar again, so the fourth Tab also proves that the order wraps
// round. The hidden boxes are not in it, and a stop at one of them would fail the comparison.
TEST(Dialog, TabVisitsScrollBarPreviewOkCancelAndSkipsHiddenBoxes)
{
    OpenDialog dialog(distinctPicture(12, 9));
    const QWidget *expected[]
        = {dialog.scrollBar(), dialog.preview(), dialog.okButton(), dialog.cancelButton(), dialog.scrollBar()};
    // The walk starts from whatever has the focus when the dialog opens, so the scroll bar must
    // have it without any key being pressed.
    EXPECT_EQ(QApplication::focusWidget(), expected[0]);
    for (size_t i = 1; i < std::size(expected); ++i) {
        // Each key goes to the widget that has the focus now, not to a fixed one, since Tab moves
        // on from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i])
            << "after " << i << " tabs: " << QApplication::focusWidget()->objectName().toStdString();
    }
}

} // namespace
