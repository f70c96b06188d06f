// SPDX-License-Identifier: GPL-3.0-or-later
// A module whose zero-filled data is larger than the address-space limit it is opened
// under: the dynamic loader cannot map it, as it cannot map a real codec's libraries
// when memory is short, and the program must say that it ran out.
#include <cstddef>

__attribute__((used)) char roomyModuleData[std::size_t(1536) << 20];
