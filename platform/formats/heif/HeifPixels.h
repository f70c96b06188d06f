// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifHandles.h"
#include "HeifVariant.h"

// A decoded heif_image (interleaved RGB or RGBA, or monochrome planes, at the
// variant's depth) as the working picture: eight bits a channel, and for deeper files the same
// pixels as RGBA64, of which the working picture is the reduction.
struct HeifPixels
{
    QImage image;
    QImage deep;
};
HeifPixels picturePixels(const heif_image *decoded, const HeifVariant &variant);

// The decoded picture's light levels, mastering display and pixel shape, into variant.
void readPictureProperties(const heif_image *decoded, HeifVariant &variant);

// The picture as a heif_image to encode, at the variant's depth and in its colour space
// (RGB, or monochrome), with its colour profiles and picture properties: each pixel
// from the deep pixels where they still reduce to it, from the eight-bit picture elsewhere.
HeifImage heifImageOf(const QImage &image, const QImage &deep, const HeifVariant &variant);
