// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Picture.h"

#include <QByteArray>

#include <functional>

// A JPEG that carries further pictures after its own end, listed in its multi-picture
// index: an Ultra HDR photo's gain map, a depth map, a camera's large preview. Those
// that describe the picture pixel by pixel are handed out as its auxiliary pictures and
// written back after it, each encoded as the JPEG it was read as, with the index and the
// XMP directory made to tell where they now are. Previews and the other frames of a
// panorama or stereo pair are left out: a preview would show the picture unswirled.
class MultiPictureJpeg
{
public:
    // One JPEG picture from its own bytes, or DecodeFailure.
    using Decode = std::function<Picture(const QByteArray &)>;
    // One JPEG picture's bytes for a picture that decode gave.
    using Encode = std::function<QByteArray(const Picture &)>;

    // Adds to the primary picture, already decoded from file, the auxiliary pictures
    // the file indexes, and what writing them back needs to its variant. A picture the
    // index places beyond the file, among the photo's own bytes or over another, that
    // declares more pixels than the photo, more than twice the photo's pixels in all, or
    // that does not decode is left out.
    static void readAuxiliaries(const QByteArray &file, Picture &primary, const Decode &decodeOne);

    // The file for a picture read by readAuxiliaries (or any other JPEG picture, written
    // as encodeOne writes it). Written without its auxiliary pictures when the picture
    // does not carry as many as were read.
    static QByteArray write(const Picture &picture, const Encode &encodeOne);
};
