// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiteralSwirl.h"
#include "OnDisplay.h"
#include "PixelCompare.h"
#include "ScratchPicture.h"
#include "WestonCompositor.h"

#include <QProcess>
#include <QRegularExpression>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// An object of the interface in the client library's trace: "wl_keyboard@16" up to
// libwayland 1.21 (Debian 12), "wl_keyboard#16" since 1.22 (Debian 13).
QString tracedObject(const char *interface)
{
    return QLatin1String(interface) + QStringLiteral("[@#]\\d+");
}

// The program's Wayland traffic, which the client library writes to standard error
// with WAYLAND_DEBUG set, until the compositor hands the dialog the keyboard.
bool waitForKeyboardFocus(QProcess &filter, QString &traffic, QDeadlineTimer deadline)
{
    static const QRegularExpression keyboardEnter(tracedObject("wl_keyboard") + QStringLiteral("\\.enter\\("));
    while (!deadline.hasExpired() && filter.state() == QProcess::Running) {
        filter.waitForReadyRead(50);
        traffic += QString::fromLocal8Bit(filter.readAllStandardError());
        if (traffic.contains(keyboardEnter))
            return true;
    }
    return false;
}

class OnWayland : public OnDisplay<::testing::Test>
{ };

// Real keys, pressed in the compositor's window, reach the dialog through weston: End
// takes the twist to 100 and hands the focus to the preview, Tab moves it on to OK and
// Space presses OK.
TEST_F(OnWayland, KeysReachTheDialogThroughTheCompositorAndOkSwirlsThePicture)
{
    const QDeadlineTimer deadline(60s);
    const WestonCompositor weston(deadline);
    const ScratchPicture picture(61, 47);
    QProcess filter;
    QProcessEnvironment environment = weston.clientEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    filter.setProcessEnvironment(environment);
    filter.start(QStringLiteral(VORLIX_PROGRAM), {picture.path()});
    ASSERT_TRUE(filter.waitForStarted());

    QString traffic;
    ASSERT_TRUE(waitForKeyboardFocus(filter, traffic, deadline))
        << "the dialog never got the keyboard on Wayland; it said:\n"
        << traffic.right(4000).toStdString();
    EXPECT_TRUE(traffic.contains(QRegularExpression(tracedObject("xdg_toplevel")))) << "not a Wayland toplevel";
    EXPECT_TRUE(traffic.contains(QLatin1String("set_title(\"Vorlix...\")")));

    weston.window().pressKeys({QStringLiteral("End"), QStringLiteral("Tab"), QStringLiteral("space")}, deadline);

    ASSERT_TRUE(filter.waitForFinished(int(deadline.remainingTime()))) << "OK did not end the program";
    const std::string said = QString::fromLocal8Bit(filter.readAllStandardError()).right(8000).toStdString();
    EXPECT_EQ(filter.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(filter.exitCode(), 0) << said;
    EXPECT_TRUE(samePixels(picture.decoded(), literalSwirl(picture.original(), 100)));
}

} // namespace
