// The column set-up on every vector target. A run's columns are worked out
// side by side in double lanes, with the operations of SetUpRunReference
// in its order on each lane: IEEE arithmetic, division and conversion give
// every lane the bits its column gets on its own. The values go by screen
// column into 32-bit rows of their own, the last lanes of a run's last
// group spilling onto the next run's columns (which it writes again) or
// the rows' padding; then the whole screen's lanes and edges are formed
// from those rows, a lane width at a time. The scalar target is the
// reference form, and so are the emulated 128-bit target (whose narrowing
// holds infinities at the float limits) and a target without double lanes.
#include "render/kernels/column_setup_kernels.h"

#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/kernels/column_setup_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "common/screen.h"
#include "render/kernels/dispatch.h"
#include "render/reference/column_setup_reference.h"
#include "render/reference/view_constants.h"

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if WALLVIEW_NO_DOUBLE_VECTORS

void SetUpColumnsKernel(const ColumnSetUpInput& input, const ColumnRuns& runs, const SampledLaneArrays& lanes,
                        ColumnEdges& edges) {
    for (int32_t r = 0; r < runs.count; ++r) {
        SetUpRunReference(input, runs.runs[r], runs.runs[r + 1].x0, lanes, edges);
    }
}

bool EntryWallsKernel(const int16_t* entries, int16_t* walls) { return EntryWallsReference(entries, walls); }

#else

static_assert(DepthEntryFields == 4 && DepthEntryWallField == 2, "the entries are read four fields at a time");

// Each entry as one 64-bit lane: its wall is bits 32 .. 47 on a target of
// this byte order, narrowed to 16 bits.
bool EntryWallsKernel(const int16_t* entries, int16_t* walls) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wall field is read from the entry's bits 32 .. 47");
    const hn::ScalableTag<uint64_t> d;
    const hn::Rebind<uint16_t, decltype(d)> d16;
    const int32_t count = static_cast<int32_t>(hn::Lanes(d));
    const auto* lanes = reinterpret_cast<const uint64_t*>(entries);
    auto any = hn::Zero(d);
    for (int32_t x = 0; x < ScreenWidth; x += count) {
        const auto wall = hn::ShiftRight<DepthEntryWallField * 16>(hn::LoadU(d, lanes + x));
        hn::StoreU(hn::TruncateTo(d16, wall), d16, reinterpret_cast<uint16_t*>(walls) + x);
        any = hn::Or(any, wall);
    }
    return !hn::AllTrue(d, hn::Eq(hn::And(any, hn::Set(d, 0xFFFF)), hn::Zero(d)));
}

constexpr int32_t HorizonRow = CentreRow;
constexpr int32_t LastRow = ScreenHeight - 1;
constexpr int32_t RowPadding = 16;

// Each column's values as the run's set-up leaves them, by screen column:
// the edge rows (the lesser first), the vertical coordinate and its step
// and the texture column as RoundToInt32 gives them, and the run's slot
// and end of usual texture columns (0 and 0 for a column without a wall).
struct ColumnRows {
    alignas(64) int32_t top[ScreenWidth + RowPadding];
    alignas(64) int32_t bottom[ScreenWidth + RowPadding];
    alignas(64) int32_t v[ScreenWidth + RowPadding];
    alignas(64) int32_t step[ScreenWidth + RowPadding];
    alignas(64) int32_t u[ScreenWidth + RowPadding];
    alignas(64) int32_t slot[ScreenWidth + RowPadding];
    alignas(64) int32_t usualEnd[ScreenWidth + RowPadding];
    alignas(64) uint8_t other[ScreenWidth];
};

using DF64 = hn::ScalableTag<double>;
using DF32 = hn::Rebind<float, DF64>;
using DI32 = hn::Rebind<int32_t, DF64>;
using VF64 = hn::Vec<DF64>;

// A double rounded to the float it is stored as, and back.
HWY_INLINE VF64 Stored(VF64 value) {
    const DF64 d;
    return hn::PromoteTo(d, hn::DemoteTo(DF32(), value));
}

// RoundToInt32: nearest, ties to even; NaN gives 0; beyond the int32 range
// its limits, which the narrowing holds whole numbers to by itself.
HWY_INLINE hn::Vec<DI32> RoundedInt32(VF64 value) {
    return hn::DemoteTo(DI32(), hn::IfThenZeroElse(hn::IsNaN(value), hn::Round(value)));
}

// An edge row offset, RoundToInt32 held to the screen's rows: NaN gives 0,
// and holding first gives the same, as whole numbers round to themselves.
// A rounded -0 stays -0: it is narrowed to the integer 0, and the vertical
// coordinate it starts is rounded to a whole number, which the sign of a
// zero on the way never reaches.
HWY_INLINE VF64 HeldRow(VF64 value) {
    const DF64 d;
    const VF64 held = hn::Max(hn::Min(hn::IfThenZeroElse(hn::IsNaN(value), value), hn::Set(d, LastRow - HorizonRow)),
                              hn::Set(d, -HorizonRow));
    return hn::Round(held);
}

// A wall's values every column of its run reads.
struct RunValues {
    VF64 viewerX, viewerY, focal, eye, wallHeight, eyeBias;
    VF64 topSlope, topOffset, bottomSlope, bottomOffset;
    VF64 width, start, span, texScale512;
    bool along = false;
};

RunValues ValuesOfRun(const ColumnSetUpInput& input, const WallRecord& wall, const SlotColumns& slot) {
    const DF64 d;
    const SceneState& scene = *input.scene;
    RunValues r;
    r.viewerX = hn::Set(d, scene.playerX);
    r.viewerY = hn::Set(d, scene.playerY);
    r.focal = hn::Set(d, scene.focalLength);
    r.eye = hn::Set(d, scene.eyeHeight);
    r.wallHeight = hn::Set(d, input.wallHeight);
    r.eyeBias = hn::Set(d, input.eyeBias);
    r.topSlope = hn::Set(d, wall.topSlope);
    r.topOffset = hn::Set(d, wall.topOffset);
    r.bottomSlope = hn::Set(d, wall.bottomSlope);
    r.bottomOffset = hn::Set(d, wall.bottomOffset);
    r.width = hn::Set(d, slot.width);
    r.start = hn::Set(d, wall.fullX1);
    r.span = hn::Set(d, static_cast<double>(wall.fullX2) - wall.fullX1);
    r.texScale512 = hn::Set(d, slot.texScale512);
    r.along = TextureColumnsAlong(wall);
    return r;
}

// The columns x .. x + Lanes - 1 of a wall's run, into the rows; c holds
// their column numbers from the centre.
HWY_INLINE void SetUpGroup(const ColumnSetUpInput& input, const RunValues& r, int32_t x, VF64 c, ColumnRows& rows) {
    const DF64 d;
    const DI32 di;
    const VF64 depth = hn::PromoteTo(d, hn::LoadU(DF32(), input.depths + x));
    const VF64 m = Stored(hn::Div(hn::Sub(depth, r.viewerY), r.focal));
    auto u = hn::Zero(di);
    if (r.along) {
        const VF64 hitX = Stored(hn::Add(r.viewerX, hn::Mul(c, m)));
        u = RoundedInt32(hn::Div(hn::Mul(r.width, hn::Sub(hitX, r.start)), r.span));
    }
    const VF64 topEdge = HeldRow(hn::Add(hn::Mul(c, r.topSlope), r.topOffset));
    const VF64 bottomEdge = HeldRow(hn::Add(hn::Mul(c, r.bottomSlope), r.bottomOffset));
    const VF64 top = hn::Min(topEdge, bottomEdge);
    const VF64 bottom = hn::Max(topEdge, bottomEdge);
    const VF64 vStart = Stored(hn::Add(hn::Sub(hn::Add(hn::Mul(top, m), r.eye), r.wallHeight), r.eyeBias));
    const auto horizon = hn::Set(di, HorizonRow);
    hn::StoreU(hn::Add(hn::DemoteTo(di, top), horizon), di, rows.top + x);
    hn::StoreU(hn::Add(hn::DemoteTo(di, bottom), horizon), di, rows.bottom + x);
    hn::StoreU(RoundedInt32(hn::Mul(vStart, hn::Set(d, 1 << TextureFractionBits))), di, rows.v + x);
    hn::StoreU(RoundedInt32(hn::Mul(m, r.texScale512)), di, rows.step + x);
    hn::StoreU(u, di, rows.u + x);
}

// Every run's columns into the rows.
void SetUpRuns(const ColumnSetUpInput& input, const ColumnRuns& runs, ColumnRows& rows) {
    const DI32 di;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(di));
    for (int32_t n = 0; n < runs.count; ++n) {
        const WallRun& run = runs.runs[n];
        const int32_t end = runs.runs[n + 1].x0;
        if (run.w == 0) {
            for (int32_t x = run.x0; x < end; x += lanes) {
                const auto zero = hn::Zero(di);
                for (int32_t* row : {rows.top, rows.bottom, rows.v, rows.step, rows.u, rows.slot, rows.usualEnd}) {
                    hn::StoreU(zero, di, row + x);
                }
            }
            continue;
        }
        const int16_t slotNumber = SlotOfWall(run.w);
        const SlotColumns& slot = input.slots[slotNumber];
        const RunValues values = ValuesOfRun(input, input.walls[run.w], slot);
        const auto slotLanes = hn::Set(di, slotNumber);
        const auto usualEnd = hn::Set(di, slot.usualEnd);
        const DF64 d;
        VF64 c = hn::Iota(d, static_cast<double>(run.x0 - CentreColumn));
        for (int32_t x = run.x0; x < end; x += lanes, c = hn::Add(c, hn::Set(d, lanes))) {
            SetUpGroup(input, values, x, c, rows);
            hn::StoreU(slotLanes, di, rows.slot + x);
            hn::StoreU(usualEnd, di, rows.usualEnd + x);
        }
    }
}

// The lanes and edges of every column from the rows.
void FormLanes(ColumnRows& rows, const SampledLaneArrays& lanes, ColumnEdges& edges) {
    const hn::ScalableTag<int32_t> d;
    const hn::Rebind<int16_t, decltype(d)> d16;
    const hn::Rebind<uint16_t, decltype(d)> du16;
    const hn::Rebind<uint32_t, decltype(d)> du32;
    const hn::Rebind<uint8_t, decltype(d)> du8;
    const int32_t count = static_cast<int32_t>(hn::Lanes(d));
    const auto zero = hn::Zero(d);
    const auto horizon = hn::Set(d, HorizonRow);
    const auto low16 = [&](auto value) { return hn::BitCast(d16, hn::TruncateTo(du16, hn::BitCast(du32, value))); };
    for (int32_t x = 0; x < ScreenWidth; x += count) {
        const auto top = hn::Load(d, rows.top + x);
        const auto bottom = hn::Load(d, rows.bottom + x);
        const auto u = hn::Load(d, rows.u + x);
        const auto slot = hn::Load(d, rows.slot + x);
        const auto usual =
            hn::And(hn::And(hn::Gt(bottom, top), hn::Gt(u, hn::Set(d, -1))), hn::Lt(u, hn::Load(d, rows.usualEnd + x)));
        hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(usual, top, hn::Set(d, SetUpNoRow))), d16, lanes.top + x);
        hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(usual, hn::Sub(bottom, hn::Set(d, 1)), hn::Set(d, -1))), d16,
                   lanes.bottom + x);
        hn::StoreU(low16(hn::Load(d, rows.v + x)), d16, lanes.v + x);
        hn::StoreU(low16(hn::Load(d, rows.step + x)), d16, lanes.step + x);
        hn::StoreU(hn::DemoteTo(d16, hn::IfThenElseZero(usual, u)), d16, lanes.u + x);
        hn::StoreU(hn::DemoteTo(d16, hn::IfThenElse(usual, slot, hn::Set(d, SetUpNoSlot))), d16, lanes.slot + x);
        hn::Store(hn::DemoteTo(d16, top), d16, edges.top + x);
        hn::Store(hn::DemoteTo(d16, bottom), d16, edges.bottom + x);
        hn::Store(u, d, edges.u + x);
        const auto across = hn::Or(hn::Gt(top, horizon), hn::Lt(bottom, horizon));
        const auto other = hn::AndNot(hn::Eq(slot, zero), hn::Or(hn::Not(usual), across));
        hn::Store(hn::DemoteTo(du8, hn::IfThenElseZero(other, hn::Set(d, 1))), du8, rows.other + x);
    }
    // The flags, eight columns to a byte.
    const hn::ScalableTag<uint8_t> d8;
    for (int32_t x = 0; x < ScreenWidth; x += static_cast<int32_t>(hn::Lanes(d8))) {
        hn::StoreMaskBits(d8, hn::Ne(hn::Load(d8, rows.other + x), hn::Zero(d8)), edges.others + x / 8);
    }
}

void SetUpColumnsKernel(const ColumnSetUpInput& input, const ColumnRuns& runs, const SampledLaneArrays& lanes,
                        ColumnEdges& edges) {
    ColumnRows rows;
    SetUpRuns(input, runs, rows);
    FormLanes(rows, lanes, edges);
}

#endif

}  // namespace wallview::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace wallview {
HWY_EXPORT(SetUpColumnsKernel);
HWY_EXPORT(EntryWallsKernel);
}  // namespace wallview

bool GatherEntryWalls(const int16_t* entries, int16_t* walls) {
    using namespace wallview;
    return WALLVIEW_KERNEL(EntryWallsKernel)(entries, walls);
}

void SetUpColumns(const ColumnSetUpInput& input, const ColumnRuns& runs, const SampledLaneArrays& lanes,
                  ColumnEdges& edges) {
    using namespace wallview;
    WALLVIEW_KERNEL(SetUpColumnsKernel)(input, runs, lanes, edges);
}
#endif
