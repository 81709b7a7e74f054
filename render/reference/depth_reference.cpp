// The plain depth fill and the steps of the fast one that are the same on
// every target.
#include "render/reference/depth_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "common/numbers.h"
#include "render/reference/view_constants.h"

// Copied from a buffer of empty entries: whole 8-byte entries, padding
// included, in a few wide stores.
void ClearDepthBuffer(DepthBuffer& DepthBuffer) {
    static const auto empty = [] {
        std::array<DepthEntry, ScreenWidth> entries;
        entries.fill(DepthEntry{});
        return entries;
    }();
    static_assert(sizeof DepthBuffer.entries == sizeof empty);
    std::memcpy(DepthBuffer.entries, empty.data(), sizeof DepthBuffer.entries);
}

// Written as plain loops of arithmetic with no branch, which the compiler
// may turn into vector code: each lane does the same double operations in
// the same order as the scalar expression (IEEE division and rounding are
// exact in vector registers too), so every depth has the same bits.
void WallDepths(const WallRecord& wall, const SceneState& scene, bool constantX, int32_t c0, int32_t count,
                float* depths) {
    const double focal = scene.focalLength;
    if (constantX) {
        const double reach = focal * (static_cast<double>(wall.viewX2) - scene.playerX);
        const double viewerY = scene.playerY;
        for (int32_t n = 0; n < count; ++n) {
            depths[n] = Store(viewerY + reach / ((c0 + n) + DepthNudge));
        }
    } else {
        const double base = wall.depthBase;
        const double step = wall.depthStep;
        const double slope = wall.lineSlope;
        for (int32_t n = 0; n < count; ++n) {
            const double c = c0 + n;
            depths[n] = Store((base - c * step) / (focal - c * slope + DepthNudge));
        }
    }
}

namespace {

// The span of a wall, relative columns first .. last, clamped to the screen.
std::pair<int32_t, int32_t> ClampedSpan(const WallRecord& wall) {
    const int32_t x1 = std::min(wall.screenX1, wall.screenX2);
    const int32_t x2 = std::max(wall.screenX1, wall.screenX2);
    return {std::clamp(x1, LeftColumn, RightColumn), std::clamp(x2, LeftColumn, RightColumn)};
}

}  // namespace

// Walls are entered in increasing index order and only a strictly nearer
// depth replaces an entry, so the lower index keeps a column on a tie. Walls
// not drawn this frame are entered too, over the span they last projected to.
void FillDepthForWall(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, int16_t w) {
    const WallRecord& wall = world.WallTable[w];
    const auto [x1, x2] = ClampedSpan(wall);
    const int32_t count = x2 - x1 + 1;
    DepthEntry* const entries = DepthBuffer.entries + (x1 + CentreColumn);
    const float viewerDepth = scene.playerY;
    // The depths of the whole span first, the tests and the entry updates
    // follow. Every entry is written back, with its own values where the
    // wall is not nearer: the same contents without a branch that the
    // overlapping walls of a scene would keep mispredicting.
    float depths[ScreenWidth];
    WallDepths(wall, scene, wall.lineSlope == SentinelSlope, x1, count, depths);
    for (int32_t n = 0; n < count; ++n) {
        const float depth = depths[n];
        DepthEntry& entry = entries[n];
        const bool nearer = depth < entry.depth && depth > viewerDepth;
        entry.depth = nearer ? depth : entry.depth;
        entry.wall = nearer ? w : entry.wall;
    }
}

void FillDepthBufferReference(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene) {
    ClearDepthBuffer(DepthBuffer);
    const int16_t wallCount = std::min(world.wallCount, MaxWalls);
    for (int16_t w = 1; w <= wallCount; ++w) FillDepthForWall(DepthBuffer, world, scene, w);
}

// Without a branch on the kind of span: each wall is written at the end of
// both lists and counted in one.
void SplitSpansReference(const World& world, DepthSpans& spans) {
    spans.oneCount = 0;
    spans.widerCount = 0;
    spans.columns = 0;
    const int16_t wallCount = std::min(world.wallCount, MaxWalls);
    for (int16_t w = 1; w <= wallCount; ++w) {
        const auto [x1, x2] = ClampedSpan(world.WallTable[w]);
        spans.from[w] = x1 + CentreColumn;
        spans.to[w] = x2 + CentreColumn + 1;
        spans.columns += x2 - x1 + 1;
        const bool single = x1 == x2;
        spans.oneColumn[spans.oneCount] = w;
        spans.oneCount += single;
        spans.wider[spans.widerCount] = w;
        spans.widerCount += !single;
    }
    if (spans.oneCount > 0) spans.oneColumn[spans.oneCount] = spans.oneColumn[spans.oneCount - 1];
    if (spans.widerCount > 0) spans.wider[spans.widerCount] = spans.wider[spans.widerCount - 1];
}

// Both kinds of wall in one form: over column c the depth is
// Store(offset + a / b) with a = aBase - c aStep and b = bBase - c bStep +
// DepthNudge. A wall of constant X has aBase = focal (viewX2 - playerX), no
// c aStep term (so a is aBase to the bit, -0.0 included), bBase = +0.0,
// bStep = -1 and offset = playerY: b = 0 - (-c) + DepthNudge is c +
// DepthNudge exactly. A line wall has aBase = depthBase, aStep =
// depthStep, bBase = focal, bStep = lineSlope and no offset.
//
// The bounds over first .. last come from the values at the two end
// columns, when a and b are finite there and b has one sign, at least
// bLeast from zero, at both (0.0005 for constant X, 2 for a line).
//
// Constant X: over columns of one sign c + DepthNudge only grows and keeps
// its sign, so a / b only grows or only shrinks and so does every rounding
// after it (each keeps the order of values): the end columns' depths are
// the least and the greatest.
//
// A line wall: with exact alpha = aBase - c aStep (c aStep is exact, a
// float times an integer below 2^8) and exact beta = bBase - c bStep + d
// (d the double nearest 0.001), the doubles divided are a = alpha (1 + e1)
// and b = (beta + (bBase - c bStep) e2)(1 + e3), |e| <= u = 2^-53. With
// |b| >= 2 at both ends and one sign, |beta| >= 1.99 over the whole run
// (it is affine in c), so b = beta (1 + t) with |t| <= 2.001 u and the
// exact quotient q = a / b is within 3.01 u |f| of f = alpha / beta. f is
// monotonic over the run (its derivative is a constant over beta^2), so
// it lies between its end values, and they are within 4.02 u of the
// rounded end quotients r1, r2. Every column's q thus lies within 7.1 u R
// of the range of r1 and r2, R = max(|r1|, |r2|): the margin 2^-48 R =
// 32 u R covers that and the rounding of the bounds. Nothing here is
// subnormal: a is zero or at least 2^-149 in size and |b| <= 2^137.
// Rounding q to double and to float keeps the order of values, so the
// bounds bound the depths, in double and rounded to float. The margin is
// needed: the roundings of a and b make q wobble by an ulp or so round a
// flat f, so a middle column's q may lie beyond both end quotients, and
// where a float's rounding boundary falls between, its depth beyond both
// end depths.
DepthRange RangeOver(const WallRecord& wall, int32_t first, int32_t last, const SceneState& scene) {
    const bool constantX = wall.lineSlope == SentinelSlope;
    const double focal = scene.focalLength;
    const double aBase = constantX ? focal * (static_cast<double>(wall.viewX2) - scene.playerX) : wall.depthBase;
    const double aStep = constantX ? 0.0 : wall.depthStep;
    const double bBase = constantX ? 0.0 : focal;
    const double bStep = constantX ? -1.0 : wall.lineSlope;
    const double offset = constantX ? static_cast<double>(scene.playerY) : 0.0;
    const double bLeast = constantX ? 0.0005 : 2.0;
    const double cFirst = first;
    const double cLast = last;
    const double aFirst = aBase - cFirst * aStep;
    const double aLast = aBase - cLast * aStep;
    const double bFirst = bBase - cFirst * bStep + DepthNudge;
    const double bLast = bBase - cLast * bStep + DepthNudge;
    const double rFirst = offset + aFirst / bFirst;
    const double rLast = offset + aLast / bLast;
    const bool finite = std::isfinite(rFirst) && std::isfinite(rLast) && std::isfinite(bFirst) && std::isfinite(bLast);
    const bool oneSign = (bFirst >= bLeast && bLast >= bLeast) || (bFirst <= -bLeast && bLast <= -bLeast);
    DepthRange range;
    if (!(finite && oneSign)) {
        range.least = range.greatest = std::numeric_limits<float>::quiet_NaN();
        return range;
    }
    const double margin = std::max(std::fabs(rFirst), std::fabs(rLast)) * DepthBoundMargin;
    range.least = Store(std::min(rFirst, rLast) - margin);
    range.greatest = Store(std::max(rFirst, rLast) + margin);
    return range;
}

namespace {

// The bucket of a wall whose depths lie from least (NaN: not known; then
// its nearer end counts) to greatest: from the exponent and two leading
// fraction bits of its distance beyond the viewer, brought within 1 ..
// 2^16 first.
int32_t BucketOf(const WallRecord& wall, DepthRange range, float viewerDepth) {
    if (range.greatest <= viewerDepth) return NotEnteredBucket;
    const float least = std::isnan(range.least) ? std::min(wall.viewY1, wall.viewY2) : range.least;
    const double beyond = static_cast<double>(least) - viewerDepth;
    const double distance = beyond > 1.0 ? std::min(beyond, 65535.0) : 1.0;
    uint64_t bits;
    std::memcpy(&bits, &distance, sizeof bits);
    return std::min(static_cast<int32_t>(bits >> 50) - (0x3ff << 2), NearestBuckets - 1);
}

}  // namespace

void BoundWiderWalls(const World& world, const SceneState& scene, const DepthSpans& spans, NearestFirstOrder& order) {
    for (int32_t n = 0; n < spans.widerCount; ++n) {
        const int32_t w = spans.wider[n];
        const DepthRange range =
            RangeOver(world.WallTable[w], spans.from[w] - CentreColumn, spans.to[w] - 1 - CentreColumn, scene);
        order.least[n] = range.least;
        order.greatest[n] = range.greatest;
        order.bucket[n] = BucketOf(world.WallTable[w], range, scene.playerY);
    }
}

// A counting sort by bucket, the walls not entered last. Two counts of
// each bucket, by the last bit of the place in the list, so that walls in
// a row of one bucket do not wait for each other's count.
void RankNearestFirst(const DepthSpans& spans, NearestFirstOrder& order) {
    constexpr int32_t Ways = 2;
    constexpr int32_t BucketCount = NearestBuckets + 1;
    const int32_t* const bucket = order.bucket;
    int32_t bucketSize[Ways][BucketCount] = {};
    for (int32_t n = 0; n < spans.widerCount; ++n) ++bucketSize[n % Ways][bucket[n]];
    int32_t bucketStart[Ways][BucketCount];
    int32_t next = 0;
    for (int32_t k = 0; k < BucketCount; ++k) {
        for (int32_t way = 0; way < Ways; ++way) {
            bucketStart[way][k] = next;
            next += bucketSize[way][k];
        }
    }
    order.aheadCount = bucketStart[0][NotEnteredBucket];
    for (int32_t n = 0; n < spans.widerCount; ++n) {
        order.rank[bucketStart[n % Ways][bucket[n]]++] = static_cast<uint8_t>(n);
    }
}
