// SPDX-License-Identifier: GPL-3.0-or-later
#include "LibraryChatterSilenced.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>

#include <cstdlib>

#include <unistd.h>

namespace {

// What standard error held, written while another thread's library had its chatter
// silenced: run apart, since the program's standard error is kept once a process.
bool onlyOurLineGetsOut()
{
    QTemporaryFile captured;
    if (!captured.open() || ::dup2(captured.handle(), STDERR_FILENO) < 0)
        return false;
    LibraryChatterSilenced::keepProgramsStandardError();
    {
        const LibraryChatterSilenced silenced;
        const char chatter[] = "libfoo: a complaint\n";
        if (::write(STDERR_FILENO, chatter, sizeof chatter - 1) < 0)
            return false;
        LibraryChatterSilenced::writeProgramsText("vorlix: ended by SIGTERM\n");
    }
    QFile written(captured.fileName());
    return written.open(QIODevice::ReadOnly) && written.readAll() == "vorlix: ended by SIGTERM\n";
}

// A signal's ending line that comes while a JPEG XL save has standard error pointed at
// /dev/null for libjxl must not go there with libjxl's chatter.
TEST(ProgramsStandardError, LineWrittenWhileChatterIsSilencedGetsOut)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(onlyOurLineGetsOut() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
