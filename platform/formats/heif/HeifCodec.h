// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

// HEIC (HEVC) and AVIF (AV1) through libheif: the primary picture upright (its
// rotation, mirroring and crop applied, a grid joined), written back with the same
// codec, depth, sampling, alpha, grid of tiles, colour description (nclx and ICC), EXIF
// (made upright) and XMP; lossless AVIF exactly, lossy files at the quality that gives
// the file's own size; a thumbnail made anew; its auxiliary pictures (gain and depth
// maps, mattes) handed out to be swirled along and written back as they were coded.
// Files of several pictures or sequences are refused.
class HeifCodec : public SignedCodec<PictureFormat::Heif>
{
public:
    Picture decode(const QByteArray &file) const override;
    // The pixels go once libheif has them in its own form, before the encoder runs.
    void encode(Picture picture, ByteSink &sink) const override;
};
