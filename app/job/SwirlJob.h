// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Picture.h"
#include "Surface.h"
#include "UsableCores.h"

#include <QByteArray>
#include <QString>

#include <functional>

// What OK does to the picture, with no widget: the ring walk from the source surface
// into the destination, the deep pixels and the auxiliary pictures (each at its own
// size) moved along the same landings, and the result handed to be saved. The dialog,
// the format tests, the fuzzer and the benchmarks all run this one job, so each of
// them runs what OK runs.
struct SwirlJobSteps
{
    // Once the walk holds all the memory it needs, before the first ring: a picture
    // too large for memory has failed by then, with nothing touched.
    std::function<void()> walkStarting = [] { };
    // After each ring, on the calling thread, with the share of the walk done (0 to 1).
    std::function<void(double)> ringWalked = [](double) { };
    // Now and then while the walk waits on its other threads, on the calling thread.
    std::function<void()> walkWaiting = [] { };
    // Once the walk is over: the picture to save, the destination's pixels with the
    // file's kind, its deep pixels and its auxiliary pictures as read.
    std::function<Picture()> walkedPicture;
    // Runs the rest of the job, the deep pixels, the auxiliary pictures and the save,
    // which take a while: on the calling thread unless the caller has a better place
    // for it.
    std::function<void(const std::function<void()> &)> runRest = [](const std::function<void()> &rest) { rest(); };
    // Writes the result, handed over: over the file, or into memory.
    std::function<void(Picture)> save;
    unsigned threads = usableCores();
};

void runSwirlJob(const Surface &source, Surface &dest, double angle, const SwirlJobSteps &steps);

// The job on a picture in memory: the bytes OK would write for it at the twist angle.
// path only names the file in messages. Throws RuntimeError as the save would.
QByteArray encodedAfterSwirl(Picture picture, double angle, const QString &path, unsigned threads = usableCores());
