// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// How a HEIF file's primary picture is coded, read from its boxes: what libheif does
// not say of an image handle.
enum class HeifChroma { Unknown, Monochrome, Yuv420, Yuv422, Yuv444 };
enum class HeifCoding { Unknown, Hevc, Av1 };

struct HeifCodedPrimary
{
    // The codec and sampling of the first coded item of the primary picture (itself, or
    // the first tile of a grid), from its 'hvcC' or 'av1C' property.
    HeifCoding coding = HeifCoding::Unknown;
    HeifChroma chroma = HeifChroma::Unknown;
    // The bytes of coded picture data of the primary item and its tiles, by 'iloc'.
    qint64 codedBytes = 0;
};

// Whatever cannot be read (a damaged or unusual box tree) stays at its default: the
// file is decoded by libheif all the same, which judges its structure.
HeifCodedPrimary codedPrimary(const QByteArray &file);
