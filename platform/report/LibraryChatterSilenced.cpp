// SPDX-License-Identifier: GPL-3.0-or-later
#include "LibraryChatterSilenced.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Points the standard error descriptor at /dev/null for an object's lifetime, and the destructor
// puts it back from the duplicate the object took. A second duplicate, shared by the whole
// process, is taken before any silence, so that writeProgramsText still reaches the original
// target meanwhile.
std::atomic<int> programsStandardError{-1};
} // namespace

void LibraryChatterSilenced::keepProgramsStandardError()
{
    if (programsStandardError.load() < 0)
        programsStandardError.store(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
}

void LibraryChatterSilenced::writeProgramsText(std::string_view text)
{
    const int kept = programsStandardError.load();
    const int to = kept >= 0 ? kept : STDERR_FILENO;
    while (!text.empty()) {
        const ssize_t written = ::write(to, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        // A write may take only part: if 3 of 8 bytes went out, the next round sends the other 5.
        text.remove_prefix(size_t(written));
    }
}

LibraryChatterSilenced::LibraryChatterSilenced()
{
    if (!qEnvironmentVariableIsEmpty("VORLIX_DEBUG"))
        return;
    std::fflush(stderr);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return;
    m_standardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_standardError >= 0)
        ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
}

LibraryChatterSilenced::~LibraryChatterSilenced()
{
    if (m_standardError < 0)
        return;
    // Text still buffered goes to /dev/null, before the descriptor is put back.
    std::fflush(stderr);
    ::dup2(m_standardError, STDERR_FILENO);
    ::close(m_standardError);
}
