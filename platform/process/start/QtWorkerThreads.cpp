// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtWorkerThreads.h"

#include "AddressSpaceShare.h"
#include "DefaultThreadStack.h"

#include <QThreadPool>

#include <cstddef>

namespace {

// Many times what a blend or a conversion of one band of rows puts on the stack.
constexpr std::size_t WorkerStackBytes = std::size_t(256) << 10;

} // namespace

void QtWorkerThreads::sizeGlobalPool()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setStackSize(uint(WorkerStackBytes));
    pool->setMaxThreadCount(int(threadsTheAddressSpaceAllows(unsigned(pool->maxThreadCount()), WorkerStackBytes)));
}

void QtWorkerThreads::paintOnSmallStacks(const std::function<void()> &paint)
{
    const DefaultThreadStack small(WorkerStackBytes);
    paint();
}
