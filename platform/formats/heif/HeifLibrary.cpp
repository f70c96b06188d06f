// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeifLibrary.h"

#include "AddressSpaceShare.h"
#include "LibraryChatterSilenced.h"
#include "LibraryRoom.h"

#include <QThread>

#include <libheif/heif.h>

#include <malloc.h>

#include <cstddef>
#include <mutex>
#include <new>

namespace {

// The plug-ins and their codec libraries, mapped: 24 MiB with libheif 1.19's four,
// with room to spare.
constexpr std::size_t PluginBytes = std::size_t(48) << 20;

std::mutex loading;
bool loaded = false;

} // namespace

void loadHeifPlugins()
{
    const std::lock_guard<std::mutex> held(loading);
    if (loaded)
        return;
    requireRoomFor(PluginBytes);
    const LibraryChatterSilenced silenced;
    if (heif_init(nullptr).code != heif_error_Ok)
        throw std::bad_alloc();
    loaded = true;
}

void giveBackCodecMemory()
{
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer the heap is the sanitizer's: glibc's holds nothing to give
    // back, and trimming it from several tile workers at once, before anything ever
    // set it up, reads a null arena.
    malloc_trim(0);
#endif
}

int heifThreadCount()
{
    return int(threadsTheAddressSpaceAllows(unsigned(QThread::idealThreadCount())));
}
