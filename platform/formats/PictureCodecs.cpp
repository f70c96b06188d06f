// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureCodecs.h"

#include "CodecSupply.h"
#include "FormatSignatures.h"

#include <QStringList>

#include <algorithm>
#include <vector>

// The list is built on the first call, in the order of formatSignatures(), and lives until the
// program ends, so the span stays valid. If a codec throws while it is built, the static stays
// uninitialised and the next call starts again.
std::span<const PictureCodec *const> pictureCodecs()
{
    static const std::vector<const PictureCodec *> codecs = [] {
        std::vector<const PictureCodec *> all;
        for (const FormatSignature &signature : formatSignatures())
            all.push_back(&codecFor(signature.format));
        return all;
    }();
    return codecs;
}

const PictureCodec &codecFor(PictureFormat format)
{
    return suppliedCodec(format);
}

PictureFormat sniffPictureFormat(const QByteArray &data)
{
    const auto signatures = formatSignatures();
    // The first signature that matches wins, so the order of formatSignatures() decides if two
    // recognise the same bytes.
    const auto found = std::ranges::find_if(
        signatures, [&](const FormatSignature &signature) { return signature.recognises(data); });
    return found == signatures.end() ? PictureFormat::Unknown : found->format;
}

// Meant for data sniffPictureFormat() has found Unknown: it separates a damaged picture from a
// file of another kind.
bool isCutBeforeItsFormatShows(const QByteArray &data)
{
    return std::ranges::any_of(formatSignatures(),
                               [&](const FormatSignature &signature) { return signature.startsCutShort(data); });
}

QString readableFormatNames()
{
    QStringList names;
    for (const FormatSignature &signature : formatSignatures())
        names << signature.shownName();
    return names.join(QStringLiteral(", "));
}
