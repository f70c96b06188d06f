// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// How a HEIF file's primary picture is coded, read from its boxes: what libheif does
// not say of an image handle.
enum class HeifChroma { Unknown, Monochrome, Yuv420, Yuv422, Yuv444 };
enum class HeifCoding { Unknown, Hevc, Av1 };

struct HeifCodedItem
{
    // The codec and sampling of the first coded item of the picture (itself, or the
    // first tile of a grid), from its 'hvcC' or 'av1C' property.
    HeifCoding coding = HeifCoding::Unknown;
    HeifChroma chroma = HeifChroma::Unknown;
    // The bytes of coded picture data of the item and its tiles, by 'iloc'.
    qint64 codedBytes = 0;
};

// One property box of an item, as it stands in 'ipco' (its payload after the box's
// type), and whether 'ipma' marks it essential.
struct HeifPropertyBox
{
    QByteArray type, payload;
    bool essential = false;
};

// Whatever cannot be read (a damaged or unusual box tree) stays at its default: the
// file is decoded by libheif all the same, which judges its structure.
HeifCodedItem codedPrimary(const QByteArray &file);
HeifCodedItem codedItem(const QByteArray &file, quint64 item);
QList<HeifPropertyBox> itemPropertyBoxes(const QByteArray &file, quint64 item);

// The file with the items marked hidden in their 'infe' boxes (a flag in place, so that
// no offset moves), as phones mark a picture's tiles and auxiliary pictures.
QByteArray withHiddenItems(QByteArray file, const QList<quint64> &items);
