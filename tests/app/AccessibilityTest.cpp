// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology is told about the dialog, through Qt's accessibility
// interfaces, the ones its AT-SPI bridge reads.
#include "OpenDialog.h"

#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Qt creates the interface on the first request and keeps it in its own cache, so callers must not
// delete it. An object Qt has no interface for gives null.
QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

TEST(Accessibility, TheWindowIsADialogNamedByItsTitleAndDescribedByItsPicture)
{
    OpenDialog dialog(distinctPicture(12, 9));
    QAccessibleInterface *window = accessible(&dialog.form());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Vorlix..."));
    EXPECT_EQ(window->text(QAccessible::Description), QStringLiteral("Picture: picture.png"));
    EXPECT_EQ(dialog.form().toolTip(), QStringLiteral("Picture: picture.png"));
}

// The bar itself counts from 0 to 200, while its accessible interface reports the twist, 100 less.
// Both directions are checked: a key moves the bar and the interface follows, then the interface
// is written and the bar follows.
TEST(Accessibility, TheScrollBarIsNamedAndReportsTheTwistWhileItsOwnRangeStays)
{
    OpenDialog dialog(distinctPicture(12, 9));
    QAccessibleInterface *bar = accessible(dialog.scrollBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Vorlix Value"));
    QAccessibleValueInterface *value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 0);
    EXPECT_EQ(value->minimumValue().toInt(), -100);
    EXPECT_EQ(value->maximumValue().toInt(), 100);

    // Home takes the bar to its own minimum of 0, which has to be reported as 0 - 100 = -100.
    QTest::keyClick(dialog.scrollBar(), Qt::Key_Home);
    EXPECT_EQ(value->currentValue().toInt(), -100);
    // Writing shifts the other way: 60 + 100 puts the bar at 160, and the label shows the twist,
    // not the bar's position.
    value->setCurrentValue(60);
    EXPECT_EQ(dialog.scrollBar()->value(), 160);
    EXPECT_EQ(dialog.valueLabel()->text(), QStringLiteral("60"));
    EXPECT_EQ(dialog.scrollBar()->minimum(), 0);
    EXPECT_EQ(dialog.scrollBar()->maximum(), 200);
}

// The events that tell a screen reader of the change go through the AT-SPI bridge,
// which the offscreen platform lacks; the end-to-end AT-SPI test listens for them.
TEST(Accessibility, EveryChangeRenamesAndRedescribesThePreview)
{
    OpenDialog dialog(distinctPicture(12, 9));
    QAccessibleInterface *preview = accessible(dialog.preview());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->role(), QAccessible::Graphic);
    EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral("Swirl preview, twist 0"));

    // End takes the bar to 200, twist 100. The interface fetched before the change is asked again,
    // so the name must follow the twist and not be fixed when the interface is made.
    QTest::keyClick(dialog.scrollBar(), Qt::Key_End);
    EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral("Swirl preview, twist 100"));
    EXPECT_TRUE(preview->text(QAccessible::Description).contains(QStringLiteral("twist 100")));
    QTest::keyClick(dialog.preview(), Qt::Key_Tab, Qt::ShiftModifier);
    // One page is 50, so the twist falls from 100 to 50.
    QTest::keyClick(dialog.scrollBar(), Qt::Key_PageUp);
    EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral("Swirl preview, twist 50"));
}

TEST(Accessibility, TheButtonsAreNamedByTheirCaptionsAndTheLabelsByTheirText)
{
    OpenDialog dialog(distinctPicture(12, 9));
    EXPECT_EQ(accessible(dialog.okButton())->text(QAccessible::Name), QStringLiteral("OK"));
    EXPECT_EQ(accessible(dialog.cancelButton())->text(QAccessible::Name), QStringLiteral("Cancel"));
    EXPECT_EQ(accessible(dialog.okButton())->role(), QAccessible::Button);
    // The label's name is its text, colon included, whereas the scroll bar beside it is named
    // without the colon.
    EXPECT_EQ(accessible(dialog.control<QLabel>("Label2"))->text(QAccessible::Name), QStringLiteral("Vorlix Value:"));
}

// During the job the strip is a progress bar whose value climbs to 100, under a busy
// cursor that goes again with the job.
TEST(Accessibility, TheStripIsAProgressBarThatClimbsToAHundredUnderABusyCursor)
{
    // The job on this picture has to let the event loop run at least twice, or the checks on the
    // samples below have too little to go on.
    OpenDialog dialog(distinctPicture(60, 40));
    QAccessibleInterface *strip = accessible(dialog.progressBox());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::ProgressBar);
    EXPECT_EQ(strip->text(QAccessible::Name), QStringLiteral("Swirl progress"));
    ASSERT_NE(strip->valueInterface(), nullptr);
    EXPECT_EQ(strip->valueInterface()->maximumValue().toInt(), 100);

    std::vector<Qt::CursorShape> cursors;
    std::vector<int> values;
    QTimer observer;
    // The lambda holds references to both vectors. They are declared before the timer, so the
    // timer is destroyed first and cannot fire into a vector that is gone.
    QObject::connect(&observer, &QTimer::timeout, [&] {
        cursors.push_back(dialog.form().cursor().shape());
        values.push_back(strip->valueInterface()->currentValue().toInt());
    });
    EXPECT_EQ(OpenDialog::exitStatusAfter([&] {
                  // A timer of interval 0 fires whenever the event loop finds nothing else
                  // waiting. Started and stopped around the click, it can tick only while the
                  // click is being handled, so the samples come from the job itself and not from
                  // before or after it.
                  observer.start(0);
                  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
                  observer.stop();
              }),
              0);

    ASSERT_GE(values.size(), 2u);
    // Equal neighbours pass, since several ticks may see the same value; a value that falls does
    // not.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // Which values the timer catches depends on timing, so the bounds are loose: the first sample
    // in the lower half, the last one near the end.
    EXPECT_LT(values.front(), 50);
    EXPECT_GT(values.back(), 90);
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.front(), Qt::WaitCursor);
    EXPECT_NE(dialog.form().cursor().shape(), Qt::WaitCursor);
}

} // namespace
