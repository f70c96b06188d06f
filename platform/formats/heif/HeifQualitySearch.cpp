// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifQualitySearch.h"

#include "HeifQuality.h"
#include "HeifWriter.h"
#include "LibraryRoom.h"

HeifQualitySearch::HeifQualitySearch(const HeifVariant &variant, std::size_t reserve)
    : m_variant(variant)
{
    // A grid's sample is searched as one picture, on every core.
    HeifVariant single = variant;
    single.gridTile = QSize();
    const std::size_t searchPeak = HeifWriter(single).encoderPeak(variant.qualitySample.size());
    if (variant.qualitySample.isNull() || !hasRoomFor(reserve + searchPeak))
        return;
    m_helper.start([this] {
        try {
            m_quality = estimatedQuality(m_variant, &m_stop);
            m_found = true;
        } catch (...) {
            // Searched again when asked, where a shortage is reported as the save's.
        }
    });
}

HeifQualitySearch::~HeifQualitySearch()
{
    m_stop = true;
}

int HeifQualitySearch::quality()
{
    m_helper.join();
    if (!m_found) {
        m_quality = estimatedQuality(m_variant);
        m_found = true;
    }
    return m_quality;
}
