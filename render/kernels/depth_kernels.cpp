// The depth fill's kernels, written once for every target. A wall's depths
// over a run of columns are worked out first, in lanes of doubles with the
// operations of WallDepths in its order (so the same bits), then entered
// in lanes of floats with the full comparison of TakesWall. The entries
// are kept apart while the walls go in (depths in one array, walls in
// another, for each block of DepthBlockColumns columns its deepest entry) and
// put together at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/kernels/depth_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "render/kernels/depth_kernels.h"
#include "render/kernels/dispatch.h"
#include "render/kernels/lane_groups-inl.h"
#include "render/kernels/lane_orders.h"
#include "render/reference/depth_reference.h"
#include "render/reference/view_constants.h"

#ifndef WALLVIEW_DEPTH_KERNELS_ONCE
#define WALLVIEW_DEPTH_KERNELS_ONCE
namespace wallview::depth {

constexpr int32_t DepthBlockColumns = 16;
constexpr int32_t DepthBlockCount = ScreenWidth / DepthBlockColumns;
static_assert(DepthBlockCount <= 32 && CentreColumn % DepthBlockColumns == 0 && ScreenWidth % DepthBlockColumns == 0);
// Room past the last column for a whole vector of the widest target.
constexpr int32_t LanePadding = 16;

// The entries as the fill works on them. Left unset until ClearEntries
// empties them (once a frame, not twice).
struct SplitEntries {
    alignas(64) float depth[ScreenWidth + LanePadding];
    alignas(64) int32_t wall[ScreenWidth + LanePadding];
    alignas(64) float blockDeepest[DepthBlockCount];
    float deepest;
};

// A wall index (0 .. 250) as 32 bits is the entry's 16-bit wall and two
// zero bytes of padding.
static_assert(sizeof(DepthEntry) == 8 && offsetof(DepthEntry, wall) == 4);

}  // namespace wallview::depth
#endif

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using depth::DepthBlockColumns;
using depth::DepthBlockCount;
using depth::SplitEntries;

#if HWY_TARGET != HWY_SCALAR

// Wall w's depths over buffer columns from .. to - 1 into depths[0 ..],
// which has room for a vector more: whole vectors of them, each of which
// EnterRun loads whole.
#if WALLVIEW_DOUBLE_VECTORS
template <bool ConstantX>
void RunDepths(const WallRecord& wall, const SceneState& scene, int32_t from, int32_t to, float* depths) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(dd));
    const double focal = scene.focalLength;
    const auto nudge = hn::Set(dd, DepthNudge);
    const auto top = hn::Set(dd, ConstantX ? focal * (static_cast<double>(wall.viewX2) - scene.playerX)
                                           : static_cast<double>(wall.depthBase));
    const auto topStep = hn::Set(dd, wall.depthStep);
    const auto bottom = hn::Set(dd, focal);
    const auto slope = hn::Set(dd, wall.lineSlope);
    const auto viewerY = hn::Set(dd, scene.playerY);
    // The lanes' columns as whole numbers added to the first: exact, and
    // no lanes built in memory on every step.
    const auto lane = hn::Iota(dd, 0.0);
    for (int32_t x = from; x < to; x += lanes, depths += lanes) {
        const auto c = hn::Add(lane, hn::Set(dd, static_cast<double>(x - CentreColumn)));
        const auto quotient =
            ConstantX ? hn::Add(viewerY, hn::Div(top, hn::Add(c, nudge)))
                      : hn::Div(hn::Sub(top, hn::Mul(c, topStep)), hn::Add(hn::Sub(bottom, hn::Mul(c, slope)), nudge));
        hn::StoreU(hn::DemoteTo(df, quotient), df, depths);
    }
}

void RunDepths(const WallRecord& wall, const SceneState& scene, int32_t from, int32_t to, float* depths) {
    if (wall.lineSlope == SentinelSlope) {
        RunDepths<true>(wall, scene, from, to, depths);
    } else {
        RunDepths<false>(wall, scene, from, to, depths);
    }
}
#else
// No lanes of doubles on this target: the plain loops, which the compiler
// may make vector code of, and the rest of the last vector of floats
// zeroed (EnterRun reads it and leaves it out).
void RunDepths(const WallRecord& wall, const SceneState& scene, int32_t from, int32_t to, float* depths) {
    WallDepths(wall, scene, wall.lineSlope == SentinelSlope, from - CentreColumn, to - from, depths);
    const auto lanes = static_cast<int32_t>(hn::Lanes(hn::ScalableTag<float>()));
    std::fill(depths + (to - from), depths + (to - from + lanes - 1) / lanes * lanes, 0.0f);
}
#endif

// Wall w at depths[0 ..] entered over buffer columns from .. to - 1 where
// the column takes it (TakesWall).
void EnterRun(SplitEntries& entries, const float* depths, int32_t from, int32_t to, float viewerDepth, int16_t w) {
#if WALLVIEW_DOUBLE_VECTORS
    // As many lanes as RunDepths stores a time: each load of depths takes
    // one store whole.
    const hn::Rebind<float, hn::ScalableTag<double>> df;
#else
    const hn::ScalableTag<float> df;
#endif
    const hn::RebindToSigned<decltype(df)> di;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(df));
    const auto viewer = hn::Set(df, viewerDepth);
    const auto wall = hn::Set(di, w);
    for (int32_t x = from; x < to; x += lanes, depths += lanes) {
        const auto depth = hn::LoadU(df, depths);
        const auto entry = hn::LoadU(df, entries.depth + x);
        const auto entryWall = hn::LoadU(di, entries.wall + x);
        const auto tie = hn::And(hn::Eq(depth, entry), hn::RebindMask(df, hn::Lt(wall, entryWall)));
        const auto before = hn::Or(hn::Lt(depth, entry), tie);
        const auto inRun = hn::FirstN(df, static_cast<size_t>(to - x));
        const auto taken = hn::And(hn::And(before, hn::Gt(depth, viewer)), inRun);
        hn::StoreU(hn::IfThenElse(taken, depth, entry), df, entries.depth + x);
        hn::StoreU(hn::IfThenElse(hn::RebindMask(di, taken), wall, entryWall), di, entries.wall + x);
    }
}

// Works out wall w's depths over buffer columns from .. to - 1 and enters
// them.
void EnterWallRun(SplitEntries& entries, const World& world, const SceneState& scene, int32_t from, int32_t to,
                  int16_t w) {
    alignas(64) float depths[ScreenWidth + depth::LanePadding];
    RunDepths(world.WallTable[w], scene, from, to, depths);
    EnterRun(entries, depths, from, to, scene.playerY, w);
}

// The deepest of count floats (a whole number of the tag's vectors).
template <class D>
float DeepestOf(D d, const float* depths, int32_t count) {
    auto deepest = hn::LoadU(d, depths);
    for (int32_t n = static_cast<int32_t>(hn::Lanes(d)); n < count; n += static_cast<int32_t>(hn::Lanes(d))) {
        deepest = hn::Max(deepest, hn::LoadU(d, depths + n));
    }
    return hn::GetLane(hn::MaxOfLanes(d, deepest));
}

// Every entry empty.
void ClearEntries(SplitEntries& entries) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(df));
    for (int32_t x = 0; x < ScreenWidth; x += lanes) {
        hn::Store(hn::Set(df, EmptyDepth), df, entries.depth + x);
        hn::Store(hn::Zero(di), di, entries.wall + x);
    }
    for (float& deepest : entries.blockDeepest) deepest = EmptyDepth;
    entries.deepest = EmptyDepth;
}

// The entries put together into the buffer, depth and wall side by side.
void WriteEntries(const SplitEntries& entries, DepthBuffer& DepthBuffer) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(df));
    float* const pairs = &DepthBuffer.entries[0].depth;
    for (int32_t x = 0; x < ScreenWidth; x += lanes) {
        const auto wall = hn::BitCast(df, hn::Load(di, entries.wall + x));
        hn::StoreInterleaved2(hn::Load(df, entries.depth + x), wall, df, pairs + 2 * x);
    }
}

// The walls of one column entered as the entries are now.
void EnterOneColumnWalls(SplitEntries& entries, const World& world, const SceneState& scene, const DepthSpans& spans) {
    for (int32_t n = 0; n < spans.oneCount; ++n) {
        const auto w = static_cast<int16_t>(spans.oneColumn[n]);
        const int32_t x = spans.from[w];
        const WallRecord& wall = world.WallTable[w];
        float depth;
        WallDepths(wall, scene, wall.lineSlope == SentinelSlope, x - CentreColumn, 1, &depth);
        if (TakesWall(depth, w, entries.depth[x], entries.wall[x], scene.playerY)) {
            entries.depth[x] = depth;
            entries.wall[x] = w;
        }
    }
}

// Bit k set for each block k whose deepest entry is not nearer than depth.
uint32_t BlocksNotNearer(const SplitEntries& entries, float depth) {
    const hn::CappedTag<float, 4> d;
    static_assert(DepthBlockCount % 4 == 0);
    const auto bound = hn::Set(d, depth);
    uint32_t blocks = 0;
    for (int32_t k = 0; k < DepthBlockCount; k += 4) {
        uint8_t bits = 0;
        hn::StoreMaskBits(d, hn::Not(hn::Lt(hn::LoadU(d, entries.blockDeepest + k), bound)), &bits);
        blocks |= static_cast<uint32_t>(bits & 15) << k;
    }
    return blocks;
}

// The blocks of wall w's span from .. to - 1 where some column may take
// it: those whose deepest entry its least depth does not rule out, and of
// them those its depths over the block's columns do not (a block with an
// empty column takes the wall there anyway; short runs are not worth the
// bounds).
uint32_t BlocksToEnter(const SplitEntries& entries, const WallRecord& wall, const SceneState& scene, int32_t from,
                       int32_t to, float least) {
    const uint32_t spanBlocks = (2u << ((to - 1) / DepthBlockColumns)) - (1u << (from / DepthBlockColumns));
    uint32_t entered = 0;
    for (uint32_t blocks = spanBlocks & BlocksNotNearer(entries, least); blocks != 0; blocks &= blocks - 1) {
        const int32_t k = std::countr_zero(blocks);
        const int32_t runFrom = std::max(from, k * DepthBlockColumns);
        const int32_t runTo = std::min(to, (k + 1) * DepthBlockColumns);
        if (runTo - runFrom > 4 && entries.blockDeepest[k] < EmptyDepth) {
            const DepthRange range = RangeOver(wall, runFrom - CentreColumn, runTo - 1 - CentreColumn, scene);
            if (range.greatest <= scene.playerY || range.least > entries.blockDeepest[k]) continue;
        }
        entered |= 1u << k;
    }
    return entered;
}

// Wall w entered over the blocks of its span from .. to - 1 that may take
// it, runs of neighbouring blocks in one go, and the blocks' deepest
// entries brought up to date.
void EnterNearWall(SplitEntries& entries, const World& world, const SceneState& scene, int32_t from, int32_t to,
                   int16_t w, float least) {
    const hn::CappedTag<float, DepthBlockColumns> db;
    uint32_t entered = BlocksToEnter(entries, world.WallTable[w], scene, from, to, least);
    if (entered == 0) return;
    while (entered != 0) {
        const int32_t k0 = std::countr_zero(entered);
        const int32_t k1 = k0 + std::countr_one(entered >> k0);
        EnterWallRun(entries, world, scene, std::max(from, k0 * DepthBlockColumns),
                     std::min(to, k1 * DepthBlockColumns), w);
        for (int32_t k = k0; k < k1; ++k) {
            entries.blockDeepest[k] = DeepestOf(db, entries.depth + k * DepthBlockColumns, DepthBlockColumns);
        }
        entered &= ~((2u << (k1 - 1)) - (1u << k0));
    }
    const hn::CappedTag<float, 4> dq;
    static_assert(DepthBlockCount % 4 == 0);
    entries.deepest = DeepestOf(dq, entries.blockDeepest, DepthBlockCount);
}

// The screen ends of a wall are 32 bits of its record, screenX1 in the low
// half.
static_assert(offsetof(WallRecord, screenX2) == offsetof(WallRecord, screenX1) + 2);

// The lanes of walls where set is true, in order, written at list (a whole
// vector written); how many they are. Up to eight lanes by a table of
// their orders (the vector library's own compress copies its table to the
// stack on every call on some targets), more by that compress.
template <class D, class V, class M>
int32_t AppendLanes(D di, V walls, M set, int32_t* list) {
    if constexpr (hn::MaxLanes(D()) <= 8) {
        uint8_t bits[8] = {};
        hn::StoreMaskBits(di, set, bits);
        const hn::Rebind<uint8_t, D> du8;
        const auto order = hn::PromoteTo(di, hn::LoadU(du8, Orders.of[bits[0]]));
        hn::StoreU(hn::TableLookupLanes(walls, hn::IndicesFromVec(di, order)), di, list);
    } else {
        hn::StoreU(hn::Compress(walls, set), di, list);
    }
    return static_cast<int32_t>(hn::CountTrue(di, set));
}

// A vector of walls from wall w on (lane holds 0, 1, ..; screenEnds[w]
// holds wall w's screen ends, 32 bits as in the record), their span ends
// stored and each put on the list of its kind (the lanes past wallCount on
// neither); the columns of their spans added to columns.
template <class D, class V>
void SplitWalls(D di, V lane, const int32_t* screenEnds, int32_t w, int32_t wallCount, DepthSpans& spans, V& columns) {
    const auto walls = hn::Add(lane, hn::Set(di, w));
    const auto present = hn::Lt(walls, hn::Set(di, wallCount + 1));
    const auto ends = hn::LoadU(di, screenEnds + w);
    const auto x1 = hn::ShiftRight<16>(hn::ShiftLeft<16>(ends));
    const auto x2 = hn::ShiftRight<16>(ends);
    const auto left = hn::Set(di, LeftColumn);
    const auto right = hn::Set(di, RightColumn);
    const auto first = hn::Min(hn::Max(hn::Min(x1, x2), left), right);
    const auto last = hn::Min(hn::Max(hn::Max(x1, x2), left), right);
    const auto from = hn::Add(first, hn::Set(di, CentreColumn));
    const auto to = hn::Add(last, hn::Set(di, CentreColumn + 1));
    hn::StoreU(from, di, spans.from + w);
    hn::StoreU(to, di, spans.to + w);
    columns = hn::Add(columns, hn::IfThenElseZero(present, hn::Sub(to, from)));
    const auto single = hn::And(hn::Eq(first, last), present);
    const auto wider = hn::AndNot(single, present);
    spans.oneCount += AppendLanes(di, walls, single, spans.oneColumn + spans.oneCount);
    spans.widerCount += AppendLanes(di, walls, wider, spans.wider + spans.widerCount);
}

#if WALLVIEW_DOUBLE_VECTORS
// BucketOf for walls whose depths lie from least (a known bound or the
// nearer end) to greatest, one in each lane: from the exponent and two
// leading fraction bits of the distance beyond the viewer, brought within
// 1 .. 2^16 first.
template <class D, class V>
void StoreBuckets(D dd, V least, V greatest, float viewerDepth, int32_t* buckets) {
    const hn::RebindToSigned<D> di64;
    const hn::Rebind<int32_t, D> di;
    const auto viewer = hn::Set(dd, viewerDepth);
    const auto beyond = hn::Sub(least, viewer);
    const auto distance =
        hn::IfThenElse(hn::Gt(beyond, hn::Set(dd, 1.0)), hn::Min(beyond, hn::Set(dd, 65535.0)), hn::Set(dd, 1.0));
    const auto bits = hn::ShiftRight<50>(hn::BitCast(di64, distance));
    const auto bucket = hn::Sub(hn::ConvertTo(dd, bits), hn::Set(dd, 0x3ff << 2));
    const auto ahead = hn::Not(hn::Le(greatest, viewer));
    const auto chosen = hn::IfThenElse(ahead, hn::Min(bucket, hn::Set(dd, NearestBuckets - 1)),
                                       hn::Set(dd, static_cast<double>(NotEnteredBucket)));
    hn::StoreU(hn::DemoteTo(di, chosen), di, buckets);
}

// The fields of the wider walls that their bounds come from, by place in
// the list, side by side for vector lanes (nearEnd: the lesser of viewY1
// and viewY2, first and last: the relative columns of the span); the
// places past the list up to a vector more take its last wall again.
// Copied with plain loads: they beat gathers of them from records far
// apart.
struct WiderFields {
    alignas(64) float lineSlope[DepthSpanRoom];
    alignas(64) float viewX2[DepthSpanRoom];
    alignas(64) float depthBase[DepthSpanRoom];
    alignas(64) float depthStep[DepthSpanRoom];
    alignas(64) float nearEnd[DepthSpanRoom];
    alignas(64) int32_t first[DepthSpanRoom];
    alignas(64) int32_t last[DepthSpanRoom];
};

// Four walls at a time, their groups of view ends and of line terms
// turned into lanes.
void CopyWiderFields(const World& world, const DepthSpans& spans, int32_t lanes, WiderFields& fields) {
    const GroupTag f;
    for (int32_t n = 0; n < spans.widerCount + lanes; n += 4) {
        int32_t w[4];
        Group view[4], line[4];
        for (int32_t j = 0; j < 4; ++j) {
            w[j] = spans.wider[std::min(n + j, spans.widerCount - 1)];
            view[j] = hn::LoadU(f, &world.WallTable[w[j]].viewX1);
            line[j] = hn::LoadU(f, &world.WallTable[w[j]].lineSlope);
            fields.first[n + j] = spans.from[w[j]] - CentreColumn;
            fields.last[n + j] = spans.to[w[j]] - 1 - CentreColumn;
        }
        Transpose(view[0], view[1], view[2], view[3]);
        Transpose(line[0], line[1], line[2], line[3]);
        hn::Store(line[0], f, fields.lineSlope + n);
        hn::Store(view[1], f, fields.viewX2 + n);
        hn::Store(line[2], f, fields.depthBase + n);
        hn::Store(line[3], f, fields.depthStep + n);
        // The lesser of viewY1 and viewY2 as std::min gives it.
        hn::Store(hn::IfThenElse(hn::Lt(view[3], view[2]), view[3], view[2]), f, fields.nearEnd + n);
    }
}

// RangeOver for the wider walls at places n .. n + lanes - 1, one in each
// lane of doubles, the same operations in the same order (the places past
// the list get bounds that count for nothing).
template <class D>
void BoundWalls(D dd, const SceneState& scene, const WiderFields& fields, int32_t n, NearestFirstOrder& order) {
    const hn::Rebind<float, D> df;
    const hn::Rebind<int32_t, D> di;
    const auto field = [&](const float* values) { return hn::PromoteTo(dd, hn::Load(df, values + n)); };
    const auto slope = field(fields.lineSlope);
    const auto constantX = hn::Eq(slope, hn::Set(dd, SentinelSlope));
    const auto focal = hn::Set(dd, scene.focalLength);
    const auto reach = hn::Mul(focal, hn::Sub(field(fields.viewX2), hn::Set(dd, scene.playerX)));
    const auto aBase = hn::IfThenElse(constantX, reach, field(fields.depthBase));
    const auto aStep = hn::IfThenZeroElse(constantX, field(fields.depthStep));
    const auto bBase = hn::IfThenZeroElse(constantX, focal);
    const auto bStep = hn::IfThenElse(constantX, hn::Set(dd, -1.0), slope);
    const auto offset = hn::IfThenElseZero(constantX, hn::Set(dd, scene.playerY));
    const auto bLeast = hn::IfThenElse(constantX, hn::Set(dd, 0.0005), hn::Set(dd, 2.0));
    const auto cFirst = hn::PromoteTo(dd, hn::Load(di, fields.first + n));
    const auto cLast = hn::PromoteTo(dd, hn::Load(di, fields.last + n));
    const auto nudge = hn::Set(dd, DepthNudge);
    const auto bFirst = hn::Add(hn::Sub(bBase, hn::Mul(cFirst, bStep)), nudge);
    const auto bLast = hn::Add(hn::Sub(bBase, hn::Mul(cLast, bStep)), nudge);
    const auto rFirst = hn::Add(offset, hn::Div(hn::Sub(aBase, hn::Mul(cFirst, aStep)), bFirst));
    const auto rLast = hn::Add(offset, hn::Div(hn::Sub(aBase, hn::Mul(cLast, aStep)), bLast));
    const auto finite =
        hn::And(hn::And(hn::IsFinite(rFirst), hn::IsFinite(rLast)), hn::And(hn::IsFinite(bFirst), hn::IsFinite(bLast)));
    const auto oneSign =
        hn::Or(hn::Ge(hn::Min(bFirst, bLast), bLeast), hn::Le(hn::Max(bFirst, bLast), hn::Neg(bLeast)));
    const auto margin = hn::Mul(hn::Max(hn::Abs(rFirst), hn::Abs(rLast)), hn::Set(dd, DepthBoundMargin));
    const auto unknown = hn::Not(hn::And(finite, oneSign));
    const auto nan = hn::Set(dd, std::numeric_limits<double>::quiet_NaN());
    // The bounds as floats, as the depths are compared.
    const auto least = hn::DemoteTo(df, hn::IfThenElse(unknown, nan, hn::Sub(hn::Min(rFirst, rLast), margin)));
    const auto greatest = hn::DemoteTo(df, hn::IfThenElse(unknown, nan, hn::Add(hn::Max(rFirst, rLast), margin)));
    hn::StoreU(least, df, order.least + n);
    hn::StoreU(greatest, df, order.greatest + n);
    StoreBuckets(dd, hn::IfThenElse(unknown, field(fields.nearEnd), hn::PromoteTo(dd, least)),
                 hn::PromoteTo(dd, greatest), scene.playerY, order.bucket + n);
}

void BoundWiderWallsKernel(const World& world, const SceneState& scene, const DepthSpans& spans,
                           NearestFirstOrder& order) {
    const hn::ScalableTag<double> dd;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(dd));
    if (spans.widerCount == 0) return;
    WiderFields fields;
    CopyWiderFields(world, spans, lanes, fields);
    for (int32_t n = 0; n < spans.widerCount; n += lanes) BoundWalls(dd, scene, fields, n, order);
}
#else
void BoundWiderWallsKernel(const World& world, const SceneState& scene, const DepthSpans& spans,
                           NearestFirstOrder& order) {
    BoundWiderWalls(world, scene, spans, order);
}
#endif

#endif  // HWY_TARGET != HWY_SCALAR

void SplitSpansKernel(const World& world, DepthSpans& spans) {
#if HWY_TARGET == HWY_SCALAR
    SplitSpansReference(world, spans);
#else
    const hn::ScalableTag<int32_t> di;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(di));
    const int32_t wallCount = std::clamp<int32_t>(world.wallCount, 0, MaxWalls);
    spans.oneCount = 0;
    spans.widerCount = 0;
    auto columns = hn::Zero(di);
    // The ends copied out of the records first: plain loads beat a
    // gather of them from records far apart.
    alignas(64) int32_t screenEnds[DepthSpanRoom];
    for (int32_t w = 1; w <= wallCount; ++w) std::memcpy(screenEnds + w, &world.WallTable[w].screenX1, 4);
    std::fill(screenEnds + wallCount + 1, screenEnds + wallCount + 1 + lanes, 0);
    const auto lane = hn::Iota(di, 0);
    for (int32_t w = 1; w <= wallCount; w += lanes) SplitWalls(di, lane, screenEnds, w, wallCount, spans, columns);
    spans.columns = hn::GetLane(hn::SumOfLanes(di, columns));
    if (spans.oneCount > 0) spans.oneColumn[spans.oneCount] = spans.oneColumn[spans.oneCount - 1];
    if (spans.widerCount > 0) spans.wider[spans.widerCount] = spans.wider[spans.widerCount - 1];
#endif
}

#if HWY_TARGET != HWY_SCALAR
// The entries emptied, the wider walls entered by enterWider(entries),
// then the walls of one column, and the entries put into the buffer.
template <class EnterWider>
void FillEntries(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, const DepthSpans& spans,
                 EnterWider enterWider) {
    SplitEntries entries;
    ClearEntries(entries);
    enterWider(entries);
    EnterOneColumnWalls(entries, world, scene, spans);
    WriteEntries(entries, DepthBuffer);
}
#endif

void FillInIndexOrderKernel(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                            const DepthSpans& spans) {
#if HWY_TARGET == HWY_SCALAR
    static_cast<void>(spans);
    FillDepthBufferReference(DepthBuffer, world, scene);
#else
    FillEntries(DepthBuffer, world, scene, spans, [&](SplitEntries& entries) {
        for (int32_t n = 0; n < spans.widerCount; ++n) {
            const auto w = static_cast<int16_t>(spans.wider[n]);
            EnterWallRun(entries, world, scene, spans.from[w], spans.to[w], w);
        }
    });
#endif
}

void FillNearestFirstKernel(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                            const DepthSpans& spans) {
#if HWY_TARGET == HWY_SCALAR
    static_cast<void>(spans);
    FillDepthBufferReference(DepthBuffer, world, scene);
#else
    NearestFirstOrder order;
    BoundWiderWallsKernel(world, scene, spans, order);
    RankNearestFirst(spans, order);
    FillEntries(DepthBuffer, world, scene, spans, [&](SplitEntries& entries) {
        for (int32_t m = 0; m < order.aheadCount; ++m) {
            const int32_t n = order.rank[m];
            const float least = order.least[n];
            // Deeper than every entry: nothing to do.
            if (least > entries.deepest) continue;
            const auto w = static_cast<int16_t>(spans.wider[n]);
            EnterNearWall(entries, world, scene, spans.from[w], spans.to[w], w, least);
        }
    });
#endif
}

}  // namespace wallview::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace wallview {
HWY_EXPORT(SplitSpansKernel);
HWY_EXPORT(FillInIndexOrderKernel);
HWY_EXPORT(FillNearestFirstKernel);
}  // namespace wallview

void SplitSpans(const World& world, DepthSpans& spans) {
    using namespace wallview;
    WALLVIEW_KERNEL(SplitSpansKernel)(world, spans);
}

void FillDepthInIndexOrder(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                           const DepthSpans& spans) {
    using namespace wallview;
    WALLVIEW_KERNEL(FillInIndexOrderKernel)(DepthBuffer, world, scene, spans);
}

void FillDepthNearestFirst(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                           const DepthSpans& spans) {
    using namespace wallview;
    WALLVIEW_KERNEL(FillNearestFirstKernel)(DepthBuffer, world, scene, spans);
}
#endif
