// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg's error manager for one decode or encode: silent (the program promises one
// line on standard error, and it is not libjpeg's), and returning control here instead
// of ending the process. A warning that data is missing or corrupt ends the call too:
// libjpeg would fill the gap in and carry on, and a picture with a filled-in gap is
// not the user's picture.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int code = 0; // libjpeg's message code of the error or warning that ended the call
    bool corrupt = false; // that message was a warning about missing or corrupt data
};

// Installs the silent handlers and returns the manager for cinfo's err field.
jpeg_error_mgr *installJpegErrors(JpegErrors &errors);

// Runs work, which calls libjpeg, and reports whether it ran to its end. On false,
// errors says why. work must hold no object with a destructor while it calls libjpeg:
// libjpeg leaves it by a long jump.
template<typename Work> bool runJpegWork(JpegErrors &errors, Work &&work)
{
    if (setjmp(errors.jump) != 0)
        return false;
    work();
    return true;
}

// The kind of failure a decode's message code stands for.
bool isUnsupportedJpegVariant(int code);
bool isJpegOutOfMemory(int code);
