// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "LiteralSwirl.h"
#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Twist 37 the way a user sets it: a page to the right, then steps back.
void setTwist37ByKeys(ScrollBar *bar)
{
    // A page is 50 and a step 1: from 100 to 150, then thirteen steps back to 137, which is twist
    // 37.
    QTest::keyClick(bar, Qt::Key_PageDown);
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(bar, Qt::Key_Left);
    // A failed ASSERT returns from this helper only; the test that called it runs on with the
    // wrong twist, and the failure is still reported.
    ASSERT_EQ(bar->value(), 137);
}

// The picture is read back from disk and compared pixel for pixel with the swirl of the picture as
// it was opened, so both the job and the save must be exact.
TEST(OkButton, WritesTheSwirledPictureOverTheFileAndEndsWithStatusZero)
{
    OpenDialog dialog(distinctPicture(41, 29));
    setTwist37ByKeys(dialog.scrollBar());

    const int status = OpenDialog::exitStatusAfter([&] { QTest::mouseClick(dialog.okButton(), Qt::LeftButton); });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(dialog.form().isVisible());
    const QImage written(dialog.path());
    ASSERT_FALSE(written.isNull()) << "the file no longer holds a picture";
    EXPECT_TRUE(samePixels(written, literalSwirl(dialog.picture(), 37)));
}

// One way of leaving the dialog. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct Leave
{
    const char *name;
    std::function<void(OpenDialog &)> leave;
};

// Failures name the row, not its bytes.
void PrintTo(const Leave &row, std::ostream *out)
{
    *out << row.name;
}

class LeavingWithoutOk : public ::testing::TestWithParam<Leave>
{ };

// The twist is changed first, so that there is something to lose. Comparing bytes rather than
// pixels also catches a file saved again with the same picture.
TEST_P(LeavingWithoutOk, LeavesTheFileByteForByteAndEndsWithStatusZero)
{
    OpenDialog dialog(distinctPicture(41, 29));
    setTwist37ByKeys(dialog.scrollBar());

    const int status = OpenDialog::exitStatusAfter([&] { GetParam().leave(dialog); });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(dialog.form().isVisible());
    EXPECT_EQ(dialog.fileBytes(), dialog.originalBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingWithoutOk,
    ::testing::Values(Leave{"Cancel", [](OpenDialog &d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); }},
                      Leave{"CloseTheWindow", [](OpenDialog &d) { d.form().close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
