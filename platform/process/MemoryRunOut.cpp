// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryRunOut.h"

#include "EndAtOnce.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <optional>

namespace {

// Empty until a stage first reports; running out of memory before then ends the program with
// status 1 and no line.
std::optional<RuntimeError> stageReport;

[[noreturn]] void endUncaught()
{
    if (const std::exception_ptr uncaught = std::current_exception()) {
        try {
            // Rethrowing is how the exception's type is learnt. Anything but std::bad_alloc is
            // swallowed here and goes on to abort().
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
    if (stageReport)
        writeRuntimeErrorLine(*stageReport);
    endAtOnce(1);
}

void endUncaughtExceptions()
{
    std::set_terminate(endUncaught);
}
