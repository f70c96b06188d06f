// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtWorkerThreads.h"

#include "AddressSpaceShare.h"

#include <QThreadPool>

#include <cstddef>

namespace {

// Many times what a blend or a conversion of one band of rows puts on the stack.
constexpr std::size_t WorkerStackBytes = std::size_t(256) << 10;

} // namespace

void sizeQtWorkerThreads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setStackSize(uint(WorkerStackBytes));
    pool->setMaxThreadCount(int(threadsTheAddressSpaceAllows(unsigned(pool->maxThreadCount()), WorkerStackBytes)));
}
