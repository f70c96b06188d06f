// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormatSignatures.h"
#include "PictureCodec.h"

// A codec of one format, which answers for its format's name and signature from the
// format's entry, so that the codec and the registry, which decides without loading
// the codec, cannot disagree about which files are its.
template<PictureFormat Format> class SignedCodec : public PictureCodec
{
public:
    PictureFormat format() const final { return Format; }
    QString name() const final { return signatureOf(Format).shownName(); }
    bool recognises(const QByteArray &head) const final { return signatureOf(Format).recognises(head); }
    bool startsCutShort(const QByteArray &head) const final { return signatureOf(Format).startsCutShort(head); }
};
