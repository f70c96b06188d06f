// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifAuxiliaryCoder.h"

#include "HeifCodedPackets.h"
#include "HeifLibrary.h"
#include "HeifQuality.h"
#include "LibraryRoom.h"

#include <utility>

namespace {

// libheif codes an alpha beside its picture with the same encoder, and a grid's tiles
// one by one: only a single picture is handed over whole.
bool codedAhead(const HeifVariant &variant)
{
    return !variant.alpha && variant.gridTile.isEmpty();
}

} // namespace

HeifAuxiliaryCoder::HeifAuxiliaryCoder(std::vector<HeifAuxiliaryPicture> pictures, std::size_t primaryPeak)
    : m_pictures(std::move(pictures))
{
    // A picture's own encode takes more than its quality search on its sample of it.
    std::size_t peaks = primaryPeak;
    for (const HeifAuxiliaryPicture &picture : m_pictures)
        peaks += HeifWriter(*picture.auxiliary->variant, heifThreadCount()).encoderPeak(picture.image.size());
    if (!m_pictures.empty() && hasRoomFor(peaks))
        m_helper.start([this] {
            try {
                codeAll();
            } catch (...) {
                m_failure = std::current_exception();
            }
        });
}

void HeifAuxiliaryCoder::codeAll()
{
    for (HeifAuxiliaryPicture &picture : m_pictures) {
        const HeifVariant &variant = *picture.auxiliary->variant;
        picture.quality = variant.lossless ? 0 : estimatedQuality(variant);
        if (codedAhead(variant))
            picture.coded = packetsOfPrimary(
                HeifWriter(variant, heifThreadCount()).encoded(picture.image, picture.deep, picture.quality),
                variant.compression);
    }
    m_coded = true;
}

const std::vector<HeifAuxiliaryPicture> &HeifAuxiliaryCoder::coded()
{
    m_helper.join();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    if (!m_coded)
        codeAll();
    return m_pictures;
}
