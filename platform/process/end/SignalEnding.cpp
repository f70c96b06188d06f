// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalEnding.h"

#include "EndingLines.h"
#include "TemporaryFileRecord.h"
#include "WaitingThread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr std::array EndingSignals{SIGTERM, SIGINT, SIGHUP};

sigset_t endingSignals()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : EndingSignals)
        ::sigaddset(&set, signal);
    return set;
}

// Both lines for each signal, made before any is needed: memory may have run out by then.
using SignalLines = std::array<EndingLines, EndingSignals.size()>;

SignalLines linesFor(const QString &shownPath)
{
    SignalLines lines;
    for (size_t i = 0; i < EndingSignals.size(); ++i)
        lines[i] = EndingLines::forSignal(EndingSignals[i], shownPath);
    return lines;
}

// Set as soon as the thread has a signal, before it takes the save's record.
std::atomic<bool> signalTaken{false};

[[noreturn]] void waitAndEnd(const SignalLines &lines)
{
    const sigset_t set = endingSignals();
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) { }
    signalTaken = true;
    for (size_t i = 0; i < EndingSignals.size(); ++i) {
        if (EndingSignals[i] == signal)
            lines[i].endSavesAndSay();
    }
    // No destructor runs: the dialog's thread may be anywhere, and nothing is left to undo.
    ::_exit(128 + signal);
}

} // namespace

void SignalEnding::yieldToArrivedSignal()
{
    // Whichever ending comes first holds the save's record for good: the thread once it
    // has taken a signal, and this one from here on, so that a signal taken later waits
    // for this end instead of racing it.
    std::unique_lock<TemporaryFileRecord::Lock> record = TemporaryFileRecord::hold();
    sigset_t pending;
    const bool arrived = signalTaken
        || (::sigpending(&pending) == 0
            && std::ranges::any_of(EndingSignals, [&](int signal) { return ::sigismember(&pending, signal) == 1; }));
    if (!arrived) {
        TemporaryFileRecord::keepForGood(std::move(record));
        return;
    }
    // The waiting thread takes it and ends the program; this thread waits for that.
    record.unlock();
    for (;;)
        ::pause();
}

void SignalEnding::blockEndingSignals()
{
    const sigset_t set = endingSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool SignalEnding::start(const QString &shownPath)
{
    try {
        // Kept for the thread, which ends the program.
        auto *lines = new SignalLines(linesFor(shownPath));
        if (startWaitingThread([](void *kept) -> void * { waitAndEnd(*static_cast<const SignalLines *>(kept)); },
                               lines))
            return true;
        delete lines;
    } catch (const std::bad_alloc &) {
        // No memory for the lines.
    }
    const sigset_t set = endingSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return false;
}
