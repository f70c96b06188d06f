#include <QApplication>

#include <gtest/gtest.h>

#include <optional>

// The dialog needs a QApplication for its whole life; one serves every test. Listing
// the tests, as the build does to register them without the test environment, needs
// none, and no display either.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::optional<QApplication> application;
    if (!GTEST_FLAG_GET(list_tests))
        application.emplace(argc, argv);
    return RUN_ALL_TESTS();
}
