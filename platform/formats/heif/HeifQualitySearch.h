// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifVariant.h"
#include "ThreadGroup.h"

#include <atomic>
#include <cstddef>
#include <exception>

// The quality a lossy picture is saved at, searched for on a helper from the moment the
// file is read: it depends on the file alone, and the search (up to eight encodes of a
// megapixel) took a tenth of a plain HEIC's save and a sixth of an AVIF's, after OK.
// The helper starts only when there is room for its encoder beside what the dialog and
// the swirl will still take; otherwise, or when it fails, the search runs when asked.
class HeifQualitySearch
{
public:
    // variant: the file's, its quality sample among it; reserve: the bytes to leave for
    // the rest of the job meanwhile.
    HeifQualitySearch(const HeifVariant &variant, std::size_t reserve);
    // Waits for the encode under way at most, with no more begun.
    ~HeifQualitySearch();
    HeifQualitySearch(const HeifQualitySearch &) = delete;
    HeifQualitySearch &operator=(const HeifQualitySearch &) = delete;

    // The helper's quality once it is done; searched here when there was none.
    int quality();

private:
    HeifVariant m_variant;
    int m_quality = 0;
    bool m_found = false;
    std::atomic<bool> m_stop{false};
    // Last, so that it is joined before what its thread writes to goes.
    ThreadGroup m_helper;
};
