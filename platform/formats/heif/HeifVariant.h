// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifItemBoxes.h"
#include "Picture.h"

#include <libheif/heif.h>

#include <memory>
#include <optional>
#include <vector>

struct HeifVariant;

// A metadata item of a picture (by its 'cdsc' reference), as it was: its item type
// ("Exif", "mime", "uri "), its content type, and its bytes.
struct HeifMetadataItem
{
    QByteArray type, contentType, data;
};

// An auxiliary picture of the primary (a depth map, an HDR gain map, a matte), written
// back as one: its own variant, the properties it had beside those its coding and
// transforms give ('auxC' among them, with the type and subtype, where a depth map's
// representation lies), and its metadata items.
struct HeifAuxiliary
{
    std::shared_ptr<const HeifVariant> variant;
    QList<HeifPropertyBox> properties;
    QList<HeifMetadataItem> metadata;
};

// What a HEIC or AVIF file was, so that it is written back as the same: its codec,
// depth, sampling, alpha, colour description, grid, metadata, thumbnail and
// auxiliary pictures.
struct HeifVariant : FormatVariant
{
    heif_compression_format compression = heif_compression_HEVC;
    int bitDepth = 8; // 8, 10 or 12 bits a channel
    HeifChroma chroma = HeifChroma::Yuv420;
    bool alpha = false;
    bool premultipliedAlpha = false;
    // 4:4:4 in the identity matrix (RGB coded as it is): lossless AVIF's kind.
    bool lossless = false;
    // The primary picture's coded bytes in the file: the size a lossy result aims at.
    qint64 codedBytes = 0;
    std::optional<heif_color_profile_nclx> nclx;
    QByteArray icc;
    heif_color_profile_type iccType = heif_color_profile_type_prof;
    QByteArray exif, xmp;
    int thumbnailSide = 0; // the longer side of the file's thumbnail; 0 for none
    // The size of the tiles the picture was a grid of, upright; empty for one picture.
    QSize gridTile;
    // What an HDR picture says of its light and of the display it was mastered on, and
    // the shape of its pixels: properties of the picture that the swirl leaves true.
    std::optional<heif_content_light_level> lightLevel;
    std::optional<heif_mastering_display_colour_volume> masteringDisplay;
    uint32_t pixelAspectH = 1, pixelAspectV = 1;
    // A middle part of the picture as it was read, and its share of the whole picture's
    // area: what the quality that gives the file's own size is found on, since the
    // swirled picture, richer in detail at its centre, would ask a lower one.
    QImage qualitySample, qualitySampleDeep;
    double qualitySampleShare = 1;

    // The primary's auxiliary pictures other than its alpha, in the order the
    // picture's own auxiliary pictures come.
    std::vector<HeifAuxiliary> auxiliaries;

    bool monochrome() const { return chroma == HeifChroma::Monochrome; }
};
