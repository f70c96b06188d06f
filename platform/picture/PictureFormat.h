// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The formats whose codecs may read a user's file; everything else is refused unread.
// Each readable format has one codec, which recognises its files by their first bytes.
enum class PictureFormat {
    Unknown,
    Bmp,
    Png,
    Jpeg,
    Gif,
    Tiff,
    WebP,
    JpegXl,
    Heif, // HEIC and AVIF
};
