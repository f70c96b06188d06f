// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>

#include <gtest/gtest.h>

// An X server of this test program's own (Xvfb), named in $DISPLAY for the program
// under test and for xdotool: keys and clicks go to whichever window has the focus on
// a server, so test programs that run side by side each need their own. Stopped when
// the run ends.
class PrivateXServer : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    // Stops the running server, as a server too busy to answer is, and lets it go on:
    // its clients then wait on it. Throws when there is no server of this program's own.
    static void freeze();
    static void thaw();
    // Ends the running server at once, as a server that crashes does or one the user
    // logs out of; throws when there is no server of this program's own. restart()
    // then starts another, on a display of its own, for the rows that follow.
    static void end();
    static void restart();

private:
    static PrivateXServer *s_running;
    QProcess m_server;
};
