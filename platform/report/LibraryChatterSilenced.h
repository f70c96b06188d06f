// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// While one lives, what libraries write straight to standard error (libpng's
// "libpng error: ...", fontconfig's complaints) goes nowhere: the program's standard
// error holds its own one line for a failure. With VORLIX_DEBUG set it changes nothing.
// One at a time: on the GUI thread, or on the thread that reads or saves the picture
// once the font configuration is loaded. Threads write nothing there but Qt's
// messages, which are routed apart, and libraries' lines.
class LibraryChatterSilenced
{
public:
    LibraryChatterSilenced();
    ~LibraryChatterSilenced();
    LibraryChatterSilenced(const LibraryChatterSilenced &) = delete;
    LibraryChatterSilenced &operator=(const LibraryChatterSilenced &) = delete;

private:
    int m_standardError = -1;
};
