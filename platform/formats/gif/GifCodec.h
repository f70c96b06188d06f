// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SignedCodec.h"

// GIF through giflib. Only single pictures are taken. The file is written back as it was
// read: its signature and logical screen, its colour tables, its extensions (graphic
// control, comments, application blocks) and its interlacing, with every pixel mapped
// back to a palette index of its own colour.
class GifCodec : public SignedCodec<PictureFormat::Gif>
{
public:
    Picture decode(const QByteArray &file) const override;
    void encode(Picture picture, ByteSink &sink) const override;
};
