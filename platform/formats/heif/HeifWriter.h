// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifCodedPackets.h"
#include "HeifHandles.h"
#include "HeifPixels.h"
#include "HeifVariant.h"

#include <QByteArray>
#include <QImage>

#include <vector>

class HeifAuxiliaryCoder;

// An auxiliary picture to write, as its variant says, at quality (ignored when
// lossless): as it was coded ahead of the file when it has packets.
struct HeifAuxiliaryPicture
{
    const HeifAuxiliary *auxiliary = nullptr;
    QImage image, deep;
    int quality = 0;
    HeifCodedPicture coded;
};

// What a file holds beside its primary picture; nothing by default.
struct HeifFileExtras
{
    int thumbnailSide = 0; // a thumbnail made from the picture, this long; 0 for none
    QByteArray exif, xmp;
    // Asked for its pictures once the primary is coded; none when null.
    HeifAuxiliaryCoder *auxiliaries = nullptr;
};

// Encodes pictures into HEIF files as the variant says: its codec, sampling, grid of
// tiles, and lossless or at a quality, each picture on encoderThreads threads (for 0, on
// every core the encoder can use, with the pool of a writer that has them to itself).
class HeifWriter
{
public:
    explicit HeifWriter(const HeifVariant &variant, int encoderThreads = 0);

    // A whole file holding the picture (eight bits a channel, and its deep pixels when
    // the variant is deeper) as its primary image at quality (ignored when lossless),
    // and the extras. Pixels handed over (moved in) go once libheif has its own copy.
    QByteArray encoded(QImage image, QImage deep, int quality, const HeifFileExtras &extras = {}) const;

    // The picture coded into context as one item, or as the variant's grid of tiles;
    // pixels handed over go as they are for encoded().
    HeifImageHandle added(heif_context *context, QImage image, QImage deep, int quality) const;

    // The most the encoder takes for one picture of the size.
    size_t encoderPeak(QSize size) const;

private:
    // What x265 and libaom take at most for an eight-bit picture, as measured with
    // libheif 1.19 on a 2000 x 1500 one under a limit on the address space: about 25
    // bytes a pixel, and a stack and buffers for each thread.
    static constexpr size_t EncoderBytesAPixel = 48;
    static constexpr size_t EncoderBytesAThread = size_t(16) << 20;
    // libaom takes a further hundred MiB and more, whatever its threads, for smooth
    // pictures of one to two and a half megapixels, the quality search's sample among
    // them: 146 MiB in all at 1000 x 1000, 244 MiB at 1500 x 1500, where 2000 x 1500
    // takes 71 MiB (libaom 3.6, one thread).
    static constexpr size_t Av1EncoderFixedBytes = size_t(160) << 20;
    // x265 leaves cores idle while a picture's rows of blocks wait on the rows above
    // them: with three threads a core in its pool, a 12 MP HEIC on five cores codes in
    // 1.8 s where one a core took 3.5 s, for 12 MiB more.
    static constexpr unsigned HevcThreadsACore = 3;

    HeifEncoder encoderAt(heif_context *context, int quality) const;
    void setChroma(heif_encoder *encoder) const;
    HeifEncodingOptions encodingOptions(std::optional<heif_color_profile_nclx> &nclx) const;
    HeifImageHandle addedPrecoded(heif_context *context, const QImage &image, const QImage &deep,
                                  const HeifCodedPicture &coded) const;
    HeifImageHandle addedGrid(heif_context *context, const QImage &image, const QImage &deep, int quality) const;
    static heif_item_id addAuxiliary(heif_context *context, const heif_image_handle *primary,
                                     const HeifAuxiliaryPicture &picture);
    HeifPixels thumbnailPixels(const QImage &image, const QImage &deep, int side) const;
    void addThumbnail(heif_context *context, const heif_image_handle *primary, const HeifPixels &small, int side,
                      int quality) const;

    const HeifVariant &m_variant;
    int m_encoderThreads;
    int m_hevcPoolThreads;
};
