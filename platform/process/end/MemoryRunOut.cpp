// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryRunOut.h"

#include "EndAtOnce.h"
#include "LibraryChatterSilenced.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include <unistd.h>

namespace {

std::optional<RuntimeError> stageReport;
std::atomic_bool failureSaid{false};
int argumentCount = 0;
char **arguments = nullptr;

// The byte as the program's other lines show it: a control character escaped, so that
// the line stays one line.
void writeShown(char byte)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const unsigned char code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code != 0x7F) {
        LibraryChatterSilenced::writeProgramsText(std::string_view(&byte, 1));
        return;
    }
    const char escaped[] = {'\\', 'x', Hex[code >> 4], Hex[code & 0x0F]};
    LibraryChatterSilenced::writeProgramsText(std::string_view(escaped, sizeof escaped));
}

// Before the first stage: nothing made in advance, so the line is written from the
// arguments as they came, allocating nothing.
void writeLineFromArguments()
{
    LibraryChatterSilenced::writeProgramsText("vorlix: cannot open '");
    for (int i = 1; i < argumentCount; ++i) {
        if (i > 1)
            writeShown(' ');
        for (const char *byte = arguments[i]; *byte != '\0'; ++byte)
            writeShown(*byte);
    }
    LibraryChatterSilenced::writeProgramsText("': there is not enough memory to show the dialog\n");
}

[[noreturn]] void endUncaught()
{
    if (const std::exception_ptr uncaught = std::current_exception()) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::bad_alloc &) {
            endForWantOfMemory();
        } catch (...) { }
    }
    std::abort();
}

} // namespace

void reportWhenMemoryRunsOut(const RuntimeError &report)
{
    stageReport = report;
}

void endForWantOfMemory()
{
    // A library's threads may all meet the shortage at once, each through its own
    // uncaught std::bad_alloc: the first writes the one line and ends the program, the
    // others wait for that end.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set())
        for (;;)
            ::pause();
    if (failureSaid) {
        // The one line is out already.
    } else if (stageReport) {
        writeRuntimeErrorLine(*stageReport);
    } else {
        writeLineFromArguments();
    }
    endAtOnce(1);
}

void failureAlreadySaid()
{
    failureSaid = true;
}

void endUncaughtExceptions(int argc, char **argv)
{
    argumentCount = argc;
    arguments = argv;
    std::set_terminate(endUncaught);
}
