// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <libheif/heif.h>

// libheif's answers turned into the reasons the rest of Vorlix gives: nothing happens
// for heif_error_Ok; otherwise DecodeFailure (or std::bad_alloc) while reading, and
// EncodeFailure (or std::bad_alloc) while writing.
void checkDecoded(const heif_error &error);
// For libheif's read of file's boxes, which refuses a declared size beyond libheif's
// own limit without saying the size: the refusal then names it all the same.
void checkRead(const heif_error &error, const QByteArray &file);
void checkEncoded(const heif_error &error);
