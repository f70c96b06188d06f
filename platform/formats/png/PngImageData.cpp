// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngImageData.h"

#include "ParallelDeflate.h"
#include "PngPasses.h"
#include "PngRowFilter.h"
#include "PngSampleRows.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

// zlib's default level, the one most PNG writers use, so the result comes out about
// the size of the file it replaces: level 9 saves a few per cent more on photos but
// takes two to six times as long.
constexpr int CompressionLevel = 6;
// Pixel data in chunks of this size: small enough for any reader's buffers, large
// enough that the framing costs nothing.
constexpr qsizetype IdatChunkSize = 256 * 1024;

// Rows of palette indexes or of fewer than eight bits rarely gain from filtering.
bool adaptiveFiltering(const PngVariant &variant)
{
    return variant.colourType != PngPalette && variant.bitDepth >= 8 && !variant.unfiltered;
}

// Every pass's rows, each with its filter type byte.
QByteArray filteredRows(const PngSampleRows &samples, const PngVariant &variant)
{
    const QList<PngPass> passes = pngPasses(variant.interlaced);
    qsizetype total = 0;
    for (const PngPass &pass : passes)
        total += (1 + samples.rowBytes(pass.width(samples.width()))) * pass.height(samples.width(), samples.height());
    QByteArray out;
    out.reserve(total);
    for (const PngPass &pass : passes) {
        if (pass.height(samples.width(), samples.height()) == 0)
            continue;
        const qsizetype length = samples.rowBytes(pass.width(samples.width()));
        PngRowFilter filter(length, samples.filterDistance(), adaptiveFiltering(variant));
        // The row above the first is all zeros.
        std::vector<uchar> current(static_cast<size_t>(length)), above(static_cast<size_t>(length), 0);
        for (int y = pass.y0; y < samples.height(); y += pass.dy) {
            samples.pack(y, pass.x0, pass.dx, current.data());
            filter.append(out, current.data(), above.data());
            current.swap(above);
        }
    }
    return out;
}

// The filtered rows as one standard zlib stream, the whole content of the IDAT chunks.
QByteArray deflated(QByteArrayView filteredRows, const PngVariant &variant)
{
    // Adaptively filtered rows are mostly small differences, which the filtered
    // strategy codes better (a tenth smaller on grey photos); unfiltered rows of
    // drawings and palette indexes repeat, which the default strategy finds.
    const int strategy = adaptiveFiltering(variant) ? Z_FILTERED : Z_DEFAULT_STRATEGY;
    // A photo's rows are tens of megabytes: compressed on every core, in chunks that
    // join into one standard stream.
    return parallelDeflate(filteredRows, CompressionLevel, strategy);
}

QByteArray dataChunks(QByteArrayView compressed)
{
    QByteArray chunks;
    for (qsizetype at = 0; at < compressed.size(); at += IdatChunkSize)
        chunks += pngChunkBytes("IDAT", compressed.sliced(at, std::min(IdatChunkSize, compressed.size() - at)));
    return chunks;
}

} // namespace

QByteArray pngImageDataChunks(const Picture &picture, const PngVariant &variant)
{
    const PngSampleRows samples(picture.image, picture.deep, variant.colourType, variant.bitDepth, variant.palette);
    return dataChunks(deflated(filteredRows(samples, variant), variant));
}
