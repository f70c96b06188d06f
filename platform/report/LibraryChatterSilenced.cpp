// SPDX-License-Identifier: GPL-3.0-or-later
#include "LibraryChatterSilenced.h"

#include <QtGlobal>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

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
    std::fflush(stderr);
    ::dup2(m_standardError, STDERR_FILENO);
    ::close(m_standardError);
}
