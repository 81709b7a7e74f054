// The column rasteriser: every column of the off-screen frame gets ceiling,
// a vertical strip of its nearest wall's texture, and floor. All floating
// point happens once per column, here; per pixel there is a 16-bit
// fixed-point step (9 fraction bits), a shift and a look-up of the texture
// row (render/column_samples). DrawColumns gives the picture of the plain
// column-by-column pass in a cheaper order; the comments at each fast path
// say why the bytes agree.
#include "render/columns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "common/numbers.h"
#include "common/screen.h"
#include "render/column_samples.h"
#include "render/depth.h"
#include "world/textures.h"
#include "world/world.h"

namespace {

constexpr int32_t HorizonRow = CentreRow;
constexpr int32_t LastRow = ScreenHeight - 1;

using namespace column_samples;

}  // namespace

void FillColumnSpan(uint8_t* FrameBuffer, int16_t c, int16_t first, int16_t last, uint8_t colour) {
    uint8_t* pixel = FrameBuffer + first * ScreenWidth + (c + CentreColumn);
    for (int32_t y = first; y <= last; ++y) {
        *pixel = colour;
        pixel += ScreenWidth;
    }
}

namespace {

// The set-up of column c of wall w on its own, whose first texture row is
// top: the texture column, the vertical coordinate's start and its step
// (both times 512), rounded. DrawColumns sets columns up many at a time with
// the same operations in the same order.
struct ColumnValues {
    int32_t u = 0;
    uint16_t v = 0;
    uint16_t step = 0;
};

ColumnValues SetUpColumn(const World& world, const SceneState& scene, int16_t c, int16_t top, int16_t w,
                         const SlotSampling& slot) {
    const WallRecord& wall = world.WallTable[w];
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;

    // The depth of the wall on the column: the constant-X line through
    // viewX2 when the clipped ends lie closer than 0.001 in view X,
    // otherwise the wall's line.
    float depth;
    WallDepths(wall, scene, std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001, c, 1, &depth);

    // m, the size of one screen pixel at the hit point, and from it the
    // vertical coordinate's start and step and the view X of the hit.
    const float m = Store((static_cast<double>(depth) - viewerY) / focal);
    const float hitX = Store(viewerX + c * static_cast<double>(m));
    const float vStart = Store((top - HorizonRow) * static_cast<double>(m) + eye - TextureWallHeight + TextureEyeBias);
    ColumnValues values;
    values.v = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(vStart) * 512)));
    values.step = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(m) * slot.texScale * 512)));

    // Texture column 0 lies at the wall's first endpoint and column W at its
    // second, measured on the whole wall even when it was clipped.
    if (!(std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001)) {
        values.u = RoundToInt32(slot.width * (static_cast<double>(hitX) - wall.fullX1) /
                                (static_cast<double>(wall.fullX2) - wall.fullX1));
    }
    return values;
}

int SlotOfWall(int16_t w) { return w % 6 + 1; }

}  // namespace

void DrawWallSpan(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const TextureSet& textures,
                  int16_t c, int16_t top, int16_t bottom, int16_t w) {
    SlotSampling slot;
    PrepareSlot(textures, SlotOfWall(w), slot);
    const ColumnValues values = SetUpColumn(world, scene, c, top, w, slot);
    SampleColumn(FrameBuffer, c, top, bottom - top + 1, slot, values.u, values.v, values.step);
}

namespace {

// The set-up runs as plain loops over neighbouring columns that do not wait
// on each other, which the compiler turns into vector code (and, where the
// processor has AVX2, a second copy with lanes of four, picked when the
// program runs). Every lane does the double operations of the
// single-column formulas in their order and rounds to float where they
// store a float; IEEE arithmetic, division and conversion give each lane
// the bits its column gets on its own.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WIDER_WHERE_THE_PROCESSOR_ALLOWS __attribute__((target_clones("avx2", "default")))
#else
#define WIDER_WHERE_THE_PROCESSOR_ALLOWS
#endif

// RoundToInt32, without a branch.
inline int32_t Rounded(double value) {
    return static_cast<int32_t>(HeldRound(value, -2147483648.0, 2147483647.0));
}

// A run's sweeps set up its columns four at a time (the count rounded up),
// so up to three columns past the run; the run that owns them is set up
// after it in the same sweep, and past the screen's last column lie spare
// ones.
constexpr int32_t SweepColumns = 4;
inline int32_t SweepEnd(int32_t x0, int32_t count) { return x0 + ((count + SweepColumns - 1) & -SweepColumns); }

// The set-up of every column, by screen column: the first texture row and
// the row after the last (the edge rows, the lesser first), the texture
// column, the vertical coordinate and its step (rounded, as 32-bit values),
// the end of the texture columns that are sampled in blocks and the slot;
// on the way the wall's depth, the view X of the hit and the slot's texture
// rows per unit of height. A column without a wall holds zeros.
struct ColumnSetUp {
    static constexpr int32_t Columns = ScreenWidth + SweepColumns;
    alignas(32) int32_t top[Columns];
    alignas(32) int32_t bottom[Columns];
    alignas(32) int32_t u[Columns];
    alignas(32) int32_t v[Columns];
    alignas(32) int32_t step[Columns];
    alignas(32) int32_t usualEnd[Columns];
    alignas(32) int16_t slot[Columns];
    alignas(32) float depth[Columns];
    alignas(32) float hitX[Columns];
    alignas(32) double texScale[Columns];
};

// Neighbouring columns of one wall.
struct WallRun {
    int32_t x0;
    int32_t count;
    int16_t w;
};

void ClearSetUp(int32_t x0, int32_t count, ColumnSetUp& out) {
    for (int32_t x = x0; x < x0 + count; ++x) {
        out.top[x] = out.bottom[x] = out.u[x] = out.v[x] = out.step[x] = out.usualEnd[x] = 0;
        out.slot[x] = NoSlot;
        out.depth[x] = out.hitX[x] = 0.0f;
        out.texScale[x] = 0.0;
    }
}

// The set-up is done in three sweeps: the edge rows and the depth per wall
// run, then the vertical coordinate over every column (it needs only the
// viewer), then the texture column per wall run.
//
// The edge rows (RoundToInt32(edge) + 100 held to rows 0 .. 199) and the
// depth (as WallDepths gives it: on the constant-X line through viewX2 when
// the clipped ends lie closer than 0.001 in view X, else on the wall's
// line) of every run's columns.
WIDER_WHERE_THE_PROCESSOR_ALLOWS
void SetUpEdgesAndDepths(const World& world, const SceneState& scene, const SlotSampling* slots,
                         const WallRun* runs, int32_t runCount, ColumnSetUp& out) {
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    for (int32_t r = 0; r < runCount; ++r) {
        const WallRecord& wall = world.WallTable[runs[r].w];
        const int16_t slotNumber = static_cast<int16_t>(SlotOfWall(runs[r].w));
        const SlotSampling& slot = slots[slotNumber];
        const int32_t x0 = runs[r].x0;
        const int32_t end = SweepEnd(x0, runs[r].count);
        const double topSlope = wall.topSlope;
        const double topOffset = wall.topOffset;
        const double bottomSlope = wall.bottomSlope;
        const double bottomOffset = wall.bottomOffset;
        const double texScale = slot.texScale;
        const int32_t usualEnd =
            slot.imageFits ? static_cast<int32_t>(std::min<int64_t>(slot.width, slot.imageEnd - ImageHeaderBytes)) : 0;
        for (int32_t x = x0; x < end; ++x) {
            const double c = x - CentreColumn;
            const double top = HeldRound(c * topSlope + topOffset, -HorizonRow, LastRow - HorizonRow);
            const double bottom = HeldRound(c * bottomSlope + bottomOffset, -HorizonRow, LastRow - HorizonRow);
            out.top[x] = static_cast<int32_t>(std::min(top, bottom) + HorizonRow);
            out.bottom[x] = static_cast<int32_t>(std::max(top, bottom) + HorizonRow);
        }
        for (int32_t x = x0; x < end; ++x) out.texScale[x] = texScale;
        for (int32_t x = x0; x < end; ++x) out.usualEnd[x] = usualEnd;
        for (int32_t x = x0; x < end; ++x) out.slot[x] = slotNumber;
        if (std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001) {
            const double reach = focal * (static_cast<double>(wall.viewX2) - viewerX);
            for (int32_t x = x0; x < end; ++x) out.depth[x] = Store(viewerY + reach / ((x - CentreColumn) + 0.001));
        } else {
            const double base = wall.depthBase;
            const double step = wall.depthStep;
            const double slope = wall.lineSlope;
            for (int32_t x = x0; x < end; ++x) {
                const double c = x - CentreColumn;
                out.depth[x] = Store((base - c * step) / (focal - c * slope + 0.001));
            }
        }
    }
}

// Over every column: m, the size of one screen pixel at the hit point, and
// from it the view X of the hit and the vertical coordinate's start and
// step.
WIDER_WHERE_THE_PROCESSOR_ALLOWS
void SetUpVertical(const SceneState& scene, ColumnSetUp& out) {
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        const double c = x - CentreColumn;
        const float m = Store((static_cast<double>(out.depth[x]) - viewerY) / focal);
        out.hitX[x] = Store(viewerX + c * static_cast<double>(m));
        const float vStart =
            Store((out.top[x] - HorizonRow) * static_cast<double>(m) + eye - TextureWallHeight + TextureEyeBias);
        out.v[x] = Rounded(static_cast<double>(vStart) * 512);
        out.step[x] = Rounded(static_cast<double>(m) * out.texScale[x] * 512);
    }
}

// The texture columns of every run's columns: column 0 lies at the wall's
// first endpoint and column W at its second, measured on the whole wall
// even when it was clipped.
WIDER_WHERE_THE_PROCESSOR_ALLOWS
void SetUpTextureColumns(const World& world, const SlotSampling* slots, const WallRun* runs, int32_t runCount,
                         ColumnSetUp& out) {
    for (int32_t r = 0; r < runCount; ++r) {
        const WallRecord& wall = world.WallTable[runs[r].w];
        const int32_t x0 = runs[r].x0;
        const int32_t end = SweepEnd(x0, runs[r].count);
        if (std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001) {
            for (int32_t x = x0; x < end; ++x) out.u[x] = 0;
            continue;
        }
        const double width = slots[SlotOfWall(runs[r].w)].width;
        const double start = wall.fullX1;
        const double span = static_cast<double>(wall.fullX2) - wall.fullX1;
        for (int32_t x = x0; x < end; ++x) out.u[x] = Rounded(width * (static_cast<double>(out.hitX[x]) - start) / span);
    }
}

// Each column's lanes for the block pass. A column inside its image is
// usual; the others (no wall, no rows, or a texture column beside the
// image) are left out of the blocks. Bit k of others[x / 8] is set where
// column x = 8 (x / 8) + k is a wall column that is not usual or shows
// ceiling or floor across the horizon; true when any is.
constexpr int32_t MaskColumns = 8;
bool FillLanes(const int16_t* walls, const ColumnSetUp& setUp, ColumnLanes& lanes,
               uint8_t (&others)[ScreenWidth / MaskColumns]) {
    int32_t x = 0;
    bool anyOther = false;
#if defined(__SSE2__) && defined(__x86_64__)
    {
        const auto load = [](const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); };
        const auto store = [](int16_t* to, __m128i lanes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), lanes); };
        // Eight int32 as eight int16: saturated, or the low 16 bits.
        const auto saturated = [&](const int32_t* from) { return _mm_packs_epi32(load(from), load(from + 4)); };
        const auto low16 = [&](const int32_t* from) {
            return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(load(from), 16), 16),
                                   _mm_srai_epi32(_mm_slli_epi32(load(from + 4), 16), 16));
        };
        const __m128i zero = _mm_setzero_si128();
        const __m128i horizon = _mm_set1_epi16(HorizonRow);
        static_assert(ScreenWidth % MaskColumns == 0);
        for (; x < ScreenWidth; x += MaskColumns) {
            const __m128i wall = _mm_andnot_si128(_mm_cmpeq_epi16(load(walls + x), zero), _mm_set1_epi16(-1));
            const __m128i top = saturated(setUp.top + x);
            const __m128i bottom = saturated(setUp.bottom + x);
            const __m128i uLow = load(setUp.u + x);
            const __m128i uHigh = load(setUp.u + x + 4);
            const __m128i insideLow = _mm_andnot_si128(_mm_cmplt_epi32(uLow, zero), _mm_cmplt_epi32(uLow, load(setUp.usualEnd + x)));
            const __m128i insideHigh =
                _mm_andnot_si128(_mm_cmplt_epi32(uHigh, zero), _mm_cmplt_epi32(uHigh, load(setUp.usualEnd + x + 4)));
            const __m128i usual =
                _mm_and_si128(_mm_and_si128(wall, _mm_cmpgt_epi16(bottom, top)), _mm_packs_epi32(insideLow, insideHigh));
            store(lanes.top + x, _mm_or_si128(_mm_and_si128(usual, top), _mm_andnot_si128(usual, _mm_set1_epi16(NoRow))));
            store(lanes.bottom + x,
                  _mm_or_si128(_mm_and_si128(usual, _mm_sub_epi16(bottom, _mm_set1_epi16(1))), _mm_andnot_si128(usual, _mm_set1_epi16(-1))));
            store(lanes.v + x, _mm_and_si128(wall, low16(setUp.v + x)));
            store(lanes.step + x, _mm_and_si128(wall, low16(setUp.step + x)));
            // Texture columns of usual columns are below 2^15 and saturate
            // to themselves.
            store(lanes.u + x, _mm_and_si128(usual, _mm_packs_epi32(uLow, uHigh)));
            store(lanes.slot + x, _mm_and_si128(usual, load(setUp.slot + x)));
            const __m128i across = _mm_or_si128(_mm_cmpgt_epi16(top, horizon), _mm_cmplt_epi16(bottom, horizon));
            const __m128i other = _mm_and_si128(wall, _mm_or_si128(_mm_andnot_si128(usual, wall), across));
            others[x / MaskColumns] = static_cast<uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(other, zero)));
            anyOther |= others[x / MaskColumns] != 0;
        }
    }
#else
    for (uint8_t& mask : others) mask = 0;
    for (; x < ScreenWidth; ++x) {
        const bool wall = walls[x] != 0;
        const int32_t top = setUp.top[x];
        const int32_t bottom = setUp.bottom[x];
        const int32_t u = setUp.u[x];
        const bool usual = wall && bottom > top && u >= 0 && u < setUp.usualEnd[x];
        lanes.top[x] = static_cast<int16_t>(usual ? top : NoRow);
        lanes.bottom[x] = static_cast<int16_t>(usual ? bottom - 1 : -1);
        lanes.v[x] = wall ? Low16(setUp.v[x]) : 0;
        lanes.step[x] = wall ? Low16(setUp.step[x]) : 0;
        lanes.u[x] = static_cast<int16_t>(usual ? u : 0);
        lanes.slot[x] = usual ? setUp.slot[x] : NoSlot;
        const bool other = wall && (!usual || top > HorizonRow || bottom < HorizonRow);
        others[x / MaskColumns] = static_cast<uint8_t>(others[x / MaskColumns] | other << (x % MaskColumns));
        anyOther |= other;
    }
#endif
    return anyOther;
}

}  // namespace

// Each column is, in effect, ceiling on rows 0 .. top - 1, texture on rows
// top .. bottom - 1 and floor on rows bottom .. 199 (an empty column: top =
// bottom = 100), since the three spans are written in that order and the
// later write wins on the rows they share. The same bytes are produced here
// in a cheaper order: first the whole background of an empty picture,
// ceiling rows 0 .. 99 and floor rows 100 .. 199, by whole rows; then per
// wall column only what differs from it: ceiling on rows 100 .. top - 1 when
// the wall starts below the horizon, floor on rows bottom .. 99 when it ends
// above it, and the texture on rows top .. bottom - 1. The texture sample
// that the plain order writes on row bottom is covered by the floor there,
// so it is never written. The set-up is done in sweeps over the runs of
// neighbouring columns of one wall and over the whole screen (see
// SetUpEdgesAndDepths); the columns inside their images are sampled last,
// in blocks of eight (SampleBlocks).
void DrawColumns(uint8_t* FrameBuffer, const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures) {
    const WallRecord* const WallTable = world.WallTable;
    std::memset(FrameBuffer, CeilingColour, HorizonRow * ScreenWidth);
    std::memset(FrameBuffer + HorizonRow * ScreenWidth, FloorColour, (LastRow + 1 - HorizonRow) * ScreenWidth);

    // Per screen column the wall shown (0 for none: no wall, or one behind
    // the viewer; WallTable[0] names no wall). A picture without walls is
    // the background alone.
    int16_t anyEntry = 0;
    for (const DepthEntry& entry : DepthBuffer.entries) anyEntry |= entry.wall;
    if (anyEntry == 0) return;
    // The runs of neighbouring columns that show the same wall, or none,
    // found on the way.
    int16_t walls[ScreenWidth];
    WallRun runs[ScreenWidth];
    int32_t runCount = 0;
    int16_t anyWall = 0;
    int16_t shown = -1;
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        const int16_t entry = DepthBuffer[x].wall;
        const int16_t w = WallTable[entry].behind ? 0 : entry;
        walls[x] = w;
        anyWall |= w;
        if (w != shown) {
            runs[runCount++] = WallRun{x, 0, w};
            shown = w;
        }
    }
    if (anyWall == 0) return;

    SlotSampling slots[7];
    PrepareNoSlot(slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

    // The gaps between walls hold zeros; the wall runs are set up in sweeps.
    ColumnSetUp setUp;
    int32_t wallRuns = 0;
    for (int32_t r = 0; r < runCount; ++r) {
        WallRun run = runs[r];
        run.count = (r + 1 < runCount ? runs[r + 1].x0 : ScreenWidth) - run.x0;
        if (run.w == 0) {
            ClearSetUp(run.x0, run.count, setUp);
        } else {
            runs[wallRuns++] = run;
        }
    }
    runCount = wallRuns;
    SetUpEdgesAndDepths(world, scene, slots, runs, runCount, setUp);
    SetUpVertical(scene, setUp);
    SetUpTextureColumns(world, slots, runs, runCount, setUp);

    // The wall columns left out of the blocks are sampled one by one, and
    // the ceiling or floor rows a wall column shows across the horizon are
    // filled in.
    ColumnLanes lanes;
    uint8_t others[ScreenWidth / MaskColumns];
    if (FillLanes(walls, setUp, lanes, others)) {
        for (int32_t block = 0; block < ScreenWidth / MaskColumns; ++block) {
            for (uint32_t bits = others[block]; bits != 0; bits &= bits - 1) {
                const int32_t x = block * MaskColumns + std::countr_zero(bits);
                const int16_t c = static_cast<int16_t>(x - CentreColumn);
                const int16_t top = static_cast<int16_t>(setUp.top[x]);
                const int16_t bottom = static_cast<int16_t>(setUp.bottom[x]);
                if (top > HorizonRow) FillColumnSpan(FrameBuffer, c, HorizonRow, top - 1, CeilingColour);
                if (bottom < HorizonRow) FillColumnSpan(FrameBuffer, c, bottom, HorizonRow - 1, FloorColour);
                if (bottom > top && lanes.slot[x] == NoSlot) {
                    SampleColumn(FrameBuffer, c, top, bottom - top, slots[SlotOfWall(walls[x])], setUp.u[x],
                                 static_cast<uint16_t>(setUp.v[x]), static_cast<uint16_t>(setUp.step[x]));
                }
            }
        }
    }
    SampleBlocks(FrameBuffer, lanes, slots);
}
