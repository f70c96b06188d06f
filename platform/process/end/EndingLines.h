// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TemporaryFileRecord.h"

#include <QString>

#include <string>
#include <string_view>

// What the program says when something other than the dialog ends it (a signal, a
// crash, the display gone): "vorlix: ended by CAUSE; 'PATH' was not changed", or
// "vorlix: ended by CAUSE once 'PATH' was saved" when the new picture had already
// taken the old one's place. Both are made in advance: by the time either is needed,
// memory may have run out, or the program may be in a signal handler.
class EndingLines
{
public:
    EndingLines() = default;
    EndingLines(std::string_view cause, const QString &shownPath);
    // The lines for the program ended by the signal, named as the system names it
    // ("SIGTERM").
    static EndingLines forSignal(int signal, const QString &shownPath);

    // Removes the save's temporary file, ends every save for good and writes the line
    // for what the folder now holds. Allocates nothing and takes no system lock: safe
    // in a signal handler.
    void endSavesAndSay() const;
    // The same where another ending may have come first, in this thread too (a crash
    // met while ending): then it has said what happened, and this says nothing.
    void endSavesAndSayUnlessEnded() const;

private:
    void say(TemporaryFileRecord::Ending ending) const;

    std::string m_unchanged;
    std::string m_saved;
};
