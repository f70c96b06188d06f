#include "RingWalk.h"

#include "LandingPipeline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Big enough that handing a block over costs nothing next to its trigonometry and
// that a sample's reads of Source across the block share cache lines, small enough
// that the first rings are ready at once and the slots stay a few megabytes.
constexpr std::size_t RingsPerBlock = 32;
// Enough slots that every thread can work on one block while the caller drains others.
constexpr std::size_t SlotsPerThread = 2;
} // namespace

RingWalk::RingWalk(const Surface &Source, Surface &Dest, double angle, unsigned threads)
    : m_source(Source)
    , m_dest(Dest)
    , m_geometry(SwirlGeometry::of(static_cast<float>(Source.width()), static_cast<float>(Source.height()), angle))
    , m_rings(ringsOf(m_geometry))
    , m_angles(sampleAngles(m_geometry.dt))
    , m_helpers(std::max(threads, 1u) - 1)
    , m_slots(std::min((m_rings.size() + RingsPerBlock - 1) / RingsPerBlock, SlotsPerThread * (m_helpers + 1)))
    , m_plottedWidth(Source.width() + 1)
    , m_plottedHeight(Source.height() + 1)
    , m_plotted(m_plottedWidth, m_plottedHeight)
{
    for (LandingBlock &slot : m_slots) {
        slot.landings.resize(RingsPerBlock * m_angles.t.size());
        slot.ringCounts.reserve(RingsPerBlock);
    }
}

// The radius and the turn are accumulated exactly as the walk goes, ring after ring,
// before any ring is worked on out of order.
std::vector<RingWalk::Ring> RingWalk::ringsOf(const SwirlGeometry &g)
{
    std::vector<Ring> rings;
    double rot = 0;
    for (double r = g.r0; r >= 0; r += RingStep) {
        rot += g.s;
        rings.push_back({r, rot});
    }
    return rings;
}

std::span<const RingWalk::Ring> RingWalk::ringsOfBlock(size_t block) const
{
    const size_t first = block * RingsPerBlock;
    return std::span(m_rings).subspan(first, std::min(RingsPerBlock, m_rings.size() - first));
}

// The sample angles, and so the source positions' cosines and sines, are the same on
// every ring.
RingWalk::SampleAngles RingWalk::sampleAngles(double dt)
{
    SampleAngles angles;
    for (double angle = 0; angle <= SampleAngleEnd; angle += dt) {
        angles.t.push_back(angle);
        angles.cosT.push_back(std::cos(angle));
        angles.sinT.push_back(std::sin(angle));
    }
    return angles;
}

void RingWalk::land(std::span<const Ring> rings, LandingBlock &out) const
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
            const double r = rings[k].r;
            const double a = rings[k].rot + m_angles.t[i];
            // The compiler makes one sincos call of these two; glibc's sincos answers
            // bit for bit what its cos and sin answer.
            const int xd = roundToPixel(std::cos(a) * r + g.cx);
            const int yd = roundToPixel(std::sin(a) * r + g.cy);
            const bool onMap = xd >= 0 && yd >= 0 && xd < m_plottedWidth && yd < m_plottedHeight;
            const std::ptrdiff_t flag = onMap ? std::ptrdiff_t(yd) * m_plottedWidth + xd : Outside;
            // Left out as well: where the sample before it, or the same sample of the
            // ring before, landed.
            if (flag != Outside && flag != sampleBefore[k] && flag != ringBefore) {
                const int xs = roundToPixel(m_angles.cosT[i] * r + g.cx);
                const int ys = roundToPixel(m_angles.sinT[i] * r + g.cy);
                out.landings[k * samples + out.ringCounts[k]++] = {xd, yd, GetPixel(m_source, xs, ys)};
            }
            sampleBefore[k] = flag;
            ringBefore = flag;
        }
    }
}

void RingWalk::write(std::span<const SampleLanding> landings)
{
    for (const SampleLanding &landing : landings) {
        unsigned char &plotted = m_plotted.at(landing.x, landing.y);
        if (!plotted) {
            SetPixelV(m_dest, landing.x, landing.y, landing.colour);
            plotted = 1;
        }
    }
}

void RingWalk::run(const std::function<void(double r)> &afterRing)
{
    const size_t blockCount = (m_rings.size() + RingsPerBlock - 1) / RingsPerBlock;
    LandingPipeline pipeline(m_slots, blockCount, m_helpers,
                             [this](size_t block, LandingBlock &out) { land(ringsOfBlock(block), out); });
    for (size_t block = 0; block < blockCount; ++block) {
        const LandingBlock &landed = pipeline.take(block);
        const std::span<const SampleLanding> landings(landed.landings);
        for (size_t k = 0; const Ring &ring : ringsOfBlock(block)) {
            write(landings.subspan(k * m_angles.t.size(), landed.ringCounts[k]));
            ++k;
            afterRing(ring.r);
        }
        pipeline.release(block);
    }
    m_plotted.release();
}
