// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableTally.h"

#include <atomic>
#include <cstdio>

namespace {
// Collects the run's figures as tests end and prints them once. The lost bytes sit outside the
// listener because countLostBytes is static.
std::atomic<qint64> lostBytes = 0;
}

void TableTally::countLostBytes(qint64 bytes)
{
    lostBytes += bytes;
}

void TableTally::OnTestEnd(const ::testing::TestInfo &test)
{
    const ::testing::TestResult &result = *test.result();
    // A skipped row counts as neither tried nor passed, so tried minus passed is the failures.
    if (result.Skipped()) {
        ++m_skipped;
        return;
    }
    ++m_tried;
    if (result.Passed())
        ++m_passed;
}

void TableTally::OnTestProgramEnd(const ::testing::UnitTest &)
{
    std::printf("[ robustness ] rows tried: %d, passed: %d, skipped: %d; bytes of user data lost: %lld\n", m_tried,
                m_passed, m_skipped, static_cast<long long>(lostBytes.load()));
    std::fflush(stdout);
}
