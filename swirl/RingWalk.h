// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FlagMap.h"
#include "LandingBlock.h"
#include "SampleAngles.h"
#include "Surface.h"
#include "SwirlGeometry.h"
#include "ThreadGroup.h"
#include "TurnedRing.h"
#include "UsableCores.h"

#include <functional>
#include <span>
#include <vector>

// The swirl itself: walks the disc of Source ring by ring from the rim inward, turns
// each ring a little more than the one outside it, and writes each colour into Dest
// where no earlier sample has landed. Source and Dest are distinct surfaces, and
// Source stays unchanged while the walk runs: its pixels are read from several threads.
class RingWalk
{
public:
    // Takes all the memory the walk needs, the flag map above all, so a picture too
    // large for memory fails here, before anything has been touched. The walk runs on
    // up to threads threads, the calling one among them: the writes on one writer
    // thread for each of bands bands of destination rows (0: as many as suit threads;
    // 1: on the calling thread), where the samples land worked out ahead on the others.
    // Threads the system refuses are done without: the walk goes on with those it has.
    RingWalk(const Surface &Source, Surface &Dest, double angle, unsigned threads = usableCores(), unsigned bands = 0);

    const SwirlGeometry &geometry() const { return m_geometry; }

    // Runs every ring, once per walk; afterRing gets each ring's radius once it is known
    // where the ring's samples land, on the calling thread, in ring order, while the
    // writers follow behind; every write is done when run() returns. The writes, and so
    // which sample wins a pixel, stay in exact ring and sample order within every pixel
    // whatever the threads and bands. Whenever the calling thread has waited a moment on
    // the others, whileWaiting runs on it, and the wait goes on: a slow helper or writer
    // never holds up the caller's events. The flag map is given back at the end, before
    // the caller goes on to save.
    void run(const std::function<void(double r)> &afterRing, const std::function<void()> &whileWaiting = [] { });

private:
    static std::vector<TurnedRing> ringsOf(const SwirlGeometry &g);
    std::span<const TurnedRing> ringsOfBlock(size_t block) const;
    void land(std::span<const TurnedRing> rings, LandingBlock &out) const;
    void writeBand(const LandingBlock &block, unsigned band);
    static unsigned bandsFor(unsigned threads);

    const Surface &m_source;
    Surface &m_dest;
    SwirlGeometry m_geometry;
    std::vector<TurnedRing> m_rings;
    SampleAngles m_angles;
    unsigned m_bands;
    unsigned m_helpers;
    std::vector<unsigned char> m_bandOfRow;
    std::vector<LandingBlock> m_slots;
    int m_plottedWidth; // flags run from 0 to W and 0 to H, both bounds included
    int m_plottedHeight;
    FlagMap m_plotted;
};
