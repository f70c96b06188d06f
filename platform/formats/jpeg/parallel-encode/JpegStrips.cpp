// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegStrips.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

int jpegRowsPerStripRow(const jpeg_component_info *components, int count)
{
    int tallest = 1;
    for (int c = 0; c < count; ++c)
        tallest = std::max(tallest, components[c].v_samp_factor);
    return DCTSIZE * tallest;
}

std::vector<JpegStrip> jpegStrips(JDIMENSION height, int rowsPerStripRow, unsigned wanted)
{
    const long long rows = (static_cast<long long>(height) + rowsPerStripRow - 1) / rowsPerStripRow;
    const long long count = std::clamp<long long>(wanted, 1, std::max(rows, 1LL));
    std::vector<JpegStrip> strips;
    strips.reserve(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i)
        strips.push_back({static_cast<int>(rows * i / count), static_cast<int>(rows * (i + 1) / count)});
    return strips;
}

void runStripTasks(size_t count, unsigned threads, const std::function<void(size_t)> &task)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex firstFailure;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (size_t i; !failed && (i = next.fetch_add(1)) < count;)
                task(i);
        } catch (...) {
            const std::lock_guard lock(firstFailure);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    {
        ThreadGroup helpers;
        const size_t helperCount = std::min(count, size_t(std::max(threads, 1u))) - (count > 0);
        for (size_t i = 0; i < helperCount && helpers.start(work); ++i) { }
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}
