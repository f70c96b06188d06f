// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// A picture's pixels at more than eight bits a channel (RGBA64 or Grayscale16) moved
// as the ring walk moves the eight-bit pixels at the same twist value: which source
// pixel lands where never depends on the colours, so the result reduced to eight bits
// is the swirl of the picture reduced to eight bits. Any picture of whole-byte pixels
// moves so: an auxiliary picture comes out as the walk at its own size would leave it.
QImage swirlDeepPixels(const QImage &deep, double angle);
