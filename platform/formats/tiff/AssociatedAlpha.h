// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>

// Colours stored premultiplied by their alpha ("associated" alpha), at a depth whose
// largest value is max. The working pictures hold straight colours; writing them back
// premultiplies again. For every stored pair with colour <= alpha the way there and back
// is exact: straight = round(colour * max / alpha) is within 1/2 of the true quotient, so
// straight * alpha / max is within alpha / (2 max) of colour, less than 1/2 unless alpha is
// max, where nothing was divided at all; rounding therefore lands on colour again.

inline uint32_t straightFromAssociated(uint32_t colour, uint32_t alpha, uint32_t max)
{
    if (alpha == 0)
        return 0;
    const uint64_t straight = (uint64_t(colour) * max * 2 + alpha) / (uint64_t(alpha) * 2);
    return uint32_t(std::min<uint64_t>(straight, max));
}

inline uint32_t associatedFromStraight(uint32_t colour, uint32_t alpha, uint32_t max)
{
    return uint32_t((uint64_t(colour) * alpha * 2 + max) / (uint64_t(max) * 2));
}
