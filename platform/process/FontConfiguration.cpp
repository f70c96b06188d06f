// SPDX-License-Identifier: GPL-3.0-or-later
#include "FontConfiguration.h"

#include "LibraryChatterSilenced.h"

#include <fontconfig/fontconfig.h>

bool loadFontConfiguration()
{
    // Named so that it lives until FcInit() has returned; a temporary would end before the call.
    const LibraryChatterSilenced silenced;
    return FcInit() == FcTrue;
}
