// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JxlVariant.h"

#include <QByteArray>
#include <QImage>

#include <vector>

// A metadata box of the file, Brotli-compressed ("brob") when compressed is set.
struct JxlBox
{
    const char *type;
    QByteArray contents;
    bool compressed = false;
};

// The pixels as a JPEG XL file of the variant's kind: its depth, channels, alpha and
// colour description, lossless or at distance, upright, on every core. The deep
// pixels are written where the variant has more than eight bits and there are any.
// Throws EncodeFailure, or std::bad_alloc.
QByteArray encodedJxl(const QImage &image, const QImage &deep, const JxlVariant &variant, float distance,
                      const std::vector<JxlBox> &boxes = {});
