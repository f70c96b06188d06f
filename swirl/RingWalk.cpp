// SPDX-License-Identifier: GPL-3.0-or-later
#include "RingWalk.h"

#include "BandWriters.h"
#include "LandingPipeline.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace {
// Big enough that handing a block over costs nothing next to its trigonometry and
// that a sample's reads of Source across the block share cache lines, small enough
// that the first rings are ready at once and the slots stay a few megabytes.
constexpr std::size_t RingsPerBlock = 32;
// Enough slots that every thread can work on one block while the caller drains others.
constexpr std::size_t SlotsPerThread = 2;
// Bands are dealt out in stripes of rows, so that every band gets its share of the
// inner rings, which land on a few rows near the centre.
constexpr int RowsPerStripe = 8;
constexpr unsigned MaxBands = 255; // a band number fits in a byte
// How long the calling thread waits on the others before it lets its caller run: well
// under a display frame, so a window driven by the walk keeps answering.
constexpr std::chrono::milliseconds WaitSlice{10};

// Slots the walk's threads can keep busy, but holding no more memory than half the flag
// map: a photo's slots for every thread fit well within that, while the walk of a small
// picture is over in milliseconds, and slots that far ahead of it would only add to the
// peak of a program that has little else. Two at the least, which the caller holds at
// once.
std::size_t slotCount(std::size_t blocks, unsigned helpers, std::size_t samplesPerRing, std::size_t flags)
{
    const std::size_t landingsPerSlot = std::max<std::size_t>(RingsPerBlock * samplesPerRing, 1);
    const std::size_t withinFlags = std::max<std::size_t>(flags / 2 / (landingsPerSlot * sizeof(SampleLanding)), 2);
    return std::min({blocks, SlotsPerThread * (helpers + 1), withinFlags});
}
} // namespace

RingWalk::RingWalk(const Surface &Source, Surface &Dest, double angle, unsigned threads, unsigned bands)
    : m_source(Source)
    , m_dest(Dest)
    , m_geometry(SwirlGeometry::of(static_cast<float>(Source.width()), static_cast<float>(Source.height()), angle))
    , m_rings(ringsOf(m_geometry))
    , m_angles(SampleAngles::every(m_geometry.dt))
    , m_bands(std::min(bands == 0 ? bandsFor(std::max(threads, 1u)) : bands, MaxBands))
    , m_helpers(std::max(threads, m_bands + 1) - 1 - (m_bands > 1 ? m_bands : 0))
    , m_slots(slotCount((m_rings.size() + RingsPerBlock - 1) / RingsPerBlock, m_helpers, m_angles.t.size(),
                        std::size_t(Source.width() + 1) * std::size_t(Source.height() + 1)))
    , m_plottedWidth(Source.width() + 1)
    , m_plottedHeight(Source.height() + 1)
    , m_plotted(m_plottedWidth, m_plottedHeight)
{
    for (LandingBlock &slot : m_slots) {
        slot.landings.resize(RingsPerBlock * m_angles.t.size());
        slot.ringCounts.reserve(RingsPerBlock);
    }
    m_bandOfRow.resize(m_plottedHeight);
    // Several writers must never race to give Dest a buffer of its own.
    m_dest.ownPixels();
}

// The writers take over the calling thread's biggest share of the walk; a few keep up
// with the landing threads, more only take cores from them. On few cores the writes
// stay on the calling thread, where they cost no hand-over.
unsigned RingWalk::bandsFor(unsigned threads)
{
    return threads < 6 ? 1 : std::min(threads / 5, 4u);
}

// The radius and the turn are accumulated exactly as the walk goes, ring after ring,
// before any ring is worked on out of order.
std::vector<TurnedRing> RingWalk::ringsOf(const SwirlGeometry &g)
{
    std::vector<TurnedRing> rings;
    double rot = 0;
    for (double r = g.r0; r >= 0; r += RingStep) {
        rot += g.s;
        rings.emplace_back(r, rot, g);
    }
    return rings;
}

std::span<const TurnedRing> RingWalk::ringsOfBlock(size_t block) const
{
    const size_t first = block * RingsPerBlock;
    return std::span(m_rings).subspan(first, std::min(RingsPerBlock, m_rings.size() - first));
}

void RingWalk::land(std::span<const TurnedRing> rings, LandingBlock &out) const
{
    constexpr std::ptrdiff_t Outside = -1;
    const SwirlGeometry &g = m_geometry;
    const size_t samples = m_angles.t.size();
    // The flag the sample before landed on, ring by ring.
    std::array<std::ptrdiff_t, RingsPerBlock> sampleBefore;
    sampleBefore.fill(Outside);
    out.ringCounts.assign(rings.size(), 0);
    // Sample by sample across the block's rings: the rings are a fraction of a pixel
    // apart, so one sample's reads of Source fall on one cache line and one page.
    for (size_t i = 0; i < samples; ++i) {
        std::ptrdiff_t ringBefore = Outside;
        for (size_t k = 0; k < rings.size(); ++k) {
            const TurnedRing &ring = rings[k];
            const auto [xd, yd] = ring.landing(m_angles.t[i], m_angles.cosT[i], m_angles.sinT[i]);
            const bool onMap = xd >= 0 && yd >= 0 && xd < m_plottedWidth && yd < m_plottedHeight;
            const std::ptrdiff_t flag = onMap ? std::ptrdiff_t(yd) * m_plottedWidth + xd : Outside;
            // Left out as well: where the sample before it, or the same sample of the
            // ring before, landed.
            if (flag != Outside && flag != sampleBefore[k] && flag != ringBefore) {
                const int xs = roundToPixel(m_angles.cosT[i] * ring.r() + g.cx);
                const int ys = roundToPixel(m_angles.sinT[i] * ring.r() + g.cy);
                out.landings[k * samples + out.ringCounts[k]++]
                    = {std::uint16_t(xd), std::uint16_t(yd), GetPixel(m_source, xs, ys)};
            }
            sampleBefore[k] = flag;
            ringBefore = flag;
        }
    }
}

// A band owns every pixel of its rows, flag and colour, so no other thread touches
// them; within the band the landings apply in ring and sample order.
void RingWalk::writeBand(const LandingBlock &block, unsigned band)
{
    const std::span<const SampleLanding> landings(block.landings);
    const size_t samples = m_angles.t.size();
    for (size_t k = 0; k < block.ringCounts.size(); ++k) {
        for (const SampleLanding &landing : landings.subspan(k * samples, block.ringCounts[k])) {
            if (m_bandOfRow[landing.y] != band)
                continue;
            unsigned char &plotted = m_plotted.at(landing.x, landing.y);
            if (!plotted) {
                SetPixelV(m_dest, landing.x, landing.y, landing.colour);
                plotted = 1;
            }
        }
    }
}

void RingWalk::run(const std::function<void(double r)> &afterRing, const std::function<void()> &whileWaiting)
{
    const auto waitUntil = [&](const auto &ready) {
        while (!ready(WaitSlice))
            whileWaiting();
    };
    const size_t blockCount = (m_rings.size() + RingsPerBlock - 1) / RingsPerBlock;
    LandingPipeline pipeline(m_slots, blockCount, m_helpers,
                             [this](size_t block, LandingBlock &out) { land(ringsOfBlock(block), out); });
    std::vector<const LandingBlock *> landed(blockCount);
    // After the blocks it writes from, so that the writers stop before those go.
    BandWriters writers(m_bands > 1 ? m_bands : 0,
                        [&](unsigned band, size_t block) { writeBand(*landed[block], band); });
    for (int y = 0; y < m_plottedHeight; ++y)
        m_bandOfRow[y] = static_cast<unsigned char>(y / RowsPerStripe % writers.bands());

    // The writers follow behind: a block goes back to the pipeline once written, and
    // the next one is taken only while a slot is left for the helpers.
    size_t released = 0;
    const size_t mostHeld = std::max<size_t>(m_slots.size(), 2) - 1;
    const auto releaseWritten = [&](size_t upTo) {
        for (; released < upTo; ++released)
            pipeline.release(released);
    };
    for (size_t block = 0; block < blockCount; ++block) {
        releaseWritten(writers.written());
        while (block - released >= mostHeld) {
            waitUntil([&](auto patience) { return writers.waitUntilWritten(released + 1, patience); });
            releaseWritten(writers.written());
        }
        waitUntil([&](auto patience) { return (landed[block] = pipeline.take(block, patience)) != nullptr; });
        writers.handOver(block);
        for (const TurnedRing &ring : ringsOfBlock(block))
            afterRing(ring.r());
    }
    waitUntil([&](auto patience) { return writers.waitUntilWritten(blockCount, patience); });
    releaseWritten(blockCount);
    m_plotted.release();
}
