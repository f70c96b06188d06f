// SPDX-License-Identifier: GPL-3.0-or-later
#include "FontConfiguration.h"

#include "LibraryChatterSilenced.h"
#include "MemoryReserve.h"

#include <fontconfig/fontconfig.h>

#include <cstddef>

namespace {

// fontconfig crashes, rather than fail, when an allocation is refused while it reads
// its configuration and caches: about 1 MiB on a plain Debian system, many more where
// many fonts are installed. Without this much free it is not started at all.
constexpr std::size_t ConfigurationBytes = std::size_t(16) << 20;

} // namespace

bool loadFontConfiguration()
{
    if (!MemoryReserve::fits(ConfigurationBytes))
        return false;
    const LibraryChatterSilenced silenced;
    return FcInit() == FcTrue;
}
