// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceFont.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <optional>

// The dialog needs a QApplication for its whole life; one serves every test. Listing
// the tests, as the build does to register them without the test environment, needs
// none, and no display either. The tests run in the reference font, so the layout is
// the table's.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::optional<QApplication> application;
    if (!GTEST_FLAG_GET(list_tests)) {
        application.emplace(argc, argv);
        QApplication::setFont(referenceFont());
    }
    return RUN_ALL_TESTS();
}
