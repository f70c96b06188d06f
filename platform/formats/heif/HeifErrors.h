// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libheif/heif.h>

// libheif's answers turned into the reasons the rest of Vorlix gives: nothing happens
// for heif_error_Ok; otherwise DecodeFailure (or std::bad_alloc) while reading, and
// EncodeFailure (or std::bad_alloc) while writing.
void checkDecoded(const heif_error &error);
void checkEncoded(const heif_error &error);
