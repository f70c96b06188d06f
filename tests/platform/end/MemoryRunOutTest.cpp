// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryRunOut.h"
#include "PictureMessages.h"
#include "RuntimeErrorReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const QString Path = QStringLiteral("picture.gif");
const QString Reason = QStringLiteral("there is not enough memory to swirl it");
// The line, and nothing before or after it, as a death test's pattern.
const std::string OneLine
    = "^vorlix: cannot save 'picture\\.gif': there is not enough memory to swirl it; the picture was not changed\n$";

struct Ending
{
    const char *name;
    std::function<void()> before; // what the run did before memory ran out where nothing catches it
};

void PrintTo(const Ending &ending, std::ostream *out)
{
    *out << ending.name;
}

class MemoryRunOutLines : public ::testing::TestWithParam<Ending>
{ };

TEST_P(MemoryRunOutLines, EndsWithTheFailuresOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GetParam().before();
            endForWantOfMemory();
        },
        ::testing::ExitedWithCode(1), OneLine);
}

const Ending Endings[] = {
    {"AtTheStageItWasAt", [] { reportWhenMemoryRunsOut(cannotSave(Path, Reason)); }},
    // Memory ran out in the job, its line was written and the box was being shown when
    // a thread could not be started: the line is not said twice.
    {"WhileTheFailuresBoxIsShown",
     [] {
         const RuntimeError failure = cannotSave(Path, Reason);
         reportWhenMemoryRunsOut(failure);
         ReportRuntimeError(failure);
     }},
};

INSTANTIATE_TEST_SUITE_P(Endings, MemoryRunOutLines, ::testing::ValuesIn(Endings),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
