// Wall preparation on every vector target, in six short passes: each is one
// step for every wall (or every drawn wall); the steps of one wall wait on
// each other, the walls do not, and a short step lets the processor keep
// many walls' steps in flight at once, without a branch on the way that the
// walls of a scene would mispredict. A wall's two ends go side by side in
// two double lanes (or two walls' values where a step needs one of each);
// each lane gets the operations of the reference form in its order, so the
// bits it gives. A float difference, sum or product of two floats worked
// out in double and stored is the float operation itself (double has more
// than twice the digits plus two), so such steps are done in float. The
// scalar target, the emulated 128-bit one (whose narrowing holds
// infinities at the float limits) and a target without double lanes (the
// web page's) run the reference form.
#include "render/kernels/prepare_kernels.h"

#include <algorithm>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/kernels/prepare_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/kernels/dispatch.h"
#include "render/reference/prepare_reference.h"
#include "world/angles.h"

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if WALLVIEW_NO_DOUBLE_VECTORS

void PrepareWallsKernel(World& world, const SceneState& scene) { PrepareWallsReference(world, scene); }

#else

using D2 = hn::FixedTag<double, 2>;
using F4 = hn::FixedTag<float, 4>;
using F2 = hn::FixedTag<float, 2>;
using V2 = hn::Vec<D2>;
using V4f = hn::Vec<F4>;
using V2f = hn::Vec<F2>;

// Rotated endpoints closer than this in view X make a line of constant X.
constexpr double ConstantXThreshold = 0.001;
// Keeps the edge-line division defined when both ends share a column.
constexpr double SpanBias = 0.01;

// The viewer's values every wall of the frame reads, worked out once.
struct ViewConstants {
    V4f player;  // playerX, playerX, playerY, playerY
    V2 cosine, sine, playerX, playerY;
    V2f playerYFloat;
    V2 focalLength;
    V2 nearY;        // the near line in double
    V2 nearYStored;  // and stored as a float
    V4f nearYStoredFloat;
    V2 topHeight;  // eye height above the wall top, and above the floor
    V2 footHeight;
};

ViewConstants ViewConstantsOf(const SceneState& scene) {
    const D2 d;
    const AngleTables& tables = Angles();
    ViewConstants v;
    const float player[4] = {scene.playerX, scene.playerX, scene.playerY, scene.playerY};
    v.player = hn::LoadU(F4(), player);
    v.cosine = hn::Set(d, tables.CosTable[scene.viewAngle]);
    v.sine = hn::Set(d, tables.SinTable[scene.viewAngle]);
    v.playerX = hn::Set(d, scene.playerX);
    v.playerY = hn::Set(d, scene.playerY);
    v.playerYFloat = hn::Set(F2(), scene.playerY);
    v.focalLength = hn::Set(d, scene.focalLength);
    const double nearY = static_cast<double>(scene.playerY) + NearDistance;
    v.nearY = hn::Set(d, nearY);
    v.nearYStored = hn::Set(d, static_cast<double>(static_cast<float>(nearY)));
    v.nearYStoredFloat = hn::Set(F4(), static_cast<float>(nearY));
    v.topHeight = hn::Set(d, static_cast<double>(scene.eyeHeight) - WallHeight);
    v.footHeight = hn::Set(d, static_cast<double>(scene.eyeHeight) - 0.0f);
    return v;
}

// Two floats as the low half of four, and the halves of four floats.
HWY_INLINE V4f Widened(V2f values) { return hn::Combine(F4(), hn::Zero(F2()), values); }
HWY_INLINE V2 LowDoubles(V4f values) { return hn::PromoteTo(D2(), hn::LowerHalf(F2(), values)); }
HWY_INLINE V2 HighDoubles(V4f values) { return hn::PromoteTo(D2(), hn::UpperHalf(F2(), values)); }
HWY_INLINE V2f Floats(V2 values) { return hn::DemoteTo(F2(), values); }

// Both lanes rounded as ScreenValue rounds them: held within the 16-bit
// range first (which gives the same as holding the rounded value there),
// NaN as 0. Adding 1.5 x 2^52 rounds to the nearest, ties to even, and
// leaves the whole number in the low 32 bits of the sum, in *bits; taking
// it away again gives the rounded double (a rounded -0 as +0, as for the
// integer it stands for).
HWY_INLINE V2 ScreenValues(V2 value, V2& bits) {
    const D2 d;
    const V2 shifter = hn::Set(d, 6755399441055744.0);
    const V2 held =
        hn::Min(hn::Max(hn::IfThenZeroElse(hn::IsNaN(value), value), hn::Set(d, INT16_MIN)), hn::Set(d, INT16_MAX));
    bits = hn::Add(held, shifter);
    return hn::Sub(bits, shifter);
}

// TurnIntoView, and ClipWallAtNearLine's copy of the view X values: the two
// ends in the two lanes.
void Turn(WallRecord& wall, const ViewConstants& v) {
    const V4f moved = hn::Sub(hn::LoadU(F4(), &wall.mapX1), v.player);
    const V2 x = LowDoubles(moved);
    const V2 y = HighDoubles(moved);
    const V2 turnedX = hn::Sub(hn::Mul(x, v.cosine), hn::Mul(y, v.sine));
    const V2 turnedY = hn::Add(hn::Mul(x, v.sine), hn::Mul(y, v.cosine));
    const V4f view = hn::Add(hn::Combine(F4(), Floats(turnedY), Floats(turnedX)), v.player);
    hn::StoreU(view, F4(), &wall.viewX1);
    hn::StoreU(hn::LowerHalf(F2(), view), F2(), &wall.fullX1);
}

// ComputeWallLine's slope and offset for two walls at once, a in lane 0
// and b in lane 1 (a wall may be given as both).
void Lines(WallRecord& a, WallRecord& b) {
    const D2 d;
    const V4f viewA = hn::LoadU(F4(), &a.viewX1);
    const V4f viewB = hn::LoadU(F4(), &b.viewX1);
    const V4f x = hn::InterleaveLower(viewA, viewB);  // a.viewX1, b.viewX1, a.viewX2, b.viewX2
    const V4f y = hn::InterleaveUpper(F4(), viewA, viewB);
    const V2 x1 = LowDoubles(x);
    const V2 y1 = LowDoubles(y);
    const V2 spanX = hn::Sub(HighDoubles(x), x1);
    const V2 spanY = hn::Sub(HighDoubles(y), y1);
    const auto level = hn::Le(hn::Abs(spanX), hn::Set(d, ConstantXThreshold));
    const V2 quotient = hn::PromoteTo(d, Floats(hn::Div(spanY, spanX)));
    const V2 offset = hn::Sub(y1, hn::Mul(quotient, x1));
    // The sentinel values are floats: choosing in double and storing gives
    // the chosen float.
    const V2f lineSlope = Floats(hn::IfThenElse(level, hn::Set(d, SentinelSlope), quotient));
    const V2f lineOffset = Floats(hn::IfThenElse(level, hn::Set(d, -SentinelSlope), offset));
    const V4f both = hn::InterleaveLower(Widened(lineSlope), Widened(lineOffset));
    hn::StoreU(hn::LowerHalf(F2(), both), F2(), &a.lineSlope);
    hn::StoreU(hn::UpperHalf(F2(), both), F2(), &b.lineSlope);
}

// ComputeWallLine's depth values for two walls at once, a in lane 0 and b
// in lane 1 (a wall may be given as both), from their lines.
void Depths(WallRecord& a, WallRecord& b, V4f lines, const ViewConstants& v) {
    const V2 slope = LowDoubles(lines);
    const V2 offset = HighDoubles(lines);
    const V2f depthBase = Floats(hn::Mul(hn::Add(hn::Mul(slope, v.playerX), offset), v.focalLength));
    const V2f depthStep = hn::Mul(v.playerYFloat, hn::LowerHalf(F2(), lines));
    const V4f depths = hn::InterleaveLower(Widened(depthBase), Widened(depthStep));
    hn::StoreU(hn::LowerHalf(F2(), depths), F2(), &a.depthBase);
    hn::StoreU(hn::UpperHalf(F2(), depths), F2(), &b.depthBase);
}

// ComputeWallLine's depth values and ClipWallAtNearLine for two walls at
// once, a in lane 0 and b in lane 1 (a wall may be given as both: every
// field is read before any is written). An end is moved onto the near line
// when it lies before it and the other end beyond it; its X slides along
// the line unless the slope is the sentinel (the same X for either end).
// Gives whether a is drawn in bit 0, whether b is in bit 1.
uint32_t DepthsAndClips(WallRecord& a, WallRecord& b, const ViewConstants& v) {
    const D2 d;
    // a's slope, b's slope, a's offset, b's offset.
    const V4f lines =
        hn::InterleaveLower(Widened(hn::LoadU(F2(), &a.lineSlope)), Widened(hn::LoadU(F2(), &b.lineSlope)));
    const V4f viewA = hn::LoadU(F4(), &a.viewX1);
    const V4f viewB = hn::LoadU(F4(), &b.viewX1);
    Depths(a, b, lines, v);

    // a's end 1, b's end 1, a's end 2, b's end 2.
    const V4f x = hn::InterleaveLower(viewA, viewB);
    const V4f y = hn::InterleaveUpper(F4(), viewA, viewB);
    const V2 y1 = LowDoubles(y);
    const V2 y2 = HighDoubles(y);
    const auto beyond1 = hn::Gt(y1, v.nearY);
    const auto beyond2 = hn::Gt(y2, v.nearY);
    const auto moves1 = hn::And(hn::Lt(y1, v.nearY), beyond2);
    const auto moves2 = hn::And(beyond1, hn::Lt(y2, v.nearY));
    uint8_t drawn = 0;
    hn::StoreMaskBits(d, hn::Or(hn::And(beyond1, beyond2), hn::Or(moves1, moves2)), &drawn);

    const F4 f;
    // Not equal as != is: true for NaN.
    const auto slides = hn::Not(hn::Eq(lines, hn::Set(f, SentinelSlope)));
    const V4f nearX = Widened(Floats(hn::Div(hn::Sub(v.nearYStored, HighDoubles(lines)), LowDoubles(lines))));
    // The ends that move, in the order of x and y.
    const auto moves = hn::MaskFromVec(
        hn::ConcatEven(f, hn::BitCast(f, hn::VecFromMask(d, moves2)), hn::BitCast(f, hn::VecFromMask(d, moves1))));
    const auto slid = hn::And(
        moves, hn::MaskFromVec(hn::ConcatLowerLower(f, hn::VecFromMask(f, slides), hn::VecFromMask(f, slides))));
    const V4f clippedX = hn::IfThenElse(slid, hn::ConcatLowerLower(f, nearX, nearX), x);
    const V4f clippedY = hn::IfThenElse(moves, v.nearYStoredFloat, y);
    hn::StoreU(hn::ConcatEven(f, clippedY, clippedX), f, &a.viewX1);
    hn::StoreU(hn::ConcatOdd(f, clippedY, clippedX), f, &b.viewX1);
    a.behind = (drawn & 1) == 0;
    b.behind = (drawn & 2) == 0;
    return drawn;
}

// A drawn wall's screen values as doubles, lane 0 for end 1: the scales
// and the columns, the top and foot rows of end 1, and of end 2.
struct ScreenEnds {
    V2 scale, column, ends1, ends2;
};

// ProjectEnds for a drawn wall in two steps: the scale of each end, then
// the screen values with those scales (kept as doubles for the edge lines).
void Scale(const WallRecord& wall, const ViewConstants& v, ScreenEnds& ends) {
    const V2 viewY = hn::PromoteTo(D2(), hn::LoadU(F2(), &wall.viewY1));
    ends.scale = hn::PromoteTo(D2(), Floats(hn::Div(v.focalLength, hn::Sub(viewY, v.playerY))));
}

void Project(WallRecord& wall, const ViewConstants& v, ScreenEnds& ends) {
    const D2 d;
    const V2 viewX = hn::PromoteTo(d, hn::LoadU(F2(), &wall.viewX1));
    V2 columnBits, topBits, footBits;
    const V2 column = ScreenValues(hn::Mul(hn::Sub(viewX, v.playerX), ends.scale), columnBits);
    const V2 top = ScreenValues(hn::Mul(v.topHeight, ends.scale), topBits);
    const V2 foot = ScreenValues(hn::Mul(v.footHeight, ends.scale), footBits);
    // screenX1, screenX2, topY1, bottomY1, then bottomY2, topY2: whole
    // numbers within the 16-bit range.
    const hn::FixedTag<int32_t, 4> i4;
    const auto first =
        hn::ConcatEven(i4, hn::BitCast(i4, hn::InterleaveLower(d, topBits, footBits)), hn::BitCast(i4, columnBits));
    const auto second = hn::ConcatEven(i4, hn::Zero(i4), hn::BitCast(i4, hn::InterleaveUpper(d, footBits, topBits)));
    hn::StoreU(hn::DemoteTo(hn::FixedTag<int16_t, 4>(), first), hn::FixedTag<int16_t, 4>(), &wall.screenX1);
    hn::StoreU(hn::DemoteTo(hn::FixedTag<int16_t, 2>(), hn::LowerHalf(hn::FixedTag<int32_t, 2>(), second)),
               hn::FixedTag<int16_t, 2>(), &wall.bottomY2);
    ends.column = column;
    ends.ends1 = hn::InterleaveLower(d, top, foot);
    ends.ends2 = hn::InterleaveUpper(d, top, foot);
}

// ComputeEdgeLines for a drawn wall: the top in lane 0, the foot in lane 1.
void Edges(WallRecord& wall, const ScreenEnds& ends) {
    const D2 d;
    const double column1 = hn::GetLane(ends.column);
    const double columns = hn::GetLane(hn::InterleaveUpper(d, ends.column, ends.column)) - column1;
    const V2 wallSpan = hn::Set(d, static_cast<double>(static_cast<float>(columns + SpanBias)));
    const V2 slopes = hn::PromoteTo(d, Floats(hn::Div(hn::Sub(ends.ends2, ends.ends1), wallSpan)));
    const V2f offsets = Floats(hn::Sub(ends.ends1, hn::Mul(hn::Set(d, column1), slopes)));
    hn::StoreU(hn::InterleaveLower(Widened(Floats(slopes)), Widened(offsets)), F4(), &wall.topSlope);
}

// The steps of PrepareWall, each for every wall in turn (the last three for
// the drawn walls only): each wall's record ends as PrepareWall leaves it.
void PrepareWallsKernel(World& world, const SceneState& scene) {
    const ViewConstants v = ViewConstantsOf(scene);
    WallRecord* const walls = world.WallTable;
    const int16_t count = std::min(world.wallCount, MaxWalls);
    int16_t drawn[MaxWalls];
    ScreenEnds ends[MaxWalls];
    int32_t drawnCount = 0;
    for (int16_t i = 1; i <= count; ++i) Turn(walls[i], v);
    for (int16_t i = 1; i <= count; i = static_cast<int16_t>(i + 2)) {
        Lines(walls[i], walls[std::min(static_cast<int16_t>(i + 1), count)]);
    }
    for (int16_t i = 1; i <= count; i = static_cast<int16_t>(i + 2)) {
        const int16_t next = std::min(static_cast<int16_t>(i + 1), count);
        const uint32_t bits = DepthsAndClips(walls[i], walls[next], v);
        drawn[drawnCount] = i;
        drawnCount += static_cast<int32_t>(bits & 1);
        drawn[drawnCount] = next;
        drawnCount += next != i ? static_cast<int32_t>(bits >> 1) : 0;
    }
    for (int32_t n = 0; n < drawnCount; ++n) Scale(walls[drawn[n]], v, ends[n]);
    for (int32_t n = 0; n < drawnCount; ++n) Project(walls[drawn[n]], v, ends[n]);
    for (int32_t n = 0; n < drawnCount; ++n) Edges(walls[drawn[n]], ends[n]);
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
