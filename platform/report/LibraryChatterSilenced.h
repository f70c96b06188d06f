// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// While one lives, what libraries write straight to standard error (libpng's
// "libpng error: ...", fontconfig's complaints) goes nowhere: the program's standard
// error holds its own one line for a failure. With VORLIX_DEBUG set it changes nothing.
// One at a time: on the GUI thread, or on the thread that reads or saves the picture
// once the font configuration is loaded.
class LibraryChatterSilenced
{
public:
    LibraryChatterSilenced();
    ~LibraryChatterSilenced();
    LibraryChatterSilenced(const LibraryChatterSilenced &) = delete;
    LibraryChatterSilenced &operator=(const LibraryChatterSilenced &) = delete;

    // The program's own lines must get out also while another thread has the chatter
    // silenced: a signal's ending line, a failure's. Called once at start-up, before any
    // silence, this keeps a way to the standard error the program was given.
    static void keepProgramsStandardError();
    // Writes all of text there, without allocating; to standard error as it is now when
    // nothing was kept.
    static void writeProgramsText(std::string_view text);

private:
    int m_standardError = -1;
};
