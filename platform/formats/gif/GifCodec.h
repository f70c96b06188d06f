// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"

// GIF through giflib. Only single pictures are taken. The file is written back as it was
// read: its signature and logical screen, its colour tables, its extensions (graphic
// control, comments, application blocks) and its interlacing, with every pixel mapped
// back to a palette index of its own colour.
class GifCodec : public PictureCodec
{
public:
    PictureFormat format() const override { return PictureFormat::Gif; }
    QString name() const override { return QStringLiteral("GIF"); }
    bool recognises(const QByteArray &head) const override;
    bool startsCutShort(const QByteArray &head) const override;
    Picture decode(const QByteArray &file) const override;
    QByteArray encode(const Picture &picture) const override;
};
