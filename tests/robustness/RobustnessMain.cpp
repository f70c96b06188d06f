// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayKeptOpen.h"
#include "TableTally.h"

#include <gtest/gtest.h>

// Hands the display environment and the tally to GoogleTest, which owns both, before RUN_ALL_TESTS
// starts the tests.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DisplayKeptOpen);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TableTally);
    return RUN_ALL_TESTS();
}
