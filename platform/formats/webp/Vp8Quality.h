// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <optional>

// The libwebp quality (0 to 100) that a VP8 key frame was most likely encoded at, read
// from the quantiser indices in its frame header; empty when the header cannot be read.
// libwebp spreads its segments' quantisers evenly about the quality's own on the
// compression scale it maps qualities to, so their mean on that scale gives it back.
std::optional<int> vp8Quality(QByteArrayView frame);
