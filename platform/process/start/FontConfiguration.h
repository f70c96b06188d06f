// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loads the system's font configuration now, before Qt starts its threads, each of
// which reserves address space of its own: fontconfig crashes when memory runs out
// while it reads its configuration. Its complaints stay off standard error. False when
// the configuration could not be loaded.
bool loadFontConfiguration();
