// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeifWriter.h"
#include "ThreadGroup.h"

#include <cstddef>
#include <exception>
#include <vector>

// Codes a file's auxiliary pictures ahead of the file, each at the quality that gives
// its own size: on a helper, beside the primary's quality search and encode, when
// there is room for both at once; otherwise once they are asked for. A depth map and
// a gain map keep few cores busy, and coded after the primary took as long as its tiles.
// Sharing the cores with the primary, they take one encoder thread a core.
class HeifAuxiliaryCoder
{
public:
    // primaryPeak: the most the primary's search and encode take meanwhile.
    HeifAuxiliaryCoder(std::vector<HeifAuxiliaryPicture> pictures, std::size_t primaryPeak);
    HeifAuxiliaryCoder(const HeifAuxiliaryCoder &) = delete;
    HeifAuxiliaryCoder &operator=(const HeifAuxiliaryCoder &) = delete;

    // The pictures, each with its quality and, unless it has alpha or is a grid (coded
    // with the file), its packets; rethrows what the helper failed with.
    const std::vector<HeifAuxiliaryPicture> &coded();

private:
    void codeAll();

    std::vector<HeifAuxiliaryPicture> m_pictures;
    bool m_coded = false;
    std::exception_ptr m_failure;
    // Last, so that it is joined before what its thread writes to goes.
    ThreadGroup m_helper;
};
