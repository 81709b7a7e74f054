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
#include "common/processor.h"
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

// Whether the set-up takes the wall's depth on the constant-X line
// through viewX2: when the clipped ends lie closer than 0.001 in view X.
bool ConstantXDepths(const WallRecord& wall) {
    return std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001;
}

// Whether the depth buffer's entries of the wall hold the depths the
// set-up needs: the depth fill chooses the constant-X formula by the
// sentinel slope, and where that choice is the set-up's it is WallDepths
// of the same wall, column and choice, so the same bits.
bool EnteredDepthsServe(const WallRecord& wall) { return ConstantXDepths(wall) == (wall.lineSlope == SentinelSlope); }

// Whether the wall's texture columns run along it: not when its whole ends
// lie within 0.0001 in view X, where every column is texture column 0.
bool TextureColumnsAlong(const WallRecord& wall) {
    return !(std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001);
}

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
    WallDepths(wall, scene, ConstantXDepths(wall), c, 1, &depth);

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
    if (TextureColumnsAlong(wall)) {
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
    __m128i anyEntry = _mm_setzero_si128();
    for (int32_t x = 0; x < ScreenWidth; x += 8) {
        const __m128i eight =
            _mm_packs_epi32(entryWalls(DepthBuffer.entries + x), entryWalls(DepthBuffer.entries + x + 4));
        _mm_store_si128(reinterpret_cast<__m128i*>(entryWall + x), eight);
        anyEntry = _mm_or_si128(anyEntry, eight);
    }
    // A buffer without walls is one run of none.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(anyEntry, _mm_setzero_si128())) == 0xFFFF) {
        out.runs[0] = WallRun{0, 0};
        out.runs[1] = WallRun{ScreenWidth, 0};
        out.count = 1;
        return;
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
// texture column of each column, and bit x % 8 of others[x / 8] set where
// column x is a wall column that is not usual or shows ceiling or floor
// across the horizon.
struct ColumnSetUp {
    alignas(16) int16_t top[ScreenWidth];
    alignas(16) int16_t bottom[ScreenWidth];
    alignas(16) int32_t u[ScreenWidth];
    uint8_t others[ScreenWidth / 8] = {};
};

// A column inside its image is usual; the others (no wall, no rows, or a
// texture column beside the image) are left out of the blocks. The end of
// the usual texture columns lies within the slot's buffer, so below 2^15.
int32_t UsualEnd(const SlotSampling& slot) {
    return slot.imageFits ? static_cast<int32_t>(std::min<int64_t>(slot.width, slot.imageEnd - ImageHeaderBytes)) : 0;
}

// The set-up of a run's columns with the single-column formulas of
// SetUpColumn, each column's operations in their order, the wall's and the
// slot's values taken once for the run and the divisions of the run's
// columns in loops of their own. With entered (the depth buffer, filled
// from the same walls and viewer), the depths are the entries' where they
// serve (EnteredDepthsServe).
void SetUpRunPlain(const World& world, const SceneState& scene, const SlotSampling* slots, const WallRun& run,
                   int32_t end, const DepthBuffer* entered, ColumnLanes& lanes, ColumnSetUp& out) {
    if (run.w == 0) {
        for (int32_t x = run.x0; x < end; ++x) {
            lanes.top[x] = NoRow;
            lanes.bottom[x] = -1;
            lanes.v[x] = lanes.step[x] = lanes.u[x] = 0;
            lanes.slot[x] = NoSlot;
            out.top[x] = out.bottom[x] = 0;
            out.u[x] = 0;
        }
        return;
    }
    const WallRecord& wall = world.WallTable[run.w];
    const int16_t slotNumber = static_cast<int16_t>(SlotOfWall(run.w));
    const SlotSampling& slot = slots[slotNumber];
    const int32_t usualEnd = UsualEnd(slot);
    const int32_t count = end - run.x0;
    const int32_t c0 = run.x0 - CentreColumn;
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;

    float depths[ScreenWidth];
    if (entered != nullptr && EnteredDepthsServe(wall)) {
        for (int32_t n = 0; n < count; ++n) depths[n] = (*entered)[run.x0 + n].depth;
    } else {
        WallDepths(wall, scene, ConstantXDepths(wall), c0, count, depths);
    }
    float sizes[ScreenWidth];
    for (int32_t n = 0; n < count; ++n) sizes[n] = Store((static_cast<double>(depths[n]) - viewerY) / focal);
    int32_t columns[ScreenWidth];
    if (TextureColumnsAlong(wall)) {
        const double width = slot.width;
        const double start = wall.fullX1;
        const double span = static_cast<double>(wall.fullX2) - wall.fullX1;
        for (int32_t n = 0; n < count; ++n) {
            const float hitX = Store(viewerX + (c0 + n) * static_cast<double>(sizes[n]));
            columns[n] = RoundToInt32(width * (static_cast<double>(hitX) - start) / span);
        }
    } else {
        for (int32_t n = 0; n < count; ++n) columns[n] = 0;
    }

    for (int32_t n = 0; n < count; ++n) {
        const int32_t x = run.x0 + n;
        const int16_t c = static_cast<int16_t>(c0 + n);
        int64_t top = static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.topSlope) + wall.topOffset));
        int64_t bottom =
            static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.bottomSlope) + wall.bottomOffset));
        if (top > bottom) std::swap(top, bottom);
        top = std::clamp<int64_t>(top + HorizonRow, 0, LastRow);
        bottom = std::clamp<int64_t>(bottom + HorizonRow, 0, LastRow);
        const float m = sizes[n];
        const float vStart =
            Store((top - HorizonRow) * static_cast<double>(m) + eye - TextureWallHeight + TextureEyeBias);
        const uint16_t v = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(vStart) * 512)));
        const uint16_t step = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(m) * slot.texScale * 512)));
        const int32_t u = columns[n];
        const bool usual = bottom > top && u >= 0 && u < usualEnd;
        lanes.top[x] = static_cast<int16_t>(usual ? top : NoRow);
        lanes.bottom[x] = static_cast<int16_t>(usual ? bottom - 1 : -1);
        lanes.v[x] = static_cast<int16_t>(v);
        lanes.step[x] = static_cast<int16_t>(step);
        lanes.u[x] = static_cast<int16_t>(usual ? u : 0);
        lanes.slot[x] = usual ? slotNumber : NoSlot;
        out.top[x] = static_cast<int16_t>(top);
        out.bottom[x] = static_cast<int16_t>(bottom);
        out.u[x] = u;
        const bool other = !usual || top > HorizonRow || bottom < HorizonRow;
        out.others[x / 8] = static_cast<uint8_t>(out.others[x / 8] | other << (x % 8));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_SET_UP 1

#define WIDE __attribute__((target("avx2"), always_inline)) inline

// A double rounded to the float it is stored as, and back.
WIDE __m256d Stored(__m256d value) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(value)); }
// RoundToInt32 of values other than NaN; NaN gives INT32_MIN.
WIDE __m128i Whole(__m256d value) { return _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_set1_pd(2147483647.0), value)); }
// The low 16 bits of eight 32-bit values.
WIDE __m128i Low16Of(__m128i low, __m128i high) {
    const __m128i mask = _mm_set1_epi32(0xFFFF);
    return _mm_packus_epi32(_mm_and_si128(low, mask), _mm_and_si128(high, mask));
}

// The viewer's values in every lane.
struct ViewLanes {
    __m256d viewerX, viewerY, focal, eye;
};

// One wall's values in every lane, and how its columns are set up.
struct WallLanes {
    __m256d topSlope, topOffset, bottomSlope, bottomOffset;
    __m256d texScale512, width, start, span;
    bool depthEntered, textureColumns;
};

// The set-up of four neighbouring columns c .. c + 3 in three steps, each
// done for every run before the next: m (the size of one screen pixel at
// the hit point, from the depth), then the texture column, then the edge
// rows, the vertical coordinate and its step. The first two hold one
// division each and little that waits on it, so the divisions of many
// columns overlap, which in one step they would not, each column's work
// waiting on the division before it. Every lane does the double operations of
// the single-column formulas in their order and rounds to float where they
// store a float; IEEE arithmetic, division and conversion give each lane
// the bits its column gets on its own. Some roundings take fewer steps:
// - an edge row: RoundToInt32(e) held to -100 .. 99 is e held there first
//   and then rounded, as whole numbers round to themselves (e is never NaN
//   here, from finite edge lines);
// - the 32-bit value of v, the step and u: converting with the current
//   rounding gives RoundToInt32 for values inside the int32 range and
//   INT32_MIN (the value it gives for every other) below it; values from
//   2147483647 on are first brought to 2147483647, with a NaN kept a NaN
//   (the lesser of 2147483647 and NaN is taken as NaN) so that it too
//   converts to INT32_MIN, whose low 16 bits are those of 0, what
//   RoundToInt32 gives NaN. For u, whose whole 32-bit value counts, a NaN
//   is made 0 before;
// - the step: m times texScale is exact in double (two floats), so times
//   512 it equals m times texScale x 512.
// The depths of four columns are four floats from depths on, or, when the
// wall's depths are entered ones, the depth fields of four buffer entries
// (two floats apart).
WIDE __m256d SizeAtHit(const float* depths, const ViewLanes& view, const WallLanes& wall) {
    const __m128 four = wall.depthEntered
                            ? _mm_shuffle_ps(_mm_loadu_ps(depths), _mm_loadu_ps(depths + 4), _MM_SHUFFLE(2, 0, 2, 0))
                            : _mm_loadu_ps(depths);
    return Stored(_mm256_div_pd(_mm256_sub_pd(_mm256_cvtps_pd(four), view.viewerY), view.focal));
}

WIDE __m128i TextureColumn(__m256d c, __m256d m, const ViewLanes& view, const WallLanes& wall) {
    if (!wall.textureColumns) return _mm_setzero_si128();
    const __m256d hitX = Stored(_mm256_add_pd(view.viewerX, _mm256_mul_pd(c, m)));
    __m256d along = _mm256_div_pd(_mm256_mul_pd(wall.width, _mm256_sub_pd(hitX, wall.start)), wall.span);
    along = _mm256_and_pd(along, _mm256_cmp_pd(along, along, _CMP_ORD_Q));
    return Whole(along);
}

// The edge rows (top the lesser), the vertical coordinate and its step as
// 32-bit values.
struct FourColumns {
    __m128i top, bottom, v, step;
};

WIDE FourColumns RowsOfFour(__m256d c, __m256d m, const ViewLanes& view, const WallLanes& wall) {
    const __m256d rowLow = _mm256_set1_pd(-HorizonRow);
    const __m256d rowHigh = _mm256_set1_pd(LastRow - HorizonRow);
    const __m256d top = _mm256_round_pd(
        _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(c, wall.topSlope), wall.topOffset), rowLow), rowHigh),
        _MM_FROUND_CUR_DIRECTION);
    const __m256d bottom = _mm256_round_pd(
        _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(_mm256_mul_pd(c, wall.bottomSlope), wall.bottomOffset), rowLow),
                      rowHigh),
        _MM_FROUND_CUR_DIRECTION);
    const __m256d topRow = _mm256_min_pd(top, bottom);
    FourColumns four;
    four.top = _mm_add_epi32(_mm256_cvttpd_epi32(topRow), _mm_set1_epi32(HorizonRow));
    four.bottom = _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_max_pd(top, bottom)), _mm_set1_epi32(HorizonRow));
    const __m256d vStart = Stored(_mm256_add_pd(
        _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(topRow, m), view.eye), _mm256_set1_pd(TextureWallHeight)),
        _mm256_set1_pd(TextureEyeBias)));
    four.v = Whole(_mm256_mul_pd(vStart, _mm256_set1_pd(512.0)));
    four.step = Whole(_mm256_mul_pd(m, wall.texScale512));
    return four;
}

// Eight neighbouring columns' lanes and set-up.
struct GroupLanes {
    __m128i top, bottom, v, step, u, slot;
    __m128i edgeTop, edgeBottom, edgeULow, edgeUHigh;
    uint32_t others;
};

WIDE __m128i Merged(__m128i fresh, const int16_t* lane, __m128i keep) {
    return _mm_blendv_epi8(fresh, _mm_load_si128(reinterpret_cast<const __m128i*>(lane)), keep);
}
WIDE __m128i Merged(__m128i fresh, const int32_t* lane, __m128i keep) {
    return _mm_blendv_epi8(fresh, _mm_load_si128(reinterpret_cast<const __m128i*>(lane)), keep);
}
WIDE void Store(int16_t* lane, __m128i values) { _mm_store_si128(reinterpret_cast<__m128i*>(lane), values); }
WIDE void Store(int32_t* lane, __m128i values) { _mm_store_si128(reinterpret_cast<__m128i*>(lane), values); }

// The group of columns x .. x + 7 written from column first on (first - x
// = 0 .. 7 columns of the group are kept as they are), and its others bits
// up to column end.
WIDE void StoreGroup(int32_t x, int32_t first, int32_t end, GroupLanes group, ColumnLanes& lanes, ColumnSetUp& out) {
    const int32_t kept = std::max(first - x, 0);
    if (kept > 0) {
        const __m128i keep16 =
            _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<int16_t>(kept)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        group.top = Merged(group.top, lanes.top + x, keep16);
        group.bottom = Merged(group.bottom, lanes.bottom + x, keep16);
        group.v = Merged(group.v, lanes.v + x, keep16);
        group.step = Merged(group.step, lanes.step + x, keep16);
        group.u = Merged(group.u, lanes.u + x, keep16);
        group.slot = Merged(group.slot, lanes.slot + x, keep16);
        group.edgeTop = Merged(group.edgeTop, out.top + x, keep16);
        group.edgeBottom = Merged(group.edgeBottom, out.bottom + x, keep16);
        group.edgeULow = Merged(group.edgeULow, out.u + x, _mm_unpacklo_epi16(keep16, keep16));
        group.edgeUHigh = Merged(group.edgeUHigh, out.u + x + 4, _mm_unpackhi_epi16(keep16, keep16));
    }
    Store(lanes.top + x, group.top);
    Store(lanes.bottom + x, group.bottom);
    Store(lanes.v + x, group.v);
    Store(lanes.step + x, group.step);
    Store(lanes.u + x, group.u);
    Store(lanes.slot + x, group.slot);
    Store(out.top + x, group.edgeTop);
    Store(out.bottom + x, group.edgeBottom);
    Store(out.u + x, group.edgeULow);
    Store(out.u + x + 4, group.edgeUHigh);
    const uint32_t shown = (0xFFu << kept) & (end - x >= 8 ? 0xFFu : (1u << (end - x)) - 1);
    out.others[x / 8] = static_cast<uint8_t>(out.others[x / 8] | (group.others & shown));
}

// All ones in the 64-bit lanes of the columns x0 .. x0 + 3 before first.
WIDE __m256i Before(int32_t x0, int32_t first) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(first - x0), _mm256_setr_epi64x(0, 1, 2, 3));
}

// Runs whose edge lines are all finite are set up side by side.
bool EdgesFinite(const WallRecord& wall) {
    return std::isfinite(wall.topSlope) && std::isfinite(wall.topOffset) && std::isfinite(wall.bottomSlope) &&
           std::isfinite(wall.bottomOffset);
}

// With depths from the buffer, a run reads the depths entered there where
// they serve (EnteredDepthsServe).
WIDE WallLanes LanesOfWall(const WallRecord& record, const SlotSampling& slot, bool depthsFromBuffer) {
    WallLanes wall;
    wall.topSlope = _mm256_set1_pd(record.topSlope);
    wall.topOffset = _mm256_set1_pd(record.topOffset);
    wall.bottomSlope = _mm256_set1_pd(record.bottomSlope);
    wall.bottomOffset = _mm256_set1_pd(record.bottomOffset);
    wall.depthEntered = depthsFromBuffer && EnteredDepthsServe(record);
    wall.texScale512 = _mm256_set1_pd(static_cast<double>(slot.texScale) * 512);
    wall.textureColumns = TextureColumnsAlong(record);
    wall.width = _mm256_set1_pd(slot.width);
    wall.start = _mm256_set1_pd(record.fullX1);
    wall.span = _mm256_set1_pd(static_cast<double>(record.fullX2) - record.fullX1);
    return wall;
}

// The columns of every run in groups, each group the aligned one that
// holds them: a run's first group keeps the columns before the run, and
// its last group's columns past the run are written again by the next run.
// Runs whose edge lines are not finite are set up one column at a time.
__attribute__((target("avx2"))) void SetUpRunsWide(const World& world, const SceneState& scene,
                                                   const DepthBuffer& DepthBuffer, bool depthsFromBuffer,
                                                   const SlotSampling* slots, const ColumnRuns& runs,
                                                   ColumnLanes& lanes, ColumnSetUp& out) {
    ViewLanes view;
    view.viewerX = _mm256_set1_pd(scene.playerX);
    view.viewerY = _mm256_set1_pd(scene.playerY);
    view.focal = _mm256_set1_pd(scene.focalLength);
    view.eye = _mm256_set1_pd(scene.eyeHeight);
    const __m128i horizon = _mm_set1_epi16(HorizonRow);
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(-1);
    const float* const entryDepths = reinterpret_cast<const float*>(DepthBuffer.entries);
    // The depths WallDepths works out for runs that do not read entered
    // ones, then m and the texture column of every wall column, by screen
    // column.
    alignas(16) float depths[ScreenWidth];
    alignas(32) double sizes[ScreenWidth];
    alignas(16) int32_t columns[ScreenWidth];

    GroupLanes gap;
    gap.top = _mm_set1_epi16(NoRow);
    gap.bottom = all;
    gap.v = gap.step = gap.u = gap.slot = gap.edgeTop = gap.edgeBottom = gap.edgeULow = gap.edgeUHigh = zero;
    gap.others = 0;

    // First m of every column, then its texture column, four at a time, a
    // run's first four keeping the columns before it; columns without a
    // wall, and the runs set up one by one, get zeros. Each of the two has
    // one division a column, which with little else waiting on it keeps
    // the divider busy.
    for (int32_t r = 0; r < runs.count; ++r) {
        const WallRun& run = runs.runs[r];
        const int32_t end = runs.runs[r + 1].x0;
        const int32_t x0 = run.x0 & -4;
        const __m256d keep = _mm256_castsi256_pd(Before(x0, run.x0));
        if (run.w == 0 || !EdgesFinite(world.WallTable[run.w])) {
            _mm256_store_pd(sizes + x0, _mm256_and_pd(keep, _mm256_load_pd(sizes + x0)));
            for (int32_t x = x0 + 4; x < end; x += 4) _mm256_store_pd(sizes + x, _mm256_setzero_pd());
            continue;
        }
        const WallRecord& record = world.WallTable[run.w];
        const WallLanes wall = LanesOfWall(record, slots[SlotOfWall(run.w)], depthsFromBuffer);
        // Whole groups of four: the columns before the run are blended away,
        // and those past it lie on the screen (x0 and the screen's width
        // are multiples of four).
        if (!wall.depthEntered) {
            WallDepths(record, scene, ConstantXDepths(record), x0 - CentreColumn, (end - x0 + 3) & -4, depths + x0);
        }
        const auto depthsAt = [&](int32_t x) { return wall.depthEntered ? entryDepths + 2 * x : depths + x; };
        _mm256_store_pd(sizes + x0,
                        _mm256_blendv_pd(SizeAtHit(depthsAt(x0), view, wall), _mm256_load_pd(sizes + x0), keep));
        for (int32_t x = x0 + 4; x < end; x += 4) _mm256_store_pd(sizes + x, SizeAtHit(depthsAt(x), view, wall));
    }
    for (int32_t r = 0; r < runs.count; ++r) {
        const WallRun& run = runs.runs[r];
        const int32_t end = runs.runs[r + 1].x0;
        const int32_t x0 = run.x0 & -4;
        const __m256i keep64 = Before(x0, run.x0);
        const __m128i keep =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(keep64, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
        __m128i* const to = reinterpret_cast<__m128i*>(columns + x0);
        if (run.w == 0 || !EdgesFinite(world.WallTable[run.w])) {
            _mm_store_si128(to, _mm_and_si128(keep, _mm_load_si128(to)));
            for (int32_t x = x0 + 4; x < end; x += 4) _mm_store_si128(reinterpret_cast<__m128i*>(columns + x), zero);
            continue;
        }
        const WallLanes wall = LanesOfWall(world.WallTable[run.w], slots[SlotOfWall(run.w)], depthsFromBuffer);
        __m256d c = _mm256_add_pd(_mm256_set1_pd(x0 - CentreColumn), _mm256_setr_pd(0, 1, 2, 3));
        _mm_store_si128(
            to, _mm_blendv_epi8(TextureColumn(c, _mm256_load_pd(sizes + x0), view, wall), _mm_load_si128(to), keep));
        for (int32_t x = x0 + 4; x < end; x += 4) {
            c = _mm256_add_pd(c, _mm256_set1_pd(4));
            _mm_store_si128(reinterpret_cast<__m128i*>(columns + x),
                            TextureColumn(c, _mm256_load_pd(sizes + x), view, wall));
        }
    }

    // Then the rest, eight columns at a time.
    for (int32_t r = 0; r < runs.count; ++r) {
        const WallRun& run = runs.runs[r];
        const int32_t end = runs.runs[r + 1].x0;
        const int32_t x0 = run.x0 & -8;
        if (run.w == 0) {
            for (int32_t x = x0; x < end; x += 8) StoreGroup(x, run.x0, end, gap, lanes, out);
            continue;
        }
        const WallRecord& record = world.WallTable[run.w];
        if (!EdgesFinite(record)) {
            SetUpRunPlain(world, scene, slots, run, end, depthsFromBuffer ? &DepthBuffer : nullptr, lanes, out);
            continue;
        }
        const int16_t slotNumber = static_cast<int16_t>(SlotOfWall(run.w));
        const SlotSampling& slot = slots[slotNumber];
        const WallLanes wall = LanesOfWall(record, slot, depthsFromBuffer);
        const __m128i usualEnd = _mm_set1_epi16(static_cast<int16_t>(std::min<int32_t>(UsualEnd(slot), INT16_MAX)));
        const __m128i slotLanes = _mm_set1_epi16(slotNumber);
        __m256d c = _mm256_add_pd(_mm256_set1_pd(x0 - CentreColumn), _mm256_setr_pd(0, 1, 2, 3));
        for (int32_t x = x0; x < end; x += 8, c = _mm256_add_pd(c, _mm256_set1_pd(8))) {
            const FourColumns low = RowsOfFour(c, _mm256_load_pd(sizes + x), view, wall);
            const FourColumns high =
                RowsOfFour(_mm256_add_pd(c, _mm256_set1_pd(4)), _mm256_load_pd(sizes + x + 4), view, wall);
            const __m128i lowU = _mm_load_si128(reinterpret_cast<const __m128i*>(columns + x));
            const __m128i highU = _mm_load_si128(reinterpret_cast<const __m128i*>(columns + x + 4));
            GroupLanes group;
            group.edgeTop = _mm_packs_epi32(low.top, high.top);
            group.edgeBottom = _mm_packs_epi32(low.bottom, high.bottom);
            group.edgeULow = lowU;
            group.edgeUHigh = highU;
            // A texture column from 2^15 on saturates to 2^15 - 1, beyond
            // every usual one.
            const __m128i u = _mm_packs_epi32(lowU, highU);
            const __m128i usual =
                _mm_and_si128(_mm_andnot_si128(_mm_cmpgt_epi16(zero, u), _mm_cmpgt_epi16(usualEnd, u)),
                              _mm_cmpgt_epi16(group.edgeBottom, group.edgeTop));
            group.top = _mm_blendv_epi8(_mm_set1_epi16(NoRow), group.edgeTop, usual);
            group.bottom = _mm_blendv_epi8(all, _mm_add_epi16(group.edgeBottom, all), usual);
            group.v = Low16Of(low.v, high.v);
            group.step = Low16Of(low.step, high.step);
            group.u = _mm_and_si128(usual, u);
            group.slot = _mm_and_si128(usual, slotLanes);
            const __m128i across =
                _mm_or_si128(_mm_cmpgt_epi16(group.edgeTop, horizon), _mm_cmpgt_epi16(horizon, group.edgeBottom));
            const __m128i other = _mm_or_si128(_mm_andnot_si128(usual, all), across);
            group.others = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(other, zero)));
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
    if (options.lanes == SetUpLanes::Widest && ProcessorHasAvx2()) {
        SetUpRunsWide(world, scene, DepthBuffer, options.depths == ColumnDepths::FromBuffer, slots, runs, lanes, setUp);
    } else
#endif
    {
        for (int32_t r = 0; r < runs.count; ++r) {
            SetUpRunPlain(world, scene, slots, runs.runs[r], runs.runs[r + 1].x0,
                          options.depths == ColumnDepths::FromBuffer ? &DepthBuffer : nullptr, lanes, setUp);
        }
    }

    // The wall columns left out of the blocks are sampled one by one, and
    // the ceiling or floor rows a wall column shows across the horizon are
    // filled in.
    for (int32_t block = 0; block < ScreenWidth / 8; ++block) {
        for (uint32_t bits = setUp.others[block]; bits != 0; bits &= bits - 1) {
            const int32_t x = block * 8 + std::countr_zero(bits);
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
