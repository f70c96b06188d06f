// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libheif/heif_plugin.h>

// What libheif 1.19 (Debian 12) and 1.23 (Debian 13) spell differently, in one place.

namespace HeifVersions {

// 1.21 takes encoder plug-ins of version 4 of its interface and no older, whose
// additions (image sequences) a plug-in for still pictures leaves empty; 1.19 knows
// versions up to 3.
template<class Plugin> constexpr int encoderPluginVersion()
{
    if constexpr (requires(Plugin &plugin) { plugin.minimum_required_libheif_version; })
        return 4;
    else
        return 3;
}

} // namespace HeifVersions

inline constexpr int EncoderPluginVersion = HeifVersions::encoderPluginVersion<heif_encoder_plugin>();
