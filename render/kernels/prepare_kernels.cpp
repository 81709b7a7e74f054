// Wall preparation on every vector target, a wall to a lane: the walls'
// map ends are copied side by side out of their records (four walls at a
// time, by a transposition of their groups of four), each step of
// PrepareWall is worked out for every wall, a vector of walls at a time,
// before the next, the walls left drawn after clipping are packed together
// and only they are projected, and the results are put back into the
// records the same way. Each lane gets the operations of the reference
// form in its order, so the bits it gives; a float difference, sum or
// product of two floats worked out in double and stored is the float
// operation itself (double has more than twice the digits plus two), so
// such steps are done in float. Lanes of walls that end up not drawn are
// worked out up to the clipping all the same (nothing traps). The scalar
// target, the emulated 128-bit one (whose narrowing holds infinities at the
// float limits) and a target without double lanes run the reference form.
#include "render/kernels/prepare_kernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/kernels/prepare_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/kernels/dispatch.h"
#include "render/kernels/lane_groups-inl.h"
#include "render/kernels/lane_orders.h"
#include "render/reference/prepare_reference.h"
#include "world/angles.h"

#ifndef WALLVIEW_PREPARE_KERNELS_ONCE
#define WALLVIEW_PREPARE_KERNELS_ONCE
namespace wallview::prepare {

// Places for every wall of the table, rounded up to whole vectors of the
// widest target; the places past the last wall hold it again.
constexpr int32_t LaneRoom = 256;
// The places worked out for count walls: whole vectors of the widest
// target, so whole groups of four.
constexpr int32_t PlacesFor(int32_t count) { return (count + 7) & ~7; }
static_assert(PlacesFor(MaxWalls) <= LaneRoom && HWY_MAX_BYTES / 8 <= 8);

// The walls' fields side by side, wall 1 at place 0: the map ends; the
// record's fields as floats (the view ends after clipping, the view X of
// the ends before it, the line and depth terms); whether each wall is
// drawn (all bits set) or not (0); and, as doubles, the values the later
// steps read (each a float or a whole number, so exact). The view ends as
// doubles are, after clipping, those of the drawn walls only, side by side
// again (drawn wall k at place k, the wall's own place in place[k]), and
// so are the values worked out from them: the scales, the screen values
// (as doubles, and as the record holds them: screenX1, screenX2, topY1 and
// bottomY1 in the 64 bits of screenEnds, the first in the low 16; bottomY2
// and topY2 in the low 32 of screenRows2) and the edge lines. The lanes
// are left unset until the steps fill them (a frame should not clear some
// 50 KB first).
struct WallLanes {
    alignas(64) float mapX1[LaneRoom];
    alignas(64) float mapX2[LaneRoom];
    alignas(64) float mapY1[LaneRoom];
    alignas(64) float mapY2[LaneRoom];
    alignas(64) float viewX1[LaneRoom];
    alignas(64) float viewX2[LaneRoom];
    alignas(64) float viewY1[LaneRoom];
    alignas(64) float viewY2[LaneRoom];
    alignas(64) float fullX1[LaneRoom];
    alignas(64) float fullX2[LaneRoom];
    alignas(64) float lineSlope[LaneRoom];
    alignas(64) float lineOffset[LaneRoom];
    alignas(64) float depthBase[LaneRoom];
    alignas(64) float depthStep[LaneRoom];
    alignas(64) int64_t drawn[LaneRoom];
    alignas(64) double x1[LaneRoom];
    alignas(64) double x2[LaneRoom];
    alignas(64) double y1[LaneRoom];
    alignas(64) double y2[LaneRoom];
    // The line's slope and offset, then the drawn walls' scales.
    alignas(64) double slopeOrScale1[LaneRoom];
    alignas(64) double offsetOrScale2[LaneRoom];
    int32_t drawnCount = 0;
    alignas(64) double place[LaneRoom];
    alignas(64) double column1[LaneRoom];
    alignas(64) double column2[LaneRoom];
    alignas(64) double top1[LaneRoom];
    alignas(64) double top2[LaneRoom];
    alignas(64) double foot1[LaneRoom];
    alignas(64) double foot2[LaneRoom];
    alignas(64) uint64_t screenEnds[LaneRoom];
    alignas(64) uint64_t screenRows2[LaneRoom];
    alignas(64) float topSlope[LaneRoom];
    alignas(64) float topOffset[LaneRoom];
    alignas(64) float bottomSlope[LaneRoom];
    alignas(64) float bottomOffset[LaneRoom];
};

}  // namespace wallview::prepare
#endif

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if WALLVIEW_NO_DOUBLE_VECTORS

void PrepareWallsKernel(World& world, const SceneState& scene) { PrepareWallsReference(world, scene); }

#else

using prepare::WallLanes;
using F4 = hn::FixedTag<float, 4>;
using V4f = hn::Vec<F4>;

// Rotated endpoints closer than this in view X make a line of constant X.
constexpr double ConstantXThreshold = 0.001;
// Keeps the edge-line division defined when both ends share a column.
constexpr double SpanBias = 0.01;

// The place of wall 1 + n, or of the last wall for the places past it.
HWY_INLINE WallRecord& WallAt(WallRecord* walls, int32_t count, int32_t n) { return walls[1 + std::min(n, count - 1)]; }

// The map ends of walls 1 .. count into their lanes, up to a whole number
// of the widest vectors.
void CopyMapEnds(WallRecord* walls, int32_t count, WallLanes& lanes) {
    const F4 f;
    for (int32_t n = 0; n < prepare::PlacesFor(count); n += 4) {
        V4f a = hn::LoadU(f, &WallAt(walls, count, n).mapX1);
        V4f b = hn::LoadU(f, &WallAt(walls, count, n + 1).mapX1);
        V4f c = hn::LoadU(f, &WallAt(walls, count, n + 2).mapX1);
        V4f d = hn::LoadU(f, &WallAt(walls, count, n + 3).mapX1);
        Transpose(a, b, c, d);
        hn::Store(a, f, lanes.mapX1 + n);
        hn::Store(b, f, lanes.mapX2 + n);
        hn::Store(c, f, lanes.mapY1 + n);
        hn::Store(d, f, lanes.mapY2 + n);
    }
}

// The group of four lanes of places n .. n + 3 of four fields, turned into
// one group for each of the four walls.
HWY_INLINE void LoadGroups(const float* a, const float* b, const float* c, const float* d, int32_t n, V4f (&walls)[4]) {
    const F4 f;
    walls[0] = hn::Load(f, a + n);
    walls[1] = hn::Load(f, b + n);
    walls[2] = hn::Load(f, c + n);
    walls[3] = hn::Load(f, d + n);
    Transpose(walls[0], walls[1], walls[2], walls[3]);
}

// The lanes put back into walls 1 .. count: the view ends, the line and
// depth terms, the whole ends and whether the wall is drawn for every wall,
// then the screen values and edge lines of the drawn walls (the others
// keep theirs).
void StoreWalls(WallRecord* walls, int32_t count, const WallLanes& lanes) {
    const F4 f;
    const hn::FixedTag<float, 2> f2;
    for (int32_t n = 0; n < count; n += 4) {
        V4f view[4], line[4];
        LoadGroups(lanes.viewX1, lanes.viewX2, lanes.viewY1, lanes.viewY2, n, view);
        LoadGroups(lanes.lineSlope, lanes.lineOffset, lanes.depthBase, lanes.depthStep, n, line);
        const V4f fullX1 = hn::Load(f, lanes.fullX1 + n);
        const V4f fullX2 = hn::Load(f, lanes.fullX2 + n);
        const V4f full01 = hn::InterleaveLower(f, fullX1, fullX2);
        const V4f full23 = hn::InterleaveUpper(f, fullX1, fullX2);
        const hn::Vec<decltype(f2)> full[4] = {hn::LowerHalf(f2, full01), hn::UpperHalf(f2, full01),
                                               hn::LowerHalf(f2, full23), hn::UpperHalf(f2, full23)};
        for (int32_t j = 0; j < 4; ++j) {
            WallRecord& wall = WallAt(walls, count, n + j);
            hn::StoreU(view[j], f, &wall.viewX1);
            hn::StoreU(line[j], f, &wall.lineSlope);
            hn::StoreU(full[j], f2, &wall.fullX1);
            wall.behind = lanes.drawn[n + j] == 0;
        }
    }
    // The places past the last drawn wall hold it again.
    for (int32_t k = 0; k < lanes.drawnCount; k += 4) {
        V4f edge[4];
        LoadGroups(lanes.topSlope, lanes.topOffset, lanes.bottomSlope, lanes.bottomOffset, k, edge);
        for (int32_t j = 0; j < 4; ++j) {
            WallRecord& wall = walls[1 + static_cast<int32_t>(lanes.place[k + j])];
            hn::StoreU(edge[j], f, &wall.topSlope);
            std::memcpy(&wall.screenX1, &lanes.screenEnds[k + j], 8);
            std::memcpy(&wall.bottomY2, &lanes.screenRows2[k + j], 4);
        }
    }
}

// Values rounded as ScreenValue rounds them: held within the 16-bit range
// first (which gives the same as holding the rounded value there), NaN as
// 0. Adding 1.5 x 2^52 rounds to the nearest, ties to even, and leaves the
// whole number in the low bits of the sum, in bits; taking it away again
// gives the rounded double (a rounded -0 as +0, as for the integer it
// stands for).
template <class D>
struct ScreenValue {
    hn::Vec<D> value;
    hn::Vec<hn::RebindToUnsigned<D> > bits;
};
template <class D>
HWY_INLINE ScreenValue<D> ScreenValues(D d, hn::Vec<D> value) {
    const auto shifter = hn::Set(d, 6755399441055744.0);
    const auto held =
        hn::Min(hn::Max(hn::IfThenZeroElse(hn::IsNaN(value), value), hn::Set(d, INT16_MIN)), hn::Set(d, INT16_MAX));
    const auto bits = hn::Add(held, shifter);
    return {hn::Sub(bits, shifter), hn::BitCast(hn::RebindToUnsigned<D>(), bits)};
}

// The low 16 bits of a screen value's bits, moved up by Shift bits.
template <int Shift, class V>
HWY_INLINE V Field16(V bits) {
    return hn::ShiftLeft<Shift>(hn::And(bits, hn::Set(hn::DFromV<V>(), 0xFFFFu)));
}

// The values of the viewer every wall of the frame reads.
struct Viewer {
    double cosine, sine;
    float playerX, playerY;
    double focalLength;
    double nearY;  // the near line in double
    float nearYStored;
    double topHeight;   // eye height above the wall top
    double footHeight;  // and above the floor
};

Viewer ViewerOf(const SceneState& scene) {
    const AngleTables& tables = Angles();
    Viewer v;
    v.cosine = tables.CosTable[scene.viewAngle];
    v.sine = tables.SinTable[scene.viewAngle];
    v.playerX = scene.playerX;
    v.playerY = scene.playerY;
    v.focalLength = scene.focalLength;
    v.nearY = static_cast<double>(scene.playerY) + NearDistance;
    v.nearYStored = static_cast<float>(v.nearY);
    v.topHeight = static_cast<double>(scene.eyeHeight) - WallHeight;
    v.footHeight = static_cast<double>(scene.eyeHeight) - 0.0f;
    return v;
}

// A double rounded to the float it is stored as, as a float and as a
// double.
template <class D>
struct StoredValue {
    hn::Vec<hn::Rebind<float, D> > asFloat;
    hn::Vec<D> asDouble;
};
template <class D>
HWY_INLINE StoredValue<D> Stored(D d, hn::Vec<D> value) {
    const auto asFloat = hn::DemoteTo(hn::Rebind<float, D>(), value);
    return {asFloat, hn::PromoteTo(d, asFloat)};
}

// TurnIntoView for places n ..: the map ends turned about the viewer, the
// view X values before clipping in fullX1 and fullX2 (and x1, x2), the
// view Y values in y1 and y2.
template <class D>
HWY_INLINE void Turn(D d, const Viewer& v, WallLanes& lanes, int32_t n) {
    const hn::Rebind<float, D> df;
    const auto cosine = hn::Set(d, v.cosine);
    const auto sine = hn::Set(d, v.sine);
    const auto playerX = hn::Set(df, v.playerX);
    const auto playerY = hn::Set(df, v.playerY);
    const auto turn = [&](const float* mapX, const float* mapY, float* fullX, double* viewX, double* viewY) {
        const auto x = hn::PromoteTo(d, hn::Sub(hn::Load(df, mapX + n), playerX));
        const auto y = hn::PromoteTo(d, hn::Sub(hn::Load(df, mapY + n), playerY));
        const auto turnedX = hn::DemoteTo(df, hn::Sub(hn::Mul(x, cosine), hn::Mul(y, sine)));
        const auto turnedY = hn::DemoteTo(df, hn::Add(hn::Mul(x, sine), hn::Mul(y, cosine)));
        const auto x0 = hn::Add(turnedX, playerX);
        hn::Store(x0, df, fullX + n);
        hn::Store(hn::PromoteTo(d, x0), d, viewX + n);
        hn::Store(hn::PromoteTo(d, hn::Add(turnedY, playerY)), d, viewY + n);
    };
    turn(lanes.mapX1, lanes.mapY1, lanes.fullX1, lanes.x1, lanes.y1);
    turn(lanes.mapX2, lanes.mapY2, lanes.fullX2, lanes.x2, lanes.y2);
}

// ComputeWallLine for places n ...
template <class D>
HWY_INLINE void Line(D d, const Viewer& v, WallLanes& lanes, int32_t n) {
    const hn::Rebind<float, D> df;
    const auto x1 = hn::Load(d, lanes.x1 + n);
    const auto y1 = hn::Load(d, lanes.y1 + n);
    const auto spanX = hn::Sub(hn::Load(d, lanes.x2 + n), x1);
    const auto level = hn::Le(hn::Abs(spanX), hn::Set(d, ConstantXThreshold));
    const auto quotient = Stored(d, hn::Div(hn::Sub(hn::Load(d, lanes.y2 + n), y1), spanX)).asDouble;
    const auto offset = hn::Sub(y1, hn::Mul(quotient, x1));
    // The sentinel values are floats: choosing in double and storing gives
    // the chosen float.
    const auto slope = hn::IfThenElse(level, hn::Set(d, SentinelSlope), quotient);
    const auto lineOffset = Stored(d, hn::IfThenElse(level, hn::Set(d, -SentinelSlope), offset));
    const auto slopeFloat = hn::DemoteTo(df, slope);
    hn::Store(slopeFloat, df, lanes.lineSlope + n);
    hn::Store(lineOffset.asFloat, df, lanes.lineOffset + n);
    hn::Store(slope, d, lanes.slopeOrScale1 + n);
    hn::Store(lineOffset.asDouble, d, lanes.offsetOrScale2 + n);
    const auto playerX = hn::PromoteTo(d, hn::Set(df, v.playerX));
    const auto depthBase = hn::Mul(hn::Add(hn::Mul(slope, playerX), lineOffset.asDouble), hn::Set(d, v.focalLength));
    hn::Store(hn::DemoteTo(df, depthBase), df, lanes.depthBase + n);
    hn::Store(hn::Mul(hn::Set(df, v.playerY), slopeFloat), df, lanes.depthStep + n);
}

// ClipWallAtNearLine for places n .. of count: an end is moved onto the near line
// when it lies before it and the other end beyond it; its X slides along
// the line unless the slope is the sentinel (the same X for either end).
template <class D>
HWY_INLINE void Clip(D d, const Viewer& v, WallLanes& lanes, int32_t count, int32_t n) {
    const hn::Rebind<float, D> df;
    const auto y1 = hn::Load(d, lanes.y1 + n);
    const auto y2 = hn::Load(d, lanes.y2 + n);
    const auto nearY = hn::Set(d, v.nearY);
    const auto beyond1 = hn::Gt(y1, nearY);
    const auto beyond2 = hn::Gt(y2, nearY);
    const auto moves1 = hn::And(hn::Lt(y1, nearY), beyond2);
    const auto moves2 = hn::And(beyond1, hn::Lt(y2, nearY));
    const auto slope = hn::Load(d, lanes.slopeOrScale1 + n);
    // Not equal as != is: true for NaN.
    const auto slides = hn::Not(hn::Eq(slope, hn::Set(d, SentinelSlope)));
    const auto nearYStored = hn::Set(d, static_cast<double>(v.nearYStored));
    const auto nearX = Stored(d, hn::Div(hn::Sub(nearYStored, hn::Load(d, lanes.offsetOrScale2 + n)), slope)).asDouble;
    const auto clip = [&](auto moves, auto y, double* viewX, double* viewY, float* viewXFloat, float* viewYFloat,
                          auto order, int32_t k) {
        const auto x = hn::IfThenElse(hn::And(moves, slides), nearX, hn::Load(d, viewX + n));
        const auto clippedY = hn::IfThenElse(moves, nearYStored, y);
        hn::StoreU(hn::TableLookupLanes(x, order), d, viewX + k);
        hn::StoreU(hn::TableLookupLanes(clippedY, order), d, viewY + k);
        hn::Store(hn::DemoteTo(df, x), df, viewXFloat + n);
        hn::Store(hn::DemoteTo(df, clippedY), df, viewYFloat + n);
    };
    const auto drawn = hn::Or(hn::And(beyond1, beyond2), hn::Or(moves1, moves2));
    const hn::RebindToSigned<D> di;
    hn::Store(hn::BitCast(di, hn::VecFromMask(d, drawn)), di, lanes.drawn + n);
    // The drawn walls' ends moved down to the places of the drawn walls
    // (at or before n: the places from n on are read already); the places
    // past the last wall are left out.
    const int32_t k = lanes.drawnCount;
    const auto listed = hn::And(drawn, hn::FirstN(d, static_cast<size_t>(std::max(count - n, 0))));
    uint8_t bits[8] = {};
    hn::StoreMaskBits(d, listed, bits);
    const auto order = hn::IndicesFromVec(
        d, hn::PromoteTo(
               di, hn::PromoteTo(hn::Rebind<int32_t, D>(), hn::LoadU(hn::Rebind<uint8_t, D>(), Orders.of[bits[0]]))));
    clip(moves1, y1, lanes.x1, lanes.y1, lanes.viewX1, lanes.viewY1, order, k);
    clip(moves2, y2, lanes.x2, lanes.y2, lanes.viewX2, lanes.viewY2, order, k);
    hn::StoreU(hn::TableLookupLanes(hn::Add(hn::Iota(d, 0.0), hn::Set(d, n)), order), d, lanes.place + k);
    lanes.drawnCount = k + static_cast<int32_t>(hn::CountTrue(d, listed));
}

// The places past the last drawn wall, up to a whole number of the widest
// vectors, given its ends and place again.
void RepeatLastDrawn(WallLanes& lanes) {
    const int32_t last = lanes.drawnCount - 1;
    for (int32_t k = lanes.drawnCount; k < prepare::PlacesFor(lanes.drawnCount); ++k) {
        lanes.x1[k] = lanes.x1[last];
        lanes.x2[k] = lanes.x2[last];
        lanes.y1[k] = lanes.y1[last];
        lanes.y2[k] = lanes.y2[last];
        lanes.place[k] = lanes.place[last];
    }
}

// The scales of ProjectEnds for places n ...
template <class D>
HWY_INLINE void Scale(D d, const Viewer& v, WallLanes& lanes, int32_t n) {
    const auto focal = hn::Set(d, v.focalLength);
    const auto playerY = hn::Set(d, static_cast<double>(v.playerY));
    hn::Store(Stored(d, hn::Div(focal, hn::Sub(hn::Load(d, lanes.y1 + n), playerY))).asDouble, d,
              lanes.slopeOrScale1 + n);
    hn::Store(Stored(d, hn::Div(focal, hn::Sub(hn::Load(d, lanes.y2 + n), playerY))).asDouble, d,
              lanes.offsetOrScale2 + n);
}

// The screen values of ProjectEnds for places n .. with those scales.
template <class D>
HWY_INLINE void Project(D d, const Viewer& v, WallLanes& lanes, int32_t n) {
    const hn::RebindToUnsigned<D> du;
    const auto playerX = hn::Set(d, static_cast<double>(v.playerX));
    const auto scale1 = hn::Load(d, lanes.slopeOrScale1 + n);
    const auto scale2 = hn::Load(d, lanes.offsetOrScale2 + n);
    const auto topHeight = hn::Set(d, v.topHeight);
    const auto footHeight = hn::Set(d, v.footHeight);
    const auto column1 = ScreenValues(d, hn::Mul(hn::Sub(hn::Load(d, lanes.x1 + n), playerX), scale1));
    const auto column2 = ScreenValues(d, hn::Mul(hn::Sub(hn::Load(d, lanes.x2 + n), playerX), scale2));
    const auto top1 = ScreenValues(d, hn::Mul(topHeight, scale1));
    const auto foot1 = ScreenValues(d, hn::Mul(footHeight, scale1));
    const auto top2 = ScreenValues(d, hn::Mul(topHeight, scale2));
    const auto foot2 = ScreenValues(d, hn::Mul(footHeight, scale2));
    hn::Store(column1.value, d, lanes.column1 + n);
    hn::Store(column2.value, d, lanes.column2 + n);
    hn::Store(top1.value, d, lanes.top1 + n);
    hn::Store(top2.value, d, lanes.top2 + n);
    hn::Store(foot1.value, d, lanes.foot1 + n);
    hn::Store(foot2.value, d, lanes.foot2 + n);
    const auto ends = hn::Or(hn::Or(Field16<0>(column1.bits), Field16<16>(column2.bits)),
                             hn::Or(Field16<32>(top1.bits), hn::ShiftLeft<48>(foot1.bits)));
    hn::Store(ends, du, lanes.screenEnds + n);
    hn::Store(hn::Or(Field16<0>(foot2.bits), Field16<16>(top2.bits)), du, lanes.screenRows2 + n);
}

// ComputeEdgeLines for places n .. from their screen values.
template <class D>
HWY_INLINE void Edges(D d, WallLanes& lanes, int32_t n) {
    const hn::Rebind<float, D> df;
    const auto column1 = hn::Load(d, lanes.column1 + n);
    const auto top1 = hn::Load(d, lanes.top1 + n);
    const auto foot1 = hn::Load(d, lanes.foot1 + n);
    // The difference of two 16-bit values is exact in double.
    const auto wallSpan =
        Stored(d, hn::Add(hn::Sub(hn::Load(d, lanes.column2 + n), column1), hn::Set(d, SpanBias))).asDouble;
    const auto topSlope = Stored(d, hn::Div(hn::Sub(hn::Load(d, lanes.top2 + n), top1), wallSpan));
    const auto bottomSlope = Stored(d, hn::Div(hn::Sub(hn::Load(d, lanes.foot2 + n), foot1), wallSpan));
    hn::Store(topSlope.asFloat, df, lanes.topSlope + n);
    hn::Store(hn::DemoteTo(df, hn::Sub(top1, hn::Mul(column1, topSlope.asDouble))), df, lanes.topOffset + n);
    hn::Store(bottomSlope.asFloat, df, lanes.bottomSlope + n);
    hn::Store(hn::DemoteTo(df, hn::Sub(foot1, hn::Mul(column1, bottomSlope.asDouble))), df, lanes.bottomOffset + n);
}

// The steps of PrepareWall, each for every wall a vector of walls at a
// time before the next step: the steps of one wall wait on each other, the
// walls do not, and a short step lets the processor keep many walls' steps
// in flight at once. Each wall's record ends as PrepareWall leaves it.
void PrepareWallsKernel(World& world, const SceneState& scene) {
    const hn::ScalableTag<double> d;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
    const int32_t count = std::min(world.wallCount, MaxWalls);
    if (count <= 0) return;
    const int32_t places = prepare::PlacesFor(count);
    const Viewer v = ViewerOf(scene);
    WallLanes fields;
    CopyMapEnds(world.WallTable, count, fields);
    for (int32_t n = 0; n < places; n += lanes) Turn(d, v, fields, n);
    for (int32_t n = 0; n < places; n += lanes) Line(d, v, fields, n);
    for (int32_t n = 0; n < places; n += lanes) Clip(d, v, fields, count, n);
    // The drawn walls only, from here on.
    if (fields.drawnCount > 0) {
        RepeatLastDrawn(fields);
        const int32_t drawnPlaces = prepare::PlacesFor(fields.drawnCount);
        for (int32_t k = 0; k < drawnPlaces; k += lanes) Scale(d, v, fields, k);
        for (int32_t k = 0; k < drawnPlaces; k += lanes) Project(d, v, fields, k);
        for (int32_t k = 0; k < drawnPlaces; k += lanes) Edges(d, fields, k);
    }
    StoreWalls(world.WallTable, count, fields);
}

#endif

}  // namespace wallview::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace wallview {
HWY_EXPORT(PrepareWallsKernel);
}  // namespace wallview

void PrepareWallsKernels(World& world, const SceneState& scene) {
    using namespace wallview;
    WALLVIEW_KERNEL(PrepareWallsKernel)(world, scene);
}
#endif
