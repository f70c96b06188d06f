// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiteralSwirl.h"

#include <cmath>
#include <vector>

namespace {
// Computes the swirl and its preview spiral sample by sample, as slow references for pixel
// comparison. One walk goes ring by ring from the outer radius inwards, turning a little more on
// each ring, and hands every sample to a visitor; the swirl is such a visitor, copying source
// pixels to their turned places.
int nearest(double value)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}
} // namespace

void forEachLiteralSample(int width, int height, double v, const std::function<void(const LiteralSample &)> &visit)
{
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const double cx = W / 2.0;
    const double cy = H / 2.0;
    short d = 0;
    if (cy > cx)
        d = static_cast<short>(nearest(cy - cx));
    // The shorter half side: 300 x 400 gives cx 150, cy 200, d 50 and r0 150, while R is 200.
    const double r0 = cy - d;
    const double R = H > W ? H / 2.0 : W / 2.0;
    const double s = v / (R * 100);
    const double dt = R / (R * 100);
    double rot = 0;
    for (double r = r0; r >= 0; r = r + -0.1) {
        rot = rot + s;
        for (double t = 0; t <= 3.1415 * 2; t = t + dt) {
            const double a = rot + t;
            visit({r, rot, t, std::cos(t) * r + cx, std::sin(t) * r + cy, std::cos(a) * r + cx, std::sin(a) * r + cy});
        }
    }
}

QImage literalSwirl(const QImage &picture, double v)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage dest = source.copy();
    // One larger each way, because a position may round to the width or height itself.
    std::vector<std::vector<bool>> plotted(source.width() + 1, std::vector<bool>(source.height() + 1, false));
    forEachLiteralSample(source.width(), source.height(), v, [&](const LiteralSample &sample) {
        const int xs = nearest(sample.xs);
        const int ys = nearest(sample.ys);
        const bool readInside = source.valid(xs, ys);
        const QRgb colour = readInside ? source.pixel(xs, ys) : 0;
        const int xd = nearest(sample.xd);
        const int yd = nearest(sample.yd);
        if (xd < 0 || yd < 0 || xd > source.width() || yd > source.height())
            return;
        // The first sample to reach a position wins, even one that read outside the picture.
        if (plotted[xd][yd])
            return;
        // A read outside the picture carries no colour, so its write changes nothing.
        if (readInside && dest.valid(xd, yd))
            dest.setPixel(xd, yd, colour);
        plotted[xd][yd] = true;
    });
    return dest;
}

QImage literalSpiral(int w, int h, double v)
{
    QImage box(w, h, QImage::Format_ARGB32);
    box.fill(Qt::white);
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    const double inc = v / 10000;
    double theta = 0;
    for (double r = 100; r >= 0; r = r + -0.1) {
        theta = theta + inc;
        // Four points a quarter turn apart, so four arms grow together.
        const int xs[] = {nearest(cx + r * std::cos(theta)), nearest(cx - r * std::cos(theta)),
                          nearest(cx - r * std::sin(theta)), nearest(cx + r * std::sin(theta))};
        const int ys[] = {nearest(cy + r * std::sin(theta)), nearest(cy - r * std::sin(theta)),
                          nearest(cy + r * std::cos(theta)), nearest(cy - r * std::cos(theta))};
        for (int i = 0; i < 4; ++i)
            if (box.valid(xs[i], ys[i]))
                box.setPixel(xs[i], ys[i], qRgb(0, 0, 0));
    }
    return box;
}
