// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exiv2/exiv2.hpp>

#include <cstdint>

// What exiv2 0.27 (Debian 12) and 0.28 (Debian 13) spell differently, in one place; the
// metadata code calls these and nothing version-dependent of exiv2's own.

// A tag's value as a whole number: 0.28 replaced toLong by toInt64.
inline std::int64_t integerValue(const Exiv2::Metadatum &datum)
{
#if EXIV2_TEST_VERSION(0, 28, 0)
    return datum.toInt64();
#else
    return datum.toLong();
#endif
}

// 0.27's error code is an int and its codes a plain enum, 0.28's an enum class; a plain
// enum's names may be qualified by the enum, so this reads the same for both.
inline bool ranOutOfMemory(const Exiv2::Error &error)
{
    return error.code() == Exiv2::ErrorCode::kerMallocFailed;
}
