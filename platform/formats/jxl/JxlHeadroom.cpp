// SPDX-License-Identifier: GPL-3.0-or-later
#include "JxlHeadroom.h"

#include "JxlThreads.h"
#include "LibraryRoom.h"

namespace {

// Each of libjxl's encoding workers keeps buffers of its own beside the picture's
// planes: with five workers under 350 MiB a lossy encode of 2000 x 1500 pixels still
// faulted with only the planes' room asked for. The decode's figure holds them.
constexpr size_t BytesAnEncodingWorker = size_t(16) << 20;

} // namespace

void requireRoomFor(JxlWork work, QSize size)
{
    const size_t workers = jxlWorkerCount();
    const size_t workersBytes = work == JxlWork::Decode ? 0 : workers * BytesAnEncodingWorker;
    requireRoomFor(size_t(size.width()) * size_t(size.height()) * size_t(work) + workersBytes);
}
