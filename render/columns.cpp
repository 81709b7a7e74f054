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
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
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

// Neighbouring columns that show one wall w, or none (w = 0: no wall, or
// one behind the viewer). A run ends where the next one starts; the last
// is followed by an end mark at ScreenWidth.
struct WallRun {
    int32_t x0;
    int16_t w;
};

struct ColumnRuns {
    WallRun runs[ScreenWidth + 1];
    int32_t count = 0;
    bool anyWall = false;
};

// The runs of the buffer's walls, neighbouring runs of no wall joined.
void FindRuns(const DepthBuffer& DepthBuffer, const WallRecord* WallTable, ColumnRuns& out) {
    // The entry walls from index 8 on; the one before them differs from
    // every wall, so that column 0 starts a run.
    alignas(16) int16_t walls[8 + ScreenWidth];
    int16_t* const entryWall = walls + 8;
    walls[7] = -1;
    out.count = 0;
    out.anyWall = false;
    const auto startRun = [&](int32_t x) {
        const int16_t entry = entryWall[x];
        const int16_t w = WallTable[entry].behind ? 0 : entry;
        if (out.count > 0 && out.runs[out.count - 1].w == w) return;
        out.runs[out.count++] = WallRun{x, w};
        out.anyWall |= w != 0;
    };
#if defined(__SSE2__) && defined(__x86_64__)
    static_assert(sizeof(DepthEntry) == 8 && offsetof(DepthEntry, wall) == 4);
    static_assert(ScreenWidth % 8 == 0);
    const auto entryWalls = [](const DepthEntry* entries) {
        // The wall of entries 0 .. 3 in the low half of each 32-bit lane,
        // sign-extended over the padding above it.
        const float* const from = reinterpret_cast<const float*>(entries);
        const __m128i halves =
            _mm_castps_si128(_mm_shuffle_ps(_mm_loadu_ps(from), _mm_loadu_ps(from + 4), _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm_srai_epi32(_mm_slli_epi32(halves, 16), 16);
    };
    for (int32_t x = 0; x < ScreenWidth; x += 8) {
        const __m128i eight =
            _mm_packs_epi32(entryWalls(DepthBuffer.entries + x), entryWalls(DepthBuffer.entries + x + 4));
        _mm_store_si128(reinterpret_cast<__m128i*>(entryWall + x), eight);
    }
    for (int32_t x = 0; x < ScreenWidth; x += 8) {
        const __m128i here = _mm_load_si128(reinterpret_cast<const __m128i*>(entryWall + x));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entryWall + x - 1));
        const __m128i same = _mm_cmpeq_epi16(here, before);
        for (uint32_t starts = ~_mm_movemask_epi8(_mm_packs_epi16(same, same)) & 0xFFu; starts != 0;
             starts &= starts - 1) {
            startRun(x + std::countr_zero(starts));
        }
    }
#else
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        entryWall[x] = DepthBuffer[x].wall;
        if (entryWall[x] != entryWall[x - 1]) startRun(x);
    }
#endif
    out.runs[out.count] = WallRun{ScreenWidth, 0};
}

// What the set-up leaves beside the lanes for the wall columns that are
// sampled one by one or filled across the horizon: the first texture row
// and the row after the last (the edge rows, the lesser first) and the
// texture column of each column, and bit x % 64 of others[x / 64] set
// where column x is a wall column that is not usual or shows ceiling or
// floor across the horizon.
struct ColumnSetUp {
    alignas(16) int16_t top[ScreenWidth];
    alignas(16) int16_t bottom[ScreenWidth];
    alignas(16) int32_t u[ScreenWidth];
    uint64_t others[ScreenWidth / 64] = {};
};
static_assert(ScreenWidth % 64 == 0);

// A column inside its image is usual; the others (no wall, no rows, or a
// texture column beside the image) are left out of the blocks.
int32_t UsualEnd(const SlotSampling& slot) {
    return slot.imageFits ? static_cast<int32_t>(std::min<int64_t>(slot.width, slot.imageEnd - ImageHeaderBytes)) : 0;
}

// The set-up of each column on its own, with the single-column formulas.
void SetUpRunPlain(const World& world, const SceneState& scene, const SlotSampling* slots, const WallRun& run,
                   int32_t end, ColumnLanes& lanes, ColumnSetUp& out) {
    for (int32_t x = run.x0; x < end; ++x) {
        if (run.w == 0) {
            lanes.top[x] = NoRow;
            lanes.bottom[x] = -1;
            lanes.v[x] = lanes.step[x] = lanes.u[x] = 0;
            lanes.slot[x] = NoSlot;
            out.top[x] = out.bottom[x] = 0;
            out.u[x] = 0;
            continue;
        }
        const WallRecord& wall = world.WallTable[run.w];
        const int16_t slotNumber = static_cast<int16_t>(SlotOfWall(run.w));
        const SlotSampling& slot = slots[slotNumber];
        const int16_t c = static_cast<int16_t>(x - CentreColumn);
        int64_t top = static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.topSlope) + wall.topOffset));
        int64_t bottom =
            static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.bottomSlope) + wall.bottomOffset));
        if (top > bottom) std::swap(top, bottom);
        top = std::clamp<int64_t>(top + HorizonRow, 0, LastRow);
        bottom = std::clamp<int64_t>(bottom + HorizonRow, 0, LastRow);
        const ColumnValues values = SetUpColumn(world, scene, c, static_cast<int16_t>(top), run.w, slot);
        const bool usual = bottom > top && values.u >= 0 && values.u < UsualEnd(slot);
        lanes.top[x] = static_cast<int16_t>(usual ? top : NoRow);
        lanes.bottom[x] = static_cast<int16_t>(usual ? bottom - 1 : -1);
        lanes.v[x] = static_cast<int16_t>(values.v);
        lanes.step[x] = static_cast<int16_t>(values.step);
        lanes.u[x] = static_cast<int16_t>(usual ? values.u : 0);
        lanes.slot[x] = usual ? slotNumber : NoSlot;
        out.top[x] = static_cast<int16_t>(top);
        out.bottom[x] = static_cast<int16_t>(bottom);
        out.u[x] = values.u;
        const bool other = !usual || top > HorizonRow || bottom < HorizonRow;
        out.others[x / 64] |= static_cast<uint64_t>(other) << (x % 64);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_SET_UP 1

bool HasWideSetUp() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#define WIDE __attribute__((target("avx2"), always_inline)) inline

// A double rounded to the float it is stored as, and back.
WIDE __m256d Stored(__m256d value) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(value)); }
// An edge row relative to the horizon: RoundToInt32(edge) held to -100 ..
// 99.
WIDE __m256d EdgeRow(__m256d edge) {
    edge = _mm256_and_pd(edge, _mm256_cmp_pd(edge, edge, _CMP_ORD_Q));
    edge = _mm256_min_pd(_mm256_max_pd(edge, _mm256_set1_pd(-HorizonRow)), _mm256_set1_pd(LastRow - HorizonRow));
    return _mm256_round_pd(edge, _MM_FROUND_CUR_DIRECTION);
}
// RoundToInt32 of values other than NaN; NaN gives INT32_MIN.
WIDE __m128i Whole(__m256d value) { return _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_set1_pd(2147483647.0), value)); }
// Four 32-bit values as four 16-bit ones, saturated, in the low half.
WIDE __m128i OfColumns(__m128i values) { return _mm_packs_epi32(values, values); }
// Their low 16 bits.
WIDE __m128i Low16Of(__m128i values) {
    return _mm_shuffle_epi8(values, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
}
WIDE __m128i Merged(__m128i fresh, const int16_t* lane, __m128i keep) {
    return _mm_blendv_epi8(fresh, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lane)), keep);
}

// Four neighbouring columns' lanes and set-up, the 16-bit values in the
// low halves.
struct GroupLanes {
    __m128i top, bottom, v, step, u, slot;
    __m128i edgeTop, edgeBottom, edgeU;
    uint32_t others;
};

// The group of columns x .. x + 3 written from column first on (first - x
// = 0 .. 3 columns of the group are kept as they are), and its others bits
// up to column end.
WIDE void StoreGroup(int32_t x, int32_t first, int32_t end, GroupLanes group, ColumnLanes& lanes, ColumnSetUp& out) {
    const int32_t kept = std::max(first - x, 0);
    if (kept > 0) {
        const __m128i keep32 = _mm_cmpgt_epi32(_mm_set1_epi32(kept), _mm_setr_epi32(0, 1, 2, 3));
        const __m128i keep16 = _mm_packs_epi32(keep32, keep32);
        group.top = Merged(group.top, lanes.top + x, keep16);
        group.bottom = Merged(group.bottom, lanes.bottom + x, keep16);
        group.v = Merged(group.v, lanes.v + x, keep16);
        group.step = Merged(group.step, lanes.step + x, keep16);
        group.u = Merged(group.u, lanes.u + x, keep16);
        group.slot = Merged(group.slot, lanes.slot + x, keep16);
        group.edgeTop = Merged(group.edgeTop, out.top + x, keep16);
        group.edgeBottom = Merged(group.edgeBottom, out.bottom + x, keep16);
        group.edgeU =
            _mm_blendv_epi8(group.edgeU, _mm_load_si128(reinterpret_cast<const __m128i*>(out.u + x)), keep32);
    }
    const auto at = [x](int16_t* lane) { return reinterpret_cast<__m128i*>(lane + x); };
    _mm_storel_epi64(at(lanes.top), group.top);
    _mm_storel_epi64(at(lanes.bottom), group.bottom);
    _mm_storel_epi64(at(lanes.v), group.v);
    _mm_storel_epi64(at(lanes.step), group.step);
    _mm_storel_epi64(at(lanes.u), group.u);
    _mm_storel_epi64(at(lanes.slot), group.slot);
    _mm_storel_epi64(at(out.top), group.edgeTop);
    _mm_storel_epi64(at(out.bottom), group.edgeBottom);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.u + x), group.edgeU);
    const uint32_t shown = (0xFu << kept) & (end - x >= 4 ? 0xFu : (1u << (end - x)) - 1);
    out.others[x / 64] |= static_cast<uint64_t>(group.others & shown) << (x % 64);
}

// The columns of every run four at a time, each group of four the aligned
// one that holds them: a run's first group keeps the columns before the
// run, and its last group's columns past the run are written again by the
// next run. Every lane does the double operations of the single-column
// formulas in their order and rounds to float where they store a float;
// IEEE arithmetic, division and conversion give each lane the bits its
// column gets on its own. Two roundings are done in fewer steps:
// - an edge row: RoundToInt32(e) held to -100 .. 99 is e held there first
//   (NaN as 0) and then rounded, as whole numbers round to themselves;
// - the 32-bit value of v, the step and u: converting with the current
//   rounding gives RoundToInt32 for values inside the int32 range and
//   INT32_MIN (the value it gives for every other) below it; values from
//   2147483647 on are first brought to 2147483647, with a NaN kept a NaN
//   (the lesser of 2147483647 and NaN is taken as NaN) so that it too
//   converts to INT32_MIN, whose low 16 bits are those of 0, what
//   RoundToInt32 gives NaN. Where the whole 32-bit value counts (u) a NaN
//   is made 0 before.
// With depths from the buffer, a run whose wall's two ways of choosing the
// depth formula agree reads the depth entered there for the wall: the same
// formula on the same column, so the same bits.
__attribute__((target("avx2"))) void SetUpRunsWide(const World& world, const SceneState& scene,
                                                   const DepthBuffer& DepthBuffer, bool depthsFromBuffer,
                                                   const SlotSampling* slots, const ColumnRuns& runs,
                                                   ColumnLanes& lanes, ColumnSetUp& out) {
    const __m256d viewerX = _mm256_set1_pd(scene.playerX);
    const __m256d viewerY = _mm256_set1_pd(scene.playerY);
    const __m256d focal = _mm256_set1_pd(scene.focalLength);
    const __m256d eye = _mm256_set1_pd(scene.eyeHeight);
    const __m256d wallHeight = _mm256_set1_pd(TextureWallHeight);
    const __m256d eyeBias = _mm256_set1_pd(TextureEyeBias);
    const __m256d thousandth = _mm256_set1_pd(0.001);
    const __m256d scale = _mm256_set1_pd(512.0);
    const __m128i horizon = _mm_set1_epi32(HorizonRow);
    const __m128i zero = _mm_setzero_si128();
    const float* const entryDepths = reinterpret_cast<const float*>(DepthBuffer.entries);

    GroupLanes gap;
    gap.top = _mm_set1_epi16(NoRow);
    gap.bottom = _mm_set1_epi16(-1);
    gap.v = gap.step = gap.u = gap.slot = gap.edgeTop = gap.edgeBottom = gap.edgeU = zero;
    gap.others = 0;

    for (int32_t r = 0; r < runs.count; ++r) {
        const WallRun& run = runs.runs[r];
        const int32_t end = runs.runs[r + 1].x0;
        const int32_t x0 = run.x0 & -4;
        if (run.w == 0) {
            for (int32_t x = x0; x < end; x += 4) StoreGroup(x, run.x0, end, gap, lanes, out);
            continue;
        }
        const WallRecord& wall = world.WallTable[run.w];
        const int16_t slotNumber = static_cast<int16_t>(SlotOfWall(run.w));
        const SlotSampling& slot = slots[slotNumber];
        const __m256d topSlope = _mm256_set1_pd(wall.topSlope);
        const __m256d topOffset = _mm256_set1_pd(wall.topOffset);
        const __m256d bottomSlope = _mm256_set1_pd(wall.bottomSlope);
        const __m256d bottomOffset = _mm256_set1_pd(wall.bottomOffset);
        const bool constantX = std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001;
        const bool depthEntered = depthsFromBuffer && constantX == (wall.lineSlope == SentinelSlope);
        const __m256d reach = _mm256_set1_pd(scene.focalLength * (static_cast<double>(wall.viewX2) - scene.playerX));
        const __m256d depthBase = _mm256_set1_pd(wall.depthBase);
        const __m256d depthStep = _mm256_set1_pd(wall.depthStep);
        const __m256d lineSlope = _mm256_set1_pd(wall.lineSlope);
        const __m256d texScale = _mm256_set1_pd(slot.texScale);
        const bool textureColumns = !(std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001);
        const __m256d width = _mm256_set1_pd(slot.width);
        const __m256d start = _mm256_set1_pd(wall.fullX1);
        const __m256d span = _mm256_set1_pd(static_cast<double>(wall.fullX2) - wall.fullX1);
        const __m128i usualEnd = _mm_set1_epi32(UsualEnd(slot));
        const __m128i slotLanes = _mm_set1_epi16(slotNumber);
        __m256d c = _mm256_add_pd(_mm256_set1_pd(x0 - CentreColumn), _mm256_setr_pd(0, 1, 2, 3));
        for (int32_t x = x0; x < end; x += 4, c = _mm256_add_pd(c, _mm256_set1_pd(4))) {
            // The edge rows, relative to the horizon.
            const __m256d top = EdgeRow(_mm256_add_pd(_mm256_mul_pd(c, topSlope), topOffset));
            const __m256d bottom = EdgeRow(_mm256_add_pd(_mm256_mul_pd(c, bottomSlope), bottomOffset));
            const __m256d topRow = _mm256_min_pd(top, bottom);
            const __m128i edgeTop = _mm_add_epi32(_mm256_cvttpd_epi32(topRow), horizon);
            const __m128i edgeBottom = _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_max_pd(top, bottom)), horizon);

            __m256d depth;
            if (depthEntered) {
                depth = _mm256_cvtps_pd(_mm_shuffle_ps(_mm_loadu_ps(entryDepths + 2 * x),
                                                       _mm_loadu_ps(entryDepths + 2 * x + 4), _MM_SHUFFLE(2, 0, 2, 0)));
            } else if (constantX) {
                depth = Stored(_mm256_add_pd(viewerY, _mm256_div_pd(reach, _mm256_add_pd(c, thousandth))));
            } else {
                depth = Stored(_mm256_div_pd(_mm256_sub_pd(depthBase, _mm256_mul_pd(c, depthStep)),
                                             _mm256_add_pd(_mm256_sub_pd(focal, _mm256_mul_pd(c, lineSlope)), thousandth)));
            }
            const __m256d m = Stored(_mm256_div_pd(_mm256_sub_pd(depth, viewerY), focal));
            const __m256d vStart = Stored(_mm256_add_pd(
                _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(topRow, m), eye), wallHeight), eyeBias));
            const __m128i v = Whole(_mm256_mul_pd(vStart, scale));
            const __m128i step = Whole(_mm256_mul_pd(_mm256_mul_pd(m, texScale), scale));
            __m128i u = zero;
            if (textureColumns) {
                const __m256d hitX = Stored(_mm256_add_pd(viewerX, _mm256_mul_pd(c, m)));
                __m256d along = _mm256_div_pd(_mm256_mul_pd(width, _mm256_sub_pd(hitX, start)), span);
                along = _mm256_and_pd(along, _mm256_cmp_pd(along, along, _CMP_ORD_Q));
                u = Whole(along);
            }

            const __m128i usual = _mm_and_si128(_mm_andnot_si128(_mm_cmplt_epi32(u, zero), _mm_cmplt_epi32(u, usualEnd)),
                                                _mm_cmpgt_epi32(edgeBottom, edgeTop));
            const __m128i usual16 = OfColumns(usual);
            const __m128i across = _mm_or_si128(_mm_cmpgt_epi32(edgeTop, horizon), _mm_cmplt_epi32(edgeBottom, horizon));
            GroupLanes group;
            group.edgeTop = OfColumns(edgeTop);
            group.edgeBottom = OfColumns(edgeBottom);
            group.edgeU = u;
            group.top = _mm_blendv_epi8(_mm_set1_epi16(NoRow), group.edgeTop, usual16);
            group.bottom = _mm_blendv_epi8(_mm_set1_epi16(-1), _mm_sub_epi16(group.edgeBottom, _mm_set1_epi16(1)), usual16);
            group.v = Low16Of(v);
            group.step = Low16Of(step);
            // Texture columns of usual columns are below 2^15 and saturate
            // to themselves.
            group.u = _mm_and_si128(usual16, OfColumns(u));
            group.slot = _mm_and_si128(usual16, slotLanes);
            group.others = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_andnot_si128(usual, _mm_set1_epi32(-1)), across))));
            StoreGroup(x, run.x0, end, group, lanes, out);
        }
    }
}
#endif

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
// so it is never written. The columns are set up by runs of neighbouring
// columns of one wall; the columns inside their images are sampled last, in
// blocks of eight (SampleBlocks).
void DrawColumns(uint8_t* FrameBuffer, const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures, ColumnOptions options) {
    std::memset(FrameBuffer, CeilingColour, HorizonRow * ScreenWidth);
    std::memset(FrameBuffer + HorizonRow * ScreenWidth, FloorColour, (LastRow + 1 - HorizonRow) * ScreenWidth);

    // A picture without walls is the background alone.
    ColumnRuns runs;
    FindRuns(DepthBuffer, world.WallTable, runs);
    if (!runs.anyWall) return;

    SlotSampling slots[7];
    PrepareNoSlot(slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

    ColumnLanes lanes;
    ColumnSetUp setUp;
#if defined(WIDE_SET_UP)
    if (options.lanes == SetUpLanes::Widest && HasWideSetUp()) {
        SetUpRunsWide(world, scene, DepthBuffer, options.depths == ColumnDepths::FromBuffer, slots, runs, lanes,
                      setUp);
    } else
#endif
    {
        for (int32_t r = 0; r < runs.count; ++r) {
            SetUpRunPlain(world, scene, slots, runs.runs[r], runs.runs[r + 1].x0, lanes, setUp);
        }
    }

    // The wall columns left out of the blocks are sampled one by one, and
    // the ceiling or floor rows a wall column shows across the horizon are
    // filled in.
    for (int32_t word = 0; word < ScreenWidth / 64; ++word) {
        for (uint64_t bits = setUp.others[word]; bits != 0; bits &= bits - 1) {
            const int32_t x = word * 64 + std::countr_zero(bits);
            const int16_t c = static_cast<int16_t>(x - CentreColumn);
            const int16_t top = setUp.top[x];
            const int16_t bottom = setUp.bottom[x];
            if (top > HorizonRow) FillColumnSpan(FrameBuffer, c, HorizonRow, top - 1, CeilingColour);
            if (bottom < HorizonRow) FillColumnSpan(FrameBuffer, c, bottom, HorizonRow - 1, FloorColour);
            if (bottom > top && lanes.slot[x] == NoSlot) {
                SampleColumn(FrameBuffer, c, top, bottom - top, slots[SlotOfWall(DepthBuffer[x].wall)], setUp.u[x],
                             static_cast<uint16_t>(lanes.v[x]), static_cast<uint16_t>(lanes.step[x]));
            }
        }
    }
    SampleBlocks(FrameBuffer, lanes, slots);
}
