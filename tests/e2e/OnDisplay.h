// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// A test that drives the real program on the X display in $DISPLAY; without one it
// is skipped rather than failed.
template<class Base> class OnDisplay : public Base
{
protected:
    void SetUp() override
    {
        const char *display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "DISPLAY is not set: start an X server (scripts/run-tests starts Xvfb)";
    }
};
