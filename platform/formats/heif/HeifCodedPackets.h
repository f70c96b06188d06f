// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <libheif/heif.h>

#include <vector>

// A picture (a whole one, or a tile of a grid) as its encoder handed it to libheif: its packets in order (for HEVC one
// NAL unit each, its parameter sets first; for AV1 one run of OBUs).
struct HeifCodedPicture
{
    std::vector<QByteArray> packets;
};

// What the encoder handed libheif for a file's primary picture, read back from the
// file, so that it can be handed again to libheif for another file.
HeifCodedPicture packetsOfPrimary(const QByteArray &file, heif_compression_format compression);
