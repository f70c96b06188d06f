// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

struct _XDisplay;

// Holds one connection to the X server in $DISPLAY for the whole run. An X server
// resets when its last client leaves, and refuses the clients that connect while it
// does: between two rows, or just after a killed program's connection drops, the
// next program or xdotool would meet "Can't open display".
class DisplayKeptOpen : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    _XDisplay *m_display = nullptr;
};
