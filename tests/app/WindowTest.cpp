// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a desktop shows it: its icon, its place, its buttons, where the focus
// is, and a scroll bar that keeps its direction.
#include "OpenDialog.h"

#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"
#include "ScrollBarParts.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace {

QColor pixelOf(QWidget &form, QPoint point)
{
    return form.grab().toImage().pixelColor(point);
}

// Without an icon theme that has ours, the built-in copy; given once the window has
// first been painted.
TEST(Window, HasAnIcon)
{
    OpenDialog dialog(distinctPicture(12, 9));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.form().windowIcon().pixmap(32, 32).isNull(); }));
}

TEST(Window, OpensInTheMiddleOfTheScreen)
{
    OpenDialog dialog(distinctPicture(12, 9));
    const QPoint centre = dialog.form().screen()->availableGeometry().center();
    // Whatever frame the platform adds round the client area.
    const QPoint middle = dialog.form().frameGeometry().center();
    EXPECT_LE((middle - centre).manhattanLength(), 8) << middle.x() << "," << middle.y();
}

// The style draws no focus on either control; the dialog rings the one with the focus.
TEST(Window, TheFocusedPreviewOrScrollBarIsRingedInTheHighlightColour)
{
    OpenDialog dialog(distinctPicture(12, 9));
    frmVorlix &form = dialog.form();
    const QColor highlight = form.palette().color(QPalette::Highlight);
    const QRect bar = dialog.scrollBar()->geometry(), preview = dialog.preview()->geometry();
    const QPoint besideBar(bar.left() - 1, bar.center().y()), besidePreview(preview.left() - 1, preview.center().y());

    ASSERT_EQ(QApplication::focusWidget(), dialog.scrollBar());
    EXPECT_EQ(pixelOf(form, besideBar), highlight);
    EXPECT_NE(pixelOf(form, besidePreview), highlight);
    const QImage barWithFocus = dialog.scrollBar()->grab().toImage();

    QTest::keyClick(dialog.scrollBar(), Qt::Key_Right);
    ASSERT_EQ(QApplication::focusWidget(), dialog.preview());
    EXPECT_EQ(pixelOf(form, besidePreview), highlight);
    EXPECT_EQ(pixelOf(form, QPoint(preview.right() + 2, preview.bottom() + 2)), highlight);
    EXPECT_NE(pixelOf(form, besideBar), highlight);
    // The ring is all there is: the bar itself looks the same with and without focus.
    dialog.scrollBar()->setValue(100);
    dialog.preview()->setFocus();
    EXPECT_TRUE(samePixels(dialog.scrollBar()->grab().toImage(), barWithFocus));
}

TEST(Window, TheProgressTroughTakesThePaletteBase)
{
    OpenDialog dialog(distinctPicture(12, 9));
    PictureBox *box = dialog.progressBox();
    box->show();
    const QImage trough = box->grab().toImage();
    EXPECT_EQ(trough.pixelColor(trough.width() - 3, trough.height() / 2),
              dialog.form().palette().color(QPalette::Base));
}

// Twist is not a reading direction: under a right-to-left layout the left arrow still
// lowers the value.
TEST(Window, TheScrollBarRunsLeftToRightInARightToLeftLayout)
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        OpenDialog dialog(distinctPicture(12, 9));
        ScrollBar *bar = dialog.scrollBar();
        EXPECT_EQ(bar->layoutDirection(), Qt::LeftToRight);
        const QRect leftArrow = scrollBarPart(bar, QStyle::SC_ScrollBarSubLine);
        EXPECT_LT(leftArrow.center().x(), bar->width() / 2);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, leftArrow.center());
        EXPECT_EQ(bar->value(), 99);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace
