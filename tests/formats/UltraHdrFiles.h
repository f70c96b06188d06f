// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JpegFiles.h"

#include <QByteArray>
#include <QImage>

#include <vector>

// Ultra HDR JPEGs as phones write them, put together here byte by byte: the photo, then
// each further picture as a JPEG of its own, all indexed by the photo's multi-picture
// (APP2 "MPF\0") segment and listed in its XMP container directory.

// Multi-picture types.
inline constexpr quint32 PrimaryPictureType = 0x20030000; // representative, baseline primary
inline constexpr quint32 UndefinedPictureType = 0x00000000; // gain maps and depth maps
inline constexpr quint32 LargePreviewType = 0x00010001;

struct AppendedJpeg
{
    const char *semantic; // the directory item's Item:Semantic; nullptr: not listed
    quint32 type;
    QImage pixels;
    JpegRecipe recipe;
    bool keptAfterOk; // written back after the photo by a save
};

struct UltraHdrRecipe
{
    JpegRecipe photo; // its xmp is made here
    std::vector<AppendedJpeg> appended;
    bool bigEndian = true;
};

QByteArray ultraHdrFile(const QImage &photo, const UltraHdrRecipe &recipe);

// The JPEG of each appended picture, as ultraHdrFile writes it.
QByteArray appendedJpeg(const AppendedJpeg &appended);

// An XMP packet describing a gain map (the hdrgm: namespace), as its JPEG carries it.
QByteArray gainMapXmp();

// ISO 21496-1 gain map metadata, as an APP2 payload.
QByteArray isoGainMapPayload();

struct IndexEntry
{
    quint32 type = 0, size = 0, offset = 0;
};

// What the file's multi-picture segment says: where its offsets count from, and each
// entry; no entries when there is none or it cannot be read.
struct ReadIndex
{
    qsizetype base = -1;
    std::vector<IndexEntry> entries;
};

ReadIndex readMultiPictureIndex(const QByteArray &file);

// Offsets of the photo's index entries' fields in the file, for damaging them.
qsizetype indexEntryField(const QByteArray &file, int entry, int field);

// The Item:Length values of the XMP directory, in order.
std::vector<qint64> directoryLengths(const QByteArray &xmp);
