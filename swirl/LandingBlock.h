// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureCodec.h"
#include "Surface.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// Where one sample lands, on the flag map and so in Dest, and the colour it carries.
// Eight bytes: the slots of landings are the walk's largest memory after the surfaces,
// and a side of the flag map, one more than the picture's, fits in sixteen bits.
struct SampleLanding
{
    std::uint16_t x;
    std::uint16_t y;
    ColourValue colour;
};
static_assert(MaxPictureSide + 1 <= std::numeric_limits<std::uint16_t>::max());

// The landings of a few consecutive rings that may still write, each ring's in sample
// order. A sample whose pixel an earlier sample has already landed on can never write
// (the first one sets the flag whatever it finds), so it is left out, as are samples
// that land outside the flag map.
struct LandingBlock
{
    // Ring k of the block owns landings[k * samplesPerRing] onwards, ringCounts[k] of them.
    std::vector<SampleLanding> landings;
    std::vector<std::size_t> ringCounts;
};
