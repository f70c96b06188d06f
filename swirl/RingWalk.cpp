#include "RingWalk.h"

#include <cmath>

RingWalk::RingWalk(const Surface &Source, Surface &Dest, double angle)
    : m_source(Source)
    , m_dest(Dest)
    , m_geometry(SwirlGeometry::of(static_cast<float>(Source.width()), static_cast<float>(Source.height()), angle))
    , m_plottedWidth(Source.width() + 1)
    , m_plottedHeight(Source.height() + 1)
    , m_plotted(static_cast<size_t>(m_plottedWidth) * static_cast<size_t>(m_plottedHeight), 0)
{
}

void RingWalk::run(const std::function<void(double r)> &afterRing)
{
    const SwirlGeometry &g = m_geometry;

    // The sample angles, and so the source positions' cosines and sines, are the same
    // on every ring.
    std::vector<double> t, cosT, sinT;
    for (double angle = 0; angle <= SampleAngleEnd; angle += g.dt) {
        t.push_back(angle);
        cosT.push_back(std::cos(angle));
        sinT.push_back(std::sin(angle));
    }

    double rot = 0;
    for (double r = g.r0; r >= 0; r += RingStep) {
        rot += g.s;
        for (size_t i = 0; i < t.size(); ++i) {
            const int xs = roundToPixel(cosT[i] * r + g.cx);
            const int ys = roundToPixel(sinT[i] * r + g.cy);
            const ColourValue colour = GetPixel(m_source, xs, ys);
            const double a = rot + t[i];
            const int xd = roundToPixel(std::cos(a) * r + g.cx);
            const int yd = roundToPixel(std::sin(a) * r + g.cy);
            if (xd < 0 || yd < 0 || xd >= m_plottedWidth || yd >= m_plottedHeight)
                continue;
            unsigned char &plotted = m_plotted[static_cast<size_t>(yd) * m_plottedWidth + xd];
            if (!plotted) {
                SetPixelV(m_dest, xd, yd, colour);
                plotted = 1;
            }
        }
        afterRing(r);
    }
}
