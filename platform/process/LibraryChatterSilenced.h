#pragma once

// While one lives, what libraries write straight to standard error (libpng's
// "libpng error: ...", fontconfig's complaints) goes nowhere: the program's standard
// error holds its own one line for a failure. With VORLIX_DEBUG set it changes nothing.
// For the GUI thread only; the others write nothing there but Qt's messages, which
// are routed apart.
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
