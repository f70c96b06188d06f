// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled as a source of one part, with that part's include path, to show which
// headers the part can see: the build's layering, tried.
#include VORLIX_PROBED_HEADER
