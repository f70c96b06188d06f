// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// A picture that costs what a photo costs to encode: smooth shading with edges and a
// little grain, so PNG and JPEG neither collapse it like a flat colour nor choke on it
// like pure noise. The same size always gives the same pixels.
QImage photoLikePicture(int width, int height);
