// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifFileType.h"

#include <QtEndian>

#include <algorithm>

namespace {

bool namesAny(const QList<QByteArray> &brands, std::initializer_list<const char *> names)
{
    for (const QByteArray &brand : brands) {
        for (const char *name : names) {
            if (brand == name)
                return true;
        }
    }
    return false;
}

} // namespace

QList<QByteArray> fileTypeBrands(const QByteArray &head)
{
    constexpr qsizetype boxHeader = 8, majorAndMinor = 8, brandSize = 4;
    if (head.size() < boxHeader + majorAndMinor || head.sliced(4, 4) != "ftyp")
        return {};
    const quint32 boxSize = qFromBigEndian<quint32>(head.constData());
    if (boxSize < boxHeader + majorAndMinor)
        return {};
    // A file cut inside the box still shows what it was meant to be: decoding then
    // finds it cut short.
    const qsizetype end = std::min<qsizetype>(qsizetype(boxSize), head.size());
    QList<QByteArray> brands{head.sliced(boxHeader, brandSize)};
    for (qsizetype at = boxHeader + majorAndMinor; at + brandSize <= end; at += brandSize)
        brands.append(head.sliced(at, brandSize));
    return brands;
}

bool startsAsFileTypeBox(const QByteArray &head)
{
    constexpr QByteArrayView type("ftyp");
    constexpr qsizetype sizeField = 4, bytesToDecide = 16, smallestBox = 16;
    if (head.size() <= sizeField || head.size() >= bytesToDecide
        || qFromBigEndian<quint32>(head.constData()) < smallestBox)
        return false;
    const QByteArrayView after = QByteArrayView(head).sliced(sizeField);
    return after.first(std::min(after.size(), type.size())) == type.first(std::min(after.size(), type.size()));
}

// "mif1" and "msf1" say only that the file is HEIF; the structural brands together
// with a codec's brand make it a picture this codec can decode. A "mif1" file whose
// items turn out to be of another codec is then refused as a kind Vorlix cannot read.
bool namesHeifPicture(const QList<QByteArray> &brands)
{
    return namesAny(brands, {"heic", "heix", "heim", "heis", "hevc", "hevx", "avif", "avis", "mif1", "msf1"});
}

bool namesImageSequence(const QList<QByteArray> &brands)
{
    return namesAny(brands, {"msf1", "avis", "hevc", "hevx", "hevm", "hevs"});
}
