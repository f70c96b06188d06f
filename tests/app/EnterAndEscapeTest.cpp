// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenDialog.h"

#include "PictureBox.h"
#include "PixelCompare.h"
#include "ScrollBar.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// In a QDialog, Qt makes push buttons auto-default unless told otherwise, and Return in another
// control could then press one. Both flags must be off for Return to do nothing.
TEST(Buttons, NeitherIsADefaultButton)
{
    OpenDialog dialog(distinctPicture(8, 6));
    for (QPushButton *button : {dialog.okButton(), dialog.cancelButton()}) {
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
}

// A key and the object name of the control that has the focus when it is pressed; name only labels
// the test.
struct KeyAt
{
    const char *name;
    const char *focused;
    Qt::Key key;
};

// Failures name the row, not its bytes.
void PrintTo(const KeyAt &row, std::ostream *out)
{
    *out << row.name;
}

class DialogWideKey : public ::testing::TestWithParam<KeyAt>
{ };

// A key that does nothing must leave four things as they were: the running loop, the visible
// window, the scroll bar's position and the bytes of the file.
TEST_P(DialogWideKey, DoesNothing)
{
    const KeyAt row = GetParam();
    OpenDialog dialog(distinctPicture(8, 6));
    auto *target = dialog.control<QWidget>(row.focused);
    target->setFocus();
    // Without the focus on the target, the test would not show what a user's key press does there.
    ASSERT_EQ(QApplication::focusWidget(), target);

    // Inside the application's loop, so that a dialog ending on the key would be seen:
    // its exit comes before the one queued here.
    const int status = OpenDialog::exitStatusAfter([&] {
        QTest::keyClick(target, row.key);
        // The form is the timer's context object, so the call is dropped if the form is destroyed
        // first. NoExit then means that nothing ended the loop earlier.
        QTimer::singleShot(0, &dialog.form(), [] { QCoreApplication::exit(OpenDialog::NoExit); });
    });
    EXPECT_EQ(status, OpenDialog::NoExit);
    EXPECT_TRUE(dialog.form().isVisible());
    EXPECT_EQ(dialog.scrollBar()->value(), 100);
    EXPECT_EQ(dialog.fileBytes(), dialog.originalBytes());
}

// Qt tells Key_Return on the main keyboard from Key_Enter on the keypad, so handling one says
// nothing about the other and both have rows.
INSTANTIATE_TEST_SUITE_P(Keys, DialogWideKey,
                         ::testing::Values(KeyAt{"ReturnOnScrollBar", "HScroll1", Qt::Key_Return},
                                           KeyAt{"EnterOnScrollBar", "HScroll1", Qt::Key_Enter},
                                           KeyAt{"EscapeOnScrollBar", "HScroll1", Qt::Key_Escape},
                                           KeyAt{"ReturnOnPreview", "VorlixPic", Qt::Key_Return},
                                           KeyAt{"EnterOnPreview", "VorlixPic", Qt::Key_Enter},
                                           KeyAt{"EscapeOnPreview", "VorlixPic", Qt::Key_Escape}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
