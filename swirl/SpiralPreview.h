// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Surface.h"

// The schematic preview: four black arms through the centre of the box, curled by the
// twist value. The drawing is the same for every picture; points outside the box are
// dropped.
void drawSpiral(Surface &box, float scaleWidth, float scaleHeight, double angle);
