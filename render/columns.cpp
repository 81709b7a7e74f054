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

// The floating-point set-up of columns c0 .. c0 + count - 1, all owned by
// wall w, whose first texture rows are tops[0 .. count - 1]: per column the
// texture column before rounding, the start of the vertical coordinate and
// its step, both times 512 before rounding. Each loop does the same double
// operations in the same order as the single-column formulas and rounds to
// float where they store a float, so every lane gives the bits that column
// would get on its own; written as plain loops over arrays, they run as
// vector code (IEEE division and rounding are exact there too).
constexpr int32_t MaxRun = 320;
struct RunValues {
    double u[MaxRun];
    double v[MaxRun];
    double step[MaxRun];
};

void SetUpRun(const World& world, const SceneState& scene, int32_t c0, int32_t count, int16_t w,
              const int16_t* tops, const SlotSampling& slot, RunValues& out) {
    const WallRecord& wall = world.WallTable[w];
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;
    const double texScale = slot.texScale;

    // The depth of the wall on each column: the constant-X line through
    // viewX2 when the clipped ends lie closer than 0.001 in view X,
    // otherwise the wall's line.
    float depth[MaxRun];
    WallDepths(wall, scene, std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001, c0, count, depth);

    // m, the size of one screen pixel at the hit point, and from it the
    // vertical coordinate's start and step and the view X of the hit.
    float hitX[MaxRun];
    for (int32_t n = 0; n < count; ++n) {
        const float m = Store((static_cast<double>(depth[n]) - viewerY) / focal);
        hitX[n] = Store(viewerX + (c0 + n) * static_cast<double>(m));
        const float vStart =
            Store((tops[n] - HorizonRow) * static_cast<double>(m) + eye - TextureWallHeight + TextureEyeBias);
        out.v[n] = static_cast<double>(vStart) * 512;
        out.step[n] = static_cast<double>(m) * texScale * 512;
    }

    // Texture column 0 lies at the wall's first endpoint and column W at its
    // second, measured on the whole wall even when it was clipped.
    if (std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001) {
        for (int32_t n = 0; n < count; ++n) out.u[n] = 0.0;
    } else {
        const double width = slot.width;
        const double start = wall.fullX1;
        const double span = static_cast<double>(wall.fullX2) - wall.fullX1;
        for (int32_t n = 0; n < count; ++n) out.u[n] = width * (static_cast<double>(hitX[n]) - start) / span;
    }
}


// The rounded texture column, vertical start and step of one set-up column.
void SampleSetUpColumn(uint8_t* FrameBuffer, int16_t c, int16_t top, int32_t rows, const SlotSampling& slot,
                       const RunValues& run, int32_t n) {
    const int32_t u = RoundToInt32(run.u[n]);
    const uint16_t v = static_cast<uint16_t>(Low16(RoundToInt32(run.v[n])));
    const uint16_t step = static_cast<uint16_t>(Low16(RoundToInt32(run.step[n])));
    SampleColumn(FrameBuffer, c, top, rows, slot, u, v, step);
}

int SlotOfWall(int16_t w) { return w % 6 + 1; }

}  // namespace

void DrawWallSpan(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const TextureSet& textures,
                  int16_t c, int16_t top, int16_t bottom, int16_t w) {
    SlotSampling slot;
    PrepareSlot(textures, SlotOfWall(w), slot);
    RunValues run;
    SetUpRun(world, scene, c, 1, w, &top, slot, run);
    SampleSetUpColumn(FrameBuffer, c, top, bottom - top + 1, slot, run, 0);
}

namespace {

// Two neighbouring columns side by side, in the two lanes of an SSE2
// register where there is one (else a pair of doubles). Every lane does the
// double operations of the single-column formulas in their order, and
// rounds to float where they store a float; IEEE arithmetic, division and
// conversion give each lane the bits its column gets on its own.
constexpr int32_t SetUpLanes = 2;
#if defined(__SSE2__) && defined(__x86_64__)
struct Pair {
    __m128d lanes;
};
inline Pair Both(double value) { return {_mm_set1_pd(value)}; }
inline Pair Lanes(double first, double second) { return {_mm_set_pd(second, first)}; }
inline Pair operator+(Pair a, Pair b) { return {_mm_add_pd(a.lanes, b.lanes)}; }
inline Pair operator-(Pair a, Pair b) { return {_mm_sub_pd(a.lanes, b.lanes)}; }
inline Pair operator*(Pair a, Pair b) { return {_mm_mul_pd(a.lanes, b.lanes)}; }
inline Pair operator/(Pair a, Pair b) { return {_mm_div_pd(a.lanes, b.lanes)}; }
// The lesser and the greater of each lane (neither is NaN).
inline Pair Least(Pair a, Pair b) { return {_mm_min_pd(a.lanes, b.lanes)}; }
inline Pair Most(Pair a, Pair b) { return {_mm_max_pd(a.lanes, b.lanes)}; }
// Each lane rounded to its float, as Store does.
inline Pair Stored(Pair value) { return {_mm_cvtps_pd(_mm_cvtpd_ps(value.lanes))}; }
// RoundToInt32 held to low .. high, as doubles: inside the int32 limits the
// same sum of 1.5 x 2^52 and its removal; beyond them the sum still lies
// beyond the limit it passed, as rounding keeps the order of values, and is
// held there. The minimum and maximum take the bound when the value is NaN,
// which is then masked to 0.
inline Pair HeldRounded(Pair value, double low, double high) {
    const __m128d shifter = _mm_set1_pd(6755399441055744.0);
    __m128d rounded = _mm_sub_pd(_mm_add_pd(value.lanes, shifter), shifter);
    rounded = _mm_min_pd(_mm_max_pd(rounded, _mm_set1_pd(low)), _mm_set1_pd(high));
    return {_mm_and_pd(rounded, _mm_cmpord_pd(value.lanes, value.lanes))};
}
// Lanes holding whole numbers within int32, stored as two int32.
inline void StoreWhole(int32_t* to, Pair value) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_cvttpd_epi32(value.lanes));
}
#else
struct Pair {
    double lanes[2];
};
inline Pair Both(double value) { return {{value, value}}; }
inline Pair Lanes(double first, double second) { return {{first, second}}; }
inline Pair operator+(Pair a, Pair b) { return {{a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1]}}; }
inline Pair operator-(Pair a, Pair b) { return {{a.lanes[0] - b.lanes[0], a.lanes[1] - b.lanes[1]}}; }
inline Pair operator*(Pair a, Pair b) { return {{a.lanes[0] * b.lanes[0], a.lanes[1] * b.lanes[1]}}; }
inline Pair operator/(Pair a, Pair b) { return {{a.lanes[0] / b.lanes[0], a.lanes[1] / b.lanes[1]}}; }
inline Pair Least(Pair a, Pair b) { return {{std::min(a.lanes[0], b.lanes[0]), std::min(a.lanes[1], b.lanes[1])}}; }
inline Pair Most(Pair a, Pair b) { return {{std::max(a.lanes[0], b.lanes[0]), std::max(a.lanes[1], b.lanes[1])}}; }
inline Pair Stored(Pair value) { return {{Store(value.lanes[0]), Store(value.lanes[1])}}; }
inline Pair HeldRounded(Pair value, double low, double high) {
    const auto held = [low, high](double x) {
        return static_cast<double>(std::clamp<int64_t>(RoundToInt32(x), static_cast<int64_t>(low),
                                                       static_cast<int64_t>(high)));
    };
    return {{held(value.lanes[0]), held(value.lanes[1])}};
}
inline void StoreWhole(int32_t* to, Pair value) {
    to[0] = static_cast<int32_t>(value.lanes[0]);
    to[1] = static_cast<int32_t>(value.lanes[1]);
}
#endif
inline Pair operator+(Pair a, double b) { return a + Both(b); }
inline Pair operator-(Pair a, double b) { return a - Both(b); }
inline Pair operator*(Pair a, double b) { return a * Both(b); }
inline Pair operator/(Pair a, double b) { return a / Both(b); }
inline Pair operator+(double a, Pair b) { return Both(a) + b; }
inline Pair operator-(double a, Pair b) { return Both(a) - b; }
inline Pair operator*(double a, Pair b) { return Both(a) * b; }
inline Pair operator/(double a, Pair b) { return Both(a) / b; }

#if defined(__SSE2__) && defined(__x86_64__)
inline Pair LoadPair(const double* from) { return {_mm_loadu_pd(from)}; }
inline void StorePair(double* to, Pair value) { _mm_storeu_pd(to, value.lanes); }
// Two int32 as doubles.
inline Pair LoadWhole(const int32_t* from) {
    return {_mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)))};
}
#else
inline Pair LoadPair(const double* from) { return {{from[0], from[1]}}; }
inline void StorePair(double* to, Pair value) {
    to[0] = value.lanes[0];
    to[1] = value.lanes[1];
}
inline Pair LoadWhole(const int32_t* from) { return {{static_cast<double>(from[0]), static_cast<double>(from[1])}}; }
#endif

inline void StoreRounded(int32_t* to, Pair value) { StoreWhole(to, HeldRounded(value, -2147483648.0, 2147483647.0)); }

// The set-up of every column, by screen column (one more at the end for the
// last pair): the first texture row and the row after the last (the edge
// rows, the lesser first), the texture column, the vertical coordinate and
// its step (rounded, as 32-bit values), the end of the texture columns that
// are sampled in blocks, and on the way the wall's depth, the view X of the
// hit and the slot's texture rows per unit of height. A column without a
// wall holds zeros.
struct ColumnSetUp {
    alignas(16) int32_t top[ScreenWidth + SetUpLanes];
    alignas(16) int32_t bottom[ScreenWidth + SetUpLanes];
    alignas(16) int32_t u[ScreenWidth + SetUpLanes];
    alignas(16) int32_t v[ScreenWidth + SetUpLanes];
    alignas(16) int32_t step[ScreenWidth + SetUpLanes];
    alignas(16) int32_t usualEnd[ScreenWidth + SetUpLanes];
    alignas(16) int16_t slot[ScreenWidth + SetUpLanes];
    alignas(16) double depth[ScreenWidth + SetUpLanes];
    alignas(16) double hitX[ScreenWidth + SetUpLanes];
    alignas(16) double texScale[ScreenWidth + SetUpLanes];
};

// The set-up is done in three sweeps over the screen, each a short loop of
// operations on neighbouring columns that do not wait on each other, so the
// divisions of many columns are under way at once: the edge rows and the
// depth per wall run, then the vertical coordinate over every column (it
// needs only the viewer), then the texture column per wall run. A sweep
// over a run works two columns a step and may set up one column past the
// run; the run that owns it is set up after it in the same sweep, and past
// the screen's last column lies the spare one.
struct WallRun {
    int32_t x0;
    int32_t count;
    int16_t w;
};

void ClearSetUp(int32_t x0, int32_t count, ColumnSetUp& out) {
    for (int32_t x = x0; x < x0 + count; ++x) {
        out.top[x] = out.bottom[x] = out.u[x] = out.v[x] = out.step[x] = out.usualEnd[x] = 0;
        out.slot[x] = NoSlot;
        out.depth[x] = out.hitX[x] = out.texScale[x] = 0.0;
    }
}

// The edge rows and the depth of columns x0 .. x0 + count - 1 of wall w:
// the depth (as WallDepths gives it) on the constant-X line through viewX2
// or on the wall's line.
template <bool ConstantX>
void SetUpEdgesAndDepths(const WallRecord& wall, const SceneState& scene, const SlotSampling& slot,
                         int16_t slotNumber, int32_t x0, int32_t count, ColumnSetUp& out) {
    const double topSlope = wall.topSlope;
    const double topOffset = wall.topOffset;
    const double bottomSlope = wall.bottomSlope;
    const double bottomOffset = wall.bottomOffset;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double reach = focal * (static_cast<double>(wall.viewX2) - scene.playerX);
    const double depthBase = wall.depthBase;
    const double depthStep = wall.depthStep;
    const double lineSlope = wall.lineSlope;
    const double texScale = slot.texScale;
    const int32_t usualEnd =
        slot.imageFits ? static_cast<int32_t>(std::min<int64_t>(slot.width, slot.imageEnd - ImageHeaderBytes)) : 0;
    for (int32_t n = 0; n < count; n += SetUpLanes) {
        const int32_t x = x0 + n;
        const double first = x - CentreColumn;
        const Pair c = Lanes(first, first + 1);
        // The edge rows: RoundToInt32(edge) + 100 held to rows 0 .. 199.
        const Pair topEdge = HeldRounded(c * topSlope + topOffset, -HorizonRow, LastRow - HorizonRow);
        const Pair bottomEdge = HeldRounded(c * bottomSlope + bottomOffset, -HorizonRow, LastRow - HorizonRow);
        StoreWhole(out.top + x, Least(topEdge, bottomEdge) + HorizonRow);
        StoreWhole(out.bottom + x, Most(topEdge, bottomEdge) + HorizonRow);
        if constexpr (ConstantX) {
            StorePair(out.depth + x, Stored(viewerY + reach / (c + 0.001)));
        } else {
            StorePair(out.depth + x, Stored((depthBase - c * depthStep) / (focal - c * lineSlope + 0.001)));
        }
        StorePair(out.texScale + x, Both(texScale));
        out.usualEnd[x] = usualEnd;
        out.usualEnd[x + 1] = usualEnd;
        out.slot[x] = slotNumber;
        out.slot[x + 1] = slotNumber;
    }
}

// Over every column: m, the size of one screen pixel at the hit point, and
// from it the view X of the hit and the vertical coordinate's start and
// step.
void SetUpVertical(const SceneState& scene, ColumnSetUp& out) {
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;
    for (int32_t x = 0; x < ScreenWidth; x += SetUpLanes) {
        const double first = x - CentreColumn;
        const Pair c = Lanes(first, first + 1);
        const Pair m = Stored((LoadPair(out.depth + x) - viewerY) / focal);
        StorePair(out.hitX + x, Stored(viewerX + c * m));
        const Pair vStart = Stored((LoadWhole(out.top + x) - HorizonRow) * m + eye - TextureWallHeight + TextureEyeBias);
        StoreRounded(out.v + x, vStart * 512);
        StoreRounded(out.step + x, m * LoadPair(out.texScale + x) * 512);
    }
}

// The texture columns of columns x0 .. x0 + count - 1 of wall w: column 0
// lies at the wall's first endpoint and column W at its second, measured on
// the whole wall even when it was clipped.
void SetUpTextureColumns(const WallRecord& wall, const SlotSampling& slot, int32_t x0, int32_t count,
                         ColumnSetUp& out) {
    if (std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001) {
        for (int32_t x = x0; x < x0 + count; ++x) out.u[x] = 0;
        return;
    }
    const double width = slot.width;
    const double start = wall.fullX1;
    const double span = static_cast<double>(wall.fullX2) - wall.fullX1;
    for (int32_t n = 0; n < count; n += SetUpLanes) {
        const int32_t x = x0 + n;
        StoreRounded(out.u + x, width * (LoadPair(out.hitX + x) - start) / span);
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
// so it is never written. The set-up is done for each run of neighbouring
// columns of one wall at a time (DrawWallRun), as loops over the run's
// columns; the columns inside their images are sampled last, in blocks of
// eight (SampleBlock).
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
    int16_t walls[ScreenWidth];
    int16_t anyWall = 0;
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        const int16_t w = DepthBuffer[x].wall;
        walls[x] = WallTable[w].behind ? 0 : w;
        anyWall |= walls[x];
    }
    if (anyWall == 0) return;

    SlotSampling slots[7];
    PrepareNoSlot(slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

    ColumnSetUp setUp;
    WallRun runs[ScreenWidth];
    int32_t runCount = 0;
    for (int32_t x = 0; x < ScreenWidth;) {
        const int16_t w = walls[x];
        int32_t end = x + 1;
        while (end < ScreenWidth && walls[end] == w) ++end;
        if (w != 0) {
            const WallRecord& wall = WallTable[w];
            const int16_t slot = static_cast<int16_t>(SlotOfWall(w));
            if (std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001) {
                SetUpEdgesAndDepths<true>(wall, scene, slots[slot], slot, x, end - x, setUp);
            } else {
                SetUpEdgesAndDepths<false>(wall, scene, slots[slot], slot, x, end - x, setUp);
            }
            runs[runCount++] = WallRun{x, end - x, w};
        } else {
            ClearSetUp(x, end - x, setUp);
        }
        x = end;
    }
    SetUpVertical(scene, setUp);
    for (int32_t r = 0; r < runCount; ++r) {
        const WallRun& run = runs[r];
        SetUpTextureColumns(WallTable[run.w], slots[SlotOfWall(run.w)], run.x0, run.count, setUp);
    }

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
    for (int32_t x = 0; x < ScreenWidth; x += BlockColumns) SampleBlock(FrameBuffer, x, lanes, slots);
}
