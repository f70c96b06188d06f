#pragma once

#include "Surface.h"
#include "SwirlGeometry.h"

#include <functional>
#include <vector>

// The swirl itself: walks the disc of Source ring by ring from the rim inward, turns
// each ring a little more than the one outside it, and writes each colour into Dest
// where no earlier sample has landed.
class RingWalk
{
public:
    // Allocates the flag map, so a picture too large for memory fails here, before
    // anything has been touched.
    RingWalk(const Surface &Source, Surface &Dest, double angle);

    const SwirlGeometry &geometry() const { return m_geometry; }

    // Runs every ring; afterRing gets each ring's radius once the ring is written.
    void run(const std::function<void(double r)> &afterRing);

private:
    const Surface &m_source;
    Surface &m_dest;
    SwirlGeometry m_geometry;
    int m_plottedWidth;  // flags run from 0 to W and 0 to H, both bounds included
    int m_plottedHeight;
    std::vector<unsigned char> m_plotted;
};
