// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifYCbCrImage.h"

#include "HeifErrors.h"
#include "HeifLibrary.h"
#include "HeifPlanes.h"
#include "SampleDepth.h"
#include "StripTasks.h"
#include "WrittenDeepPixels.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Kr and Kb of the matrices that fix them (ITU-T H.273); the others, the identity and
// those derived from the primaries among them, are left to libheif.
struct LumaWeights
{
    float red = 0, blue = 0;
};

// Empty without an nclx profile as well as for an unlisted matrix; writtenAsYCbCr takes the empty
// result as a no.
std::optional<LumaWeights> lumaWeights(const HeifVariant &variant)
{
    if (!variant.nclx)
        return std::nullopt;
    switch (variant.nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5:
        return LumaWeights{0.2126f, 0.0722f};
    case heif_matrix_coefficients_US_FCC_T47:
        return LumaWeights{0.30f, 0.11f};
    case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
    case heif_matrix_coefficients_ITU_R_BT_601_6:
        return LumaWeights{0.299f, 0.114f};
    case heif_matrix_coefficients_SMPTE_240M:
        return LumaWeights{0.212f, 0.087f};
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
        return LumaWeights{0.2627f, 0.0593f};
    default:
        return std::nullopt;
    }
}

// Chroma samples across and down for each of the picture's.
QSize chromaStep(HeifChroma chroma)
{
    // Monochrome would fall into the 4:2:0 default, but writtenAsYCbCr says no to such a variant.
    switch (chroma) {
    case HeifChroma::Yuv444:
        return {1, 1};
    case HeifChroma::Yuv422:
        return {2, 1};
    default:
        return {2, 2};
    }
}

// Must match chromaStep case by case: libheif's image gets this sampling, while its chroma planes
// are sized by that step.
heif_chroma heifChroma(HeifChroma chroma)
{
    switch (chroma) {
    case HeifChroma::Yuv444:
        return heif_chroma_444;
    case HeifChroma::Yuv422:
        return heif_chroma_422;
    default:
        return heif_chroma_420;
    }
}

// A view of one plane's memory, which the HeifImage owns; null bits mean the picture has no such
// plane.
struct Plane
{
    uint8_t *bits = nullptr;
    int stride = 0;

    // Widened before the product, so that the offset into a large plane does not overflow an int.
    uint8_t *row(int y) const { return bits + qsizetype(y) * stride; }
};

// Luma and the two colour differences of one colour (each channel 0 to 1), quantised
// to the depth in the file's range.
class YCbCrQuantiser
{
public:
    YCbCrQuantiser(LumaWeights weights, int bitDepth, bool fullRange)
        : m_weights(weights)
        , m_largest(float((1u << bitDepth) - 1))
    {
        // 1 at 8 bits, 4 at 10 and 16 at 12. At 10 bits limited luma thus has scale 876 and offset
        // 64, putting black at 64 and white at 940.
        const float scale = float(1u << bitDepth) / 256;
        // Full range spans every sample; limited keeps 16 to 235 (240 for chroma) at 8 bits.
        m_lumaScale = fullRange ? m_largest : 219 * scale;
        m_lumaOffset = fullRange ? 0 : 16 * scale;
        m_chromaScale = fullRange ? m_largest : 224 * scale;
        // No colour difference lies at the middle in either range: 128 at 8 bits, 512 at 10.
        m_chromaOffset = float(1u << (bitDepth - 1));
    }

    // The three weights add up to 1, so a grey's luma is its own level and both its colour
    // differences are 0.
    float luma(float red, float green, float blue) const
    {
        return m_weights.red * red + (1 - m_weights.red - m_weights.blue) * green + m_weights.blue * blue;
    }
    uint32_t lumaSample(float luma) const { return quantised(luma * m_lumaScale + m_lumaOffset); }
    // Blue less luma reaches at most 1 - Kb either way, so the division brings it to -0.5 to 0.5.
    // Pure blue in BT.709 has luma 0.0722: 0.9278 / 1.8556 = 0.5, which at 8 bits limited gives
    // 0.5 * 224 + 128 = 240.
    uint32_t blueSample(float blue, float luma) const
    {
        return quantised((blue - luma) / (2 * (1 - m_weights.blue)) * m_chromaScale + m_chromaOffset);
    }
    uint32_t redSample(float red, float luma) const
    {
        return quantised((red - luma) / (2 * (1 - m_weights.red)) * m_chromaScale + m_chromaOffset);
    }

private:
    // The clamp is needed even for valid colours: pure blue in full range at 8 bits comes to 0.5 *
    // 255 + 128 = 255.5, which would round to 256 and not fit its byte.
    uint32_t quantised(float value) const { return uint32_t(std::lrint(std::clamp(value, 0.0f, m_largest))); }

    LumaWeights m_weights;
    float m_largest;
    float m_lumaScale = 0, m_lumaOffset = 0, m_chromaScale = 0, m_chromaOffset = 0;
};

constexpr float Unit = 1.0f / 65535;

// A task for each few chroma rows; below this many pixels a picture (a grid's tile)
// is converted on the calling thread alone.
constexpr qint64 PixelsAThread = qint64(1) << 19;
constexpr unsigned TasksAThread = 4;

} // namespace

// A lossless variant is refused even when its matrix is listed, since rounding to YCbCr would lose
// its exact RGB values.
bool writtenAsYCbCr(const HeifVariant &variant)
{
    return !variant.monochrome() && !variant.lossless && lumaWeights(variant).has_value();
}

// Only for a variant that writtenAsYCbCr accepts. The work is split by chroma rows, each with the
// picture rows it covers, so that no two tasks write the same row of a plane.
HeifImage yCbCrImageOf(const WrittenDeepPixels &pixels, const HeifVariant &variant)
{
    const QSize size(pixels.width(), pixels.height());
    const QSize step = chromaStep(variant.chroma);
    // Rounded up, so that an odd last column or row has a chroma sample too: 5 x 3 pixels in 4:2:0
    // take 3 x 2.
    const QSize chromaSize((size.width() + step.width() - 1) / step.width(),
                           (size.height() + step.height() - 1) / step.height());
    heif_image *created = nullptr;
    checkEncoded(
        heif_image_create(size.width(), size.height(), heif_colorspace_YCbCr, heifChroma(variant.chroma), &created));
    HeifImage result(created);
    const int depth = variant.bitDepth;
    Plane luma, blue, red, alpha;
    luma.bits = writtenPlane(result.get(), heif_channel_Y, size, depth, &luma.stride);
    blue.bits = writtenPlane(result.get(), heif_channel_Cb, chromaSize, depth, &blue.stride);
    red.bits = writtenPlane(result.get(), heif_channel_Cr, chromaSize, depth, &red.stride);
    if (variant.alpha)
        alpha.bits = writtenPlane(result.get(), heif_channel_Alpha, size, depth, &alpha.stride);

    // Both dereferences rest on writtenAsYCbCr: its yes means that the profile is there and its
    // matrix listed.
    const YCbCrQuantiser quantiser(*lumaWeights(variant), depth, variant.nclx->full_range_flag != 0);
    const bool wide = depth > 8;
    const quint32 largest = (1u << depth) - 1;
    // The chroma rows from first to end, with the picture's rows they cover.
    const auto convert = [&](int first, int end) {
        // Each call has its own buffer, so tasks share none. It holds the one or two picture rows
        // under a chroma row, read once for luma and chroma both.
        std::vector<QRgba64> rows(size_t(step.height()) * size_t(size.width()));
        for (int chromaRow = first; chromaRow < end; ++chromaRow) {
            const int top = chromaRow * step.height(), bottom = std::min(top + step.height(), size.height());
            for (int y = top; y < bottom; ++y) {
                QRgba64 *row = rows.data() + qsizetype(y - top) * size.width();
                pixels.readRow(y, row);
                for (int x = 0; x < size.width(); ++x) {
                    const QRgba64 pixel = row[x];
                    setSampleAt(luma.row(y), x, wide,
                                quantiser.lumaSample(
                                    quantiser.luma(pixel.red() * Unit, pixel.green() * Unit, pixel.blue() * Unit)));
                    // Alpha spans the whole depth, 0 to largest, even where the file's colours are
                    // in limited range.
                    if (alpha.bits)
                        setSampleAt(alpha.row(y), x, wide, rescaledSample(pixel.alpha(), 0xFFFF, largest));
                }
            }
            for (int chromaColumn = 0; chromaColumn < chromaSize.width(); ++chromaColumn) {
                const int left = chromaColumn * step.width(), right = std::min(left + step.width(), size.width());
                // At most four 16-bit values are added, 262140 at the highest, which a float still
                // holds exactly.
                float r = 0, g = 0, b = 0;
                for (int y = top; y < bottom; ++y) {
                    for (int x = left; x < right; ++x) {
                        const QRgba64 pixel = rows[size_t(y - top) * size_t(size.width()) + size_t(x)];
                        r += pixel.red();
                        g += pixel.green();
                        b += pixel.blue();
                    }
                }
                // Divides by the pixels really covered, so that edges do not darken: the corner
                // sample of a 5 x 3 picture in 4:2:0 covers one pixel, not four.
                const float share = Unit / float((bottom - top) * (right - left));
                r *= share;
                g *= share;
                b *= share;
                const float y = quantiser.luma(r, g, b);
                setSampleAt(blue.row(chromaRow), chromaColumn, wide, quantiser.blueSample(b, y));
                setSampleAt(red.row(chromaRow), chromaColumn, wide, quantiser.redSample(r, y));
            }
        }
    };
    const qint64 area = qint64(size.width()) * size.height();
    // A 512 x 512 tile divides to 0 and is raised to one thread; 12 million pixels ask for 22, cut
    // to what heifThreadCount gives.
    const unsigned threads = unsigned(std::clamp<qint64>(area / PixelsAThread, 1, heifThreadCount()));
    const int chromaRows = chromaSize.height();
    const size_t tasks = size_t(std::clamp(int(threads * TasksAThread), 1, std::max(chromaRows, 1)));
    runStripTasks(tasks, threads, [&](size_t task) {
        // Each strip ends where the next begins, so every chroma row is converted once: 10 rows in
        // 4 tasks split at 0, 2, 5, 7 and 10.
        convert(int(qint64(chromaRows) * qint64(task) / qint64(tasks)),
                int(qint64(chromaRows) * qint64(task + 1) / qint64(tasks)));
    });
    return result;
}
