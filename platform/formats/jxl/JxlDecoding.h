// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JxlVariant.h"

#include <QByteArray>

#include <memory>

struct JxlDecoded
{
    Picture picture; // upright, eight bits a channel, with the deep pixels when deeper
    std::shared_ptr<JxlVariant> variant; // the distance not yet estimated
    qint64 codestreamBytes = 0; // the picture's own bytes, the metadata boxes left out
};

// Decodes a JPEG XL file on every core. Throws DecodeFailure (animations with their
// frame count, before any pixel memory is taken), or std::bad_alloc.
JxlDecoded decodedJxl(const QByteArray &file);
