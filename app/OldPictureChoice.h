// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OldContents.h"

// The name of the environment variable that asks for the old picture to be kept.
inline constexpr char KeepOriginalVariable[] = "VORLIX_KEEP_ORIGINAL";

// What OK's save does with the old picture, as the program was started: the desktop
// entry and the file managers' actions start it with VORLIX_KEEP_ORIGINAL=trash, so that
// a person's original can be restored from the Trash; a program that calls Vorlix on a
// file of its own, and sets nothing, has the file replaced as it always was.
OldContents oldPictureChosenAtStart();
