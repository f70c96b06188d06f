// SPDX-License-Identifier: GPL-3.0-or-later
#include "SwirlJob.h"

#include "DeepPixels.h"
#include "PictureFile.h"
#include "RingWalk.h"

#include <memory>

// Swirls source into dest ring by ring, then turns the deep and auxiliary pixels by the same angle
// and hands everything to save. The caller's steps mark each stage; encodedAfterSwirl plugs in
// ones that encode into memory.
void runSwirlJob(const Surface &source, Surface &dest, double angle, const SwirlJobSteps &steps)
{
    auto walk = std::make_unique<RingWalk>(source, dest, angle, steps.threads);
    const double cy = walk->geometry().cy;
    steps.walkStarting();
    // r over cy is the share still to walk: with cy 200, r 50 reports 0.75.
    walk->run([&](double r) { steps.ringWalked(1 - r / cy); }, steps.walkWaiting);
    // The flag map goes back before the save needs more memory.
    walk.reset();

    Picture result = steps.walkedPicture();
    // The lambda borrows result and angle, so runRest must finish it before returning.
    steps.runRest([&] {
        result.deep = swirlDeepPixels(result.deep, angle);
        for (QImage &auxiliary : result.auxiliary)
            auxiliary = swirlDeepPixels(auxiliary, angle);
        steps.save(std::move(result));
    });
}

QByteArray encodedAfterSwirl(Picture picture, double angle, const QString &path, unsigned threads)
{
    const Surface source(picture.image);
    Surface dest(picture.image);
    QByteArray encoded;
    runSwirlJob(source, dest, angle,
                {.walkedPicture =
                     [&] {
                         picture.image = dest.image();
                         return std::move(picture);
                     },
                 .save = [&](const Picture &result) { encoded = encodePicture(result, path); },
                 .threads = threads});
    // Filled by now, as the default runRest calls save on this thread.
    return encoded;
}
