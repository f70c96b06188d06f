// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vp8Quality.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The frame header's first partition is arithmetic-coded: a boolean decoder reads it.
// Past the end of the data it reads zeros, so a short header only gives nonsense,
// never a read out of bounds.
class BooleanDecoder
{
public:
    explicit BooleanDecoder(QByteArrayView data)
        : m_data(data)
    {
        m_value = (nextByte() << 8) | nextByte();
    }

    bool bit(int probability = 128)
    {
        const int split = 1 + (((m_range - 1) * probability) >> 8);
        const std::uint32_t bigSplit = std::uint32_t(split) << 8;
        bool one = m_value >= bigSplit;
        if (one) {
            m_range -= split;
            m_value -= bigSplit;
        } else {
            m_range = split;
        }
        while (m_range < 128) {
            m_value <<= 1;
            m_range <<= 1;
            if (++m_bitCount == 8) {
                m_bitCount = 0;
                m_value |= nextByte();
            }
        }
        return one;
    }

    int literal(int bits)
    {
        int value = 0;
        while (bits-- > 0)
            value = (value << 1) | int(bit());
        return value;
    }

    int signedLiteral(int bits)
    {
        const int magnitude = literal(bits);
        return bit() ? -magnitude : magnitude;
    }

    // A flag, then the value when the flag is set; 0 otherwise.
    int optionalSigned(int bits) { return bit() ? signedLiteral(bits) : 0; }

    bool exhausted() const { return m_position > m_data.size() + 2; }

private:
    std::uint32_t nextByte()
    {
        return m_position < m_data.size() ? std::uint8_t(m_data[m_position++]) : (++m_position, 0);
    }

    QByteArrayView m_data;
    qsizetype m_position = 0;
    std::uint32_t m_value = 0;
    int m_range = 255;
    int m_bitCount = 0;
};

constexpr int Segments = 4;
constexpr int LargestQuantiser = 127;

// libwebp's mapping from quality to its compression scale, turned round.
double qualityFor(double compression)
{
    const double linear = compression * compression * compression;
    return 100 * (linear < 0.5 ? linear * 1.5 : (linear + 1) / 2);
}

} // namespace

std::optional<int> vp8Quality(QByteArrayView frame)
{
    // Frame tag (3 bytes), start code, then width and height (2 bytes each).
    constexpr qsizetype headerStart = 10;
    if (frame.size() <= headerStart || (std::uint8_t(frame[0]) & 1) != 0
        || frame.sliced(3, 3) != QByteArrayView("\x9d\x01\x2a", 3))
        return std::nullopt;
    BooleanDecoder header(frame.sliced(headerStart));
    header.literal(2); // colour space and clamping
    int segmentQuantiser[Segments] = {};
    bool segmentsGiveQuantisers = false, absolute = false;
    if (header.bit()) { // segmentation
        const bool updatesMap = header.bit();
        if (header.bit()) { // segment data
            segmentsGiveQuantisers = true;
            absolute = header.bit();
            for (int &quantiser : segmentQuantiser)
                quantiser = header.optionalSigned(7);
            for (int s = 0; s < Segments; ++s)
                header.optionalSigned(6); // loop filter levels
        }
        for (int p = 0; updatesMap && p < Segments - 1; ++p) {
            if (header.bit())
                header.literal(8);
        }
    }
    header.literal(1 + 6 + 3); // filter type, level and sharpness
    if (header.bit() && header.bit()) { // loop filter deltas, updated
        for (int d = 0; d < 8; ++d)
            header.optionalSigned(6);
    }
    header.literal(2); // partitions
    const int base = header.literal(7);
    if (header.exhausted())
        return std::nullopt;

    std::vector<int> quantisers;
    for (int s = 0; segmentsGiveQuantisers && s < Segments; ++s)
        quantisers.push_back(absolute ? segmentQuantiser[s] : base + segmentQuantiser[s]);
    if (quantisers.empty())
        quantisers.push_back(base);
    double logCompression = 0;
    for (const int quantiser : quantisers)
        logCompression += std::log(1 - std::clamp(quantiser, 0, LargestQuantiser - 1) / double(LargestQuantiser));
    return int(std::lround(qualityFor(std::exp(logCompression / double(quantisers.size())))));
}
