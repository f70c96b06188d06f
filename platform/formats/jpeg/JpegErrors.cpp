// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegErrors.h"

#include <jerror.h>

namespace {

[[noreturn]] void leave(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<JpegErrors *>(cinfo->err);
    errors->code = cinfo->err->msg_code;
    std::longjmp(errors->jump, 1);
}

// Warnings that the picture's data ends early or does not decode; the others (an
// unknown JFIF revision, stray bytes between segments) leave the picture whole.
bool meansDataIsMissing(int code)
{
    switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

void onMessage(j_common_ptr cinfo, int level)
{
    constexpr int warning = -1;
    if (level == warning && meansDataIsMissing(cinfo->err->msg_code)) {
        reinterpret_cast<JpegErrors *>(cinfo->err)->corrupt = true;
        leave(cinfo);
    }
}

void sayNothing(j_common_ptr)
{ }

} // namespace

jpeg_error_mgr *installJpegErrors(JpegErrors &errors)
{
    jpeg_error_mgr *manager = jpeg_std_error(&errors.manager);
    manager->error_exit = leave;
    manager->emit_message = onMessage;
    manager->output_message = sayNothing;
    return manager;
}

bool isUnsupportedJpegVariant(int code)
{
    // 12-bit samples, lossless and hierarchical processes, arithmetic coding where it was
    // left out of the library, and component layouts libjpeg cannot turn into colours.
    return code == JERR_BAD_PRECISION || code == JERR_SOF_UNSUPPORTED || code == JERR_NOT_COMPILED
        || code == JERR_CONVERSION_NOTIMPL || code == JERR_BAD_J_COLORSPACE;
}

bool isJpegOutOfMemory(int code)
{
    return code == JERR_OUT_OF_MEMORY;
}
