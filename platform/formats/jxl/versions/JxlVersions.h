// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jxl/decode.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// What libjxl 0.7 (Debian 12) and 0.11 (Debian 13) spell differently, in one place.

namespace JxlVersions {

// Since 0.9 the colour queries no longer take the pixel format, which they had ignored.
template<class Query, class... Rest> JxlDecoderStatus askOfOriginal(Query query, const JxlDecoder *d, Rest... rest)
{
    if constexpr (std::is_invocable_v<Query, const JxlDecoder *, JxlColorProfileTarget, Rest...>)
        return query(d, JXL_COLOR_PROFILE_TARGET_ORIGINAL, rest...);
    else
        return query(d, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, rest...);
}

} // namespace JxlVersions

// The colour of the picture as stored, when the file describes it without an ICC profile.
inline bool originalColourEncoding(const JxlDecoder *d, JxlColorEncoding *colour)
{
    return JxlVersions::askOfOriginal(JxlDecoderGetColorAsEncodedProfile, d, colour) == JXL_DEC_SUCCESS;
}

// The size of the ICC profile of the picture as stored; false when the file gives none.
inline bool originalIccProfileSize(const JxlDecoder *d, std::size_t *size)
{
    return JxlVersions::askOfOriginal(JxlDecoderGetICCProfileSize, d, size) == JXL_DEC_SUCCESS;
}

inline bool originalIccProfile(const JxlDecoder *d, std::uint8_t *profile, std::size_t size)
{
    return JxlVersions::askOfOriginal(JxlDecoderGetColorAsICCProfile, d, profile, size) == JXL_DEC_SUCCESS;
}
