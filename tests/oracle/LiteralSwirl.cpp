#include "LiteralSwirl.h"

#include <cmath>
#include <vector>

namespace {
int nearest(double value)
{
    return static_cast<int>(std::nearbyint(value));
}
} // namespace

QImage literalSwirl(const QImage &picture, double v)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage dest = source.copy();
    const float W = static_cast<float>(source.width());
    const float H = static_cast<float>(source.height());
    const double cx = W / 2.0;
    const double cy = H / 2.0;
    short d = 0;
    if (cy > cx)
        d = static_cast<short>(nearest(cy - cx));
    const double r0 = cy - d;
    const double R = H > W ? H / 2.0 : W / 2.0;
    const double s = v / (R * 100);
    const double dt = R / (R * 100);
    std::vector<std::vector<bool>> plotted(source.width() + 1, std::vector<bool>(source.height() + 1, false));

    double rot = 0;
    for (double r = r0; r >= 0; r = r + -0.1) {
        rot = rot + s;
        for (double t = 0; t <= 3.1415 * 2; t = t + dt) {
            const int xs = nearest(std::cos(t) * r + cx);
            const int ys = nearest(std::sin(t) * r + cy);
            const bool readInside = source.valid(xs, ys);
            const QRgb colour = readInside ? source.pixel(xs, ys) : 0;
            const double a = rot + t;
            const int xd = nearest(std::cos(a) * r + cx);
            const int yd = nearest(std::sin(a) * r + cy);
            if (xd < 0 || yd < 0 || xd > source.width() || yd > source.height())
                continue;
            if (plotted[xd][yd])
                continue;
            // A read outside the picture carries no colour, so its write changes nothing.
            if (readInside && dest.valid(xd, yd))
                dest.setPixel(xd, yd, colour);
            plotted[xd][yd] = true;
        }
    }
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
