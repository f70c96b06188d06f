// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormatSignatures.h"
#include "PictureCodec.h"

// A codec of one format, which answers for its format's name from the format's entry:
// the registry decides which files are its from that entry, without loading the codec.
template<PictureFormat Format> class SignedCodec : public PictureCodec
{
public:
    PictureFormat format() const final { return Format; }
    QString name() const final { return signatureOf(Format).shownName(); }
};
