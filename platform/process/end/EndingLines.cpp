// SPDX-License-Identifier: GPL-3.0-or-later
#include "EndingLines.h"

#include "LibraryChatterSilenced.h"
#include "TemporaryFileRecord.h"

#include <cstring>

// Builds both possible last lines up front, then writes the one that matches how the saves ended.
// The saves are ended before a line is chosen, because only the Ending this gives back tells
// whether the picture was already replaced.
EndingLines::EndingLines(std::string_view cause, const QString &shownPath)
{
    const std::string path = shownPath.toLocal8Bit().toStdString();
    const std::string ended = "vorlix: ended by " + std::string(cause);
    m_unchanged = ended + "; '" + path + "' was not changed\n";
    m_saved = ended + " once '" + path + "' was saved\n";
}

EndingLines EndingLines::forSignal(int signal, const QString &shownPath)
{
    // The abbreviation comes without its prefix, TERM for SIGTERM, and is null for a number with
    // no name, so 99 would read "signal 99".
    const char *abbreviation = ::sigabbrev_np(signal);
    return EndingLines(abbreviation != nullptr ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal),
                       shownPath);
}

void EndingLines::say(TemporaryFileRecord::Ending ending) const
{
    LibraryChatterSilenced::writeProgramsText(ending == TemporaryFileRecord::Ending::Saved ? m_saved : m_unchanged);
}

void EndingLines::endSavesAndSay() const
{
    say(TemporaryFileRecord::endSaves());
}

void EndingLines::endSavesAndSayUnlessEnded() const
{
    if (const auto ending = TemporaryFileRecord::endSavesUnlessEnded())
        say(*ending);
}
