// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogLayout.h"
#include "OnDisplay.h"
#include "PictureBytes.h"
#include "PictureFolder.h"
#include "PictureLock.h"
#include "PixelCompare.h"
#include "RunningFilter.h"
#include "UserPictureChecks.h"
#include "UserSteps.h"

#include <QProcess>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Large enough that the job is still running when the input has been sent.
constexpr QSize PictureSize(3200, 3200);
constexpr int PageUpValue = -50; // the twist one Page Up chooses from the start

// The scroll bar's left arrow, trough and right arrow in the client area.
constexpr QPoint ScrollBarLeftArrow(9, 164);
constexpr QPoint ScrollBarTrough(60, 164);
constexpr QPoint ScrollBarRightArrow(147, 164);

// Hands the window's id, in decimal, to a separate helper program and waits for it to end, so the
// request has been sent by the time this returns.
void sendCloseRequest(const XWindow &window, QDeadlineTimer deadline)
{
    QProcess tool;
    tool.start(QStringLiteral(SEND_CLOSE_REQUEST_PROGRAM), {QString::number(window.id())});
    // waitForFinished is also false when the helper could not be started. Every failure throws,
    // since a row whose input was never sent would otherwise pass without testing anything.
    if (!tool.waitForFinished(int(deadline.remainingTime())) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        throw std::runtime_error("send_close_request failed: " + tool.readAllStandardError().toStdString());
}

struct InputRow
{
    const char *name;
    // A plain function pointer is enough: the rows' lambdas capture nothing, and sendCloseRequest
    // has the same signature.
    void (*send)(const XWindow &dialog, QDeadlineTimer deadline);
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the struct's raw bytes.
void PrintTo(const InputRow &row, std::ostream *out)
{
    *out << row.name;
}

class InputDuringJob : public OnDisplay<::testing::TestWithParam<InputRow>>
{ };

// While the rings are walked the window still runs its events, one pump per ring:
// nothing the user or a window manager sends may stop the job, change its twist or
// end the program before the picture is saved.
TEST_P(InputDuringJob, IsIgnoredAndTheJobCompletes)
{
    // One deadline covers the whole row, so time spent waiting for the dialog is taken from what
    // remains for the input and the exit.
    const QDeadlineTimer deadline(60s);
    const PictureFolder folder("picture.png",
                               encodedAs(distinctPicture(PictureSize.width(), PictureSize.height()), "png"));
    RunningFilter filter({folder.path()}, folder.folder());
    // A busy machine may keep the input back until the walk is over: the lock keeps the
    // program in its job, its window still answering, until the input has been sent.
    PictureLock inTheJob(folder.pathBytes());
    // The lock is already held when OK is pressed, so the job cannot finish before the input
    // arrives. Page Up first sets the twist to -50, a value the input below could visibly change.
    const XWindow dialog = pressOkAfter(filter, {QStringLiteral("Page_Up")}, deadline);

    GetParam().send(dialog, deadline);
    // This has to be read before the lock is released: afterwards the program may finish at any
    // moment, and the answer would say nothing about when the input arrived.
    const bool stillRunning = filter.isRunning();
    // The release must come before the wait for the exit, since the job is held back for as long
    // as the lock is.
    inTheJob.release();

    const FilterExit exit = filter.waitForExit(deadline);
    // The expected swirl is made with the twist chosen before OK. Input that altered the twist
    // shows up as different pixels, and input that stopped the job as a file that was not
    // replaced.
    EXPECT_TRUE(
        replacedBySwirl(folder.bytes(), swirlOfDistinctPicture(PictureSize, PageUpValue), folder.originalBytes()));
    EXPECT_TRUE(exit.exitedNormally) << "the program crashed";
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    // This checks the test itself: if the program had already ended, the other expectations could
    // pass without any input having reached a running job.
    EXPECT_TRUE(stillRunning) << "the job ended before the input was sent: the picture is too small";
}

// The rows cover the mouse, the keyboard and a close request, singly and in sequence, because each
// could reach the dialog by its own route.
INSTANTIATE_TEST_SUITE_P(Rows, InputDuringJob,
                         ::testing::Values(InputRow{"ClickCancel",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        dialog.click(DialogLayout::CancelButton.center(), deadline);
                                                    }},
                                           InputRow{"ClickOk",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        dialog.click(DialogLayout::OkButton.center(), deadline);
                                                    }},
                                           InputRow{"ClickScrollBar",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        // The three clicks land on different parts of the
                                                        // bar at the same height. If the bar still answered,
                                                        // they could move the twist away from -50.
                                                        dialog.click(ScrollBarLeftArrow, deadline);
                                                        dialog.click(ScrollBarTrough, deadline);
                                                        dialog.click(ScrollBarRightArrow, deadline);
                                                    }},
                                           InputRow{"KeyEscape",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        dialog.pressKeys({QStringLiteral("Escape")}, deadline);
                                                    }},
                                           InputRow{"KeyReturn",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        dialog.pressKeys({QStringLiteral("Return")}, deadline);
                                                    }},
                                           InputRow{"KeysOneAfterAnother",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        // The keys go in one call, so those that would
                                                        // cancel, confirm, change the twist and close the
                                                        // window come in a single sequence.
                                                        dialog.pressKeys(
                                                            {QStringLiteral("Escape"), QStringLiteral("Return"),
                                                             QStringLiteral("End"), QStringLiteral("alt+F4")},
                                                            deadline);
                                                    }},
                                           InputRow{"ClicksAndKeysMixed",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        // OK comes first and Cancel both in the middle and
                                                        // at the end, so a click that wrongly took effect
                                                        // could change how the later input is handled.
                                                        dialog.click(DialogLayout::OkButton.center(), deadline);
                                                        dialog.click(DialogLayout::CancelButton.center(), deadline);
                                                        dialog.pressKeys({QStringLiteral("Escape"),
                                                                          QStringLiteral("Return"),
                                                                          QStringLiteral("End")},
                                                                         deadline);
                                                        dialog.click(DialogLayout::CancelButton.center(), deadline);
                                                    }},
                                           InputRow{"KeyEnd",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        // End chooses a twist of 100 when the dialog is
                                                        // waiting, so if it got through here the saved
                                                        // picture would be swirled by 100 and not by -50.
                                                        dialog.pressKeys({QStringLiteral("End")}, deadline);
                                                    }},
                                           InputRow{"AltF4",
                                                    [](const XWindow &dialog, QDeadlineTimer deadline) {
                                                        dialog.pressKeys({QStringLiteral("alt+F4")}, deadline);
                                                    }},
                                           InputRow{"CloseRequest", sendCloseRequest}),
                         [](const ::testing::TestParamInfo<InputRow> &info) { return std::string(info.param.name); });

// A fixture of its own, without parameters, for the case where OK has not been pressed; the rows
// above all send their input after it.
class CloseRequest : public OnDisplay<::testing::Test>
{ };

// Before OK a close request is the user's choice to leave: the window closes and
// nothing is written.
TEST_F(CloseRequest, WhileTheDialogWaitsEndsWithoutWriting)
{
    const QDeadlineTimer deadline(30s);
    const PictureFolder folder("picture.png", encodedAs(distinctPicture(61, 47), "png"));
    RunningFilter filter({folder.path()}, folder.folder());
    const XWindow dialog = filter.waitForDialog(deadline);
    // End moves the twist to 100 first, so a picture saved by mistake would differ from the
    // original and not slip past the last check.
    dialog.pressKeys({QStringLiteral("End")}, deadline);

    sendCloseRequest(dialog, deadline);

    const FilterExit exit = filter.waitForExit(deadline);
    EXPECT_TRUE(exit.exitedNormally);
    // Leaving this way counts as success: the status is 0, just as after a finished job.
    EXPECT_EQ(exit.status, 0) << exit.standardError.toStdString();
    // The file is compared with the bytes it was created from, so rewriting it with a changed
    // picture would fail here.
    EXPECT_TRUE(keptAsItWas(folder.bytes(), folder.originalBytes()));
}

} // namespace
