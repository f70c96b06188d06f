// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Picture.h"
#include "PngVariant.h"

#include <QByteArray>

// The result's pixel data as the file stores it, one decision from the pixels to the
// chunks: the rows of every pass as the variant's samples, packed, filtered (per row,
// or not at all where the file was not), deflated on every core into one standard
// stream, and cut into IDAT chunks. Throws std::bad_alloc, or EncodeFailure.
QByteArray pngImageDataChunks(const Picture &picture, const PngVariant &variant);
