// SPDX-License-Identifier: GPL-3.0-or-later
#include "FatalSignalEnding.h"

#include "EndingLines.h"

#include <array>

#include <signal.h>

namespace {

constexpr std::array FatalSignals{SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Made once, never freed: a handler may read them at any moment.
std::array<EndingLines, FatalSignals.size()> *fatalLines = nullptr;
std::array<struct sigaction, FatalSignals.size()> previousActions{};

void endOnFatalSignal(int signal, siginfo_t *info, void *)
{
    for (size_t i = 0; i < FatalSignals.size(); ++i) {
        if (FatalSignals[i] != signal)
            continue;
        (*fatalLines)[i].endSavesAndSayUnlessEnded();
        ::sigaction(signal, &previousActions[i], nullptr);
    }
    // A fault comes back as soon as the handler returns, to meet what met it before:
    // the system's core dump, or a sanitizer's report. A signal raised or sent (abort
    // raises one) does not, so it is raised again; blocked in here, it comes on return.
    if (info->si_code <= 0)
        ::raise(signal);
}

} // namespace

void FatalSignalEnding::start(const QString &shownPath)
{
    if (fatalLines != nullptr)
        return;
    try {
        auto *lines = new std::array<EndingLines, FatalSignals.size()>;
        for (size_t i = 0; i < FatalSignals.size(); ++i)
            (*lines)[i] = EndingLines::forSignal(FatalSignals[i], shownPath);
        fatalLines = lines;
    } catch (const std::bad_alloc &) {
        // No lines, no ending: the signals end the program as the system does.
        return;
    }
    struct sigaction action{};
    action.sa_sigaction = endOnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigfillset(&action.sa_mask);
    for (size_t i = 0; i < FatalSignals.size(); ++i)
        ::sigaction(FatalSignals[i], &action, &previousActions[i]);
}
