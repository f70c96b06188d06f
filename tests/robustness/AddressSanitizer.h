// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether this test program, and so the program under test, runs under AddressSanitizer:
// its shadow memory and padding count as the program's own, and it reserves terabytes
// of address space.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
