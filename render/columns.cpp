// The column rasteriser: every column of the off-screen frame gets ceiling,
// a vertical strip of its nearest wall's texture, and floor. All floating
// point happens once per column, here; per pixel there is a 16-bit
// fixed-point step (9 fraction bits), a shift and a look-up of the texture
// row (render/column_samples). DrawColumns gives the picture of the plain
// column-by-column pass in a cheaper order; the comments at each fast path
// say why the bytes agree.
#include "render/columns.h"

#include <algorithm>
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

// The row an edge of a wall falls on: RoundToInt32(edge) + 100, held to the
// screen's rows 0 .. 199.
inline int16_t EdgeRow(double edge) {
    return static_cast<int16_t>(std::clamp<int64_t>(int64_t{RoundToInt32(edge)} + HorizonRow, 0, LastRow));
}

#if defined(__SSE2__) && defined(__x86_64__)
// RoundToInt32 of two lanes held to low .. high, as doubles: inside the
// int32 limits the same sum of 1.5 x 2^52 and its removal; beyond them the
// sum still lies beyond the limit it passed, as rounding keeps the order of
// values, and is held there (so holding the rounded edge to -100 .. 99 and
// adding 100 gives EdgeRow). The minimum and maximum take the bound when the
// value is NaN, which is then masked to 0.
inline __m128d HeldRounded2(__m128d value, double low, double high) {
    constexpr double RoundingShifter = 6755399441055744.0;
    const __m128d shifter = _mm_set1_pd(RoundingShifter);
    __m128d rounded = _mm_sub_pd(_mm_add_pd(value, shifter), shifter);
    rounded = _mm_min_pd(_mm_max_pd(rounded, _mm_set1_pd(low)), _mm_set1_pd(high));
    return _mm_and_pd(rounded, _mm_cmpord_pd(value, value));
}

// The two int32 values of two lanes holding whole numbers within int32.
inline uint64_t Int32Pair(__m128d value) { return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_cvttpd_epi32(value))); }
#endif

// Columns x0 .. x0 + count - 1, all showing wall w: their edge rows, the
// ceiling or floor they show across the horizon, the texture set-up, and
// either their lanes for the block pass or, off the usual path, their
// samples at once.
void DrawWallRun(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const SlotSampling& slot,
                 int16_t slotNumber, int32_t x0, int32_t count, int16_t w, ColumnLanes& lanes) {
    const WallRecord& wall = world.WallTable[w];
    const int32_t c0 = x0 - CentreColumn;
    int16_t tops[MaxRun];
    int16_t bottoms[MaxRun];
    {
        const double topSlope = wall.topSlope;
        const double topOffset = wall.topOffset;
        const double bottomSlope = wall.bottomSlope;
        const double bottomOffset = wall.bottomOffset;
        int32_t n = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        for (; n + 2 <= count; n += 2) {
            const __m128d c = _mm_set_pd(c0 + n + 1, c0 + n);
            const __m128d top = HeldRounded2(_mm_add_pd(_mm_mul_pd(c, _mm_set1_pd(topSlope)), _mm_set1_pd(topOffset)),
                                             -HorizonRow, LastRow - HorizonRow);
            const __m128d bottom =
                HeldRounded2(_mm_add_pd(_mm_mul_pd(c, _mm_set1_pd(bottomSlope)), _mm_set1_pd(bottomOffset)), -HorizonRow,
                             LastRow - HorizonRow);
            const __m128d horizon = _mm_set1_pd(HorizonRow);
            const uint64_t firsts = Int32Pair(_mm_add_pd(_mm_min_pd(top, bottom), horizon));
            const uint64_t lasts = Int32Pair(_mm_add_pd(_mm_max_pd(top, bottom), horizon));
            tops[n] = static_cast<int16_t>(firsts);
            tops[n + 1] = static_cast<int16_t>(firsts >> 32);
            bottoms[n] = static_cast<int16_t>(lasts);
            bottoms[n + 1] = static_cast<int16_t>(lasts >> 32);
        }
#endif
        for (; n < count; ++n) {
            const double c = c0 + n;
            const int16_t top = EdgeRow(c * topSlope + topOffset);
            const int16_t bottom = EdgeRow(c * bottomSlope + bottomOffset);
            tops[n] = std::min(top, bottom);
            bottoms[n] = std::max(top, bottom);
        }
    }
    for (int32_t n = 0; n < count; ++n) {
        const int16_t c = static_cast<int16_t>(c0 + n);
        if (tops[n] > HorizonRow) FillColumnSpan(FrameBuffer, c, HorizonRow, tops[n] - 1, CeilingColour);
        if (bottoms[n] < HorizonRow) FillColumnSpan(FrameBuffer, c, bottoms[n], HorizonRow - 1, FloorColour);
    }

    RunValues run;
    SetUpRun(world, scene, c0, count, w, tops, slot, run);
    int32_t us[MaxRun];
    int16_t vs[MaxRun];
    int16_t steps[MaxRun];
    {
        int32_t n = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        for (; n + 2 <= count; n += 2) {
            const uint64_t uPair = Int32Pair(HeldRounded2(_mm_loadu_pd(run.u + n), -2147483648.0, 2147483647.0));
            const uint64_t vPair = Int32Pair(HeldRounded2(_mm_loadu_pd(run.v + n), -2147483648.0, 2147483647.0));
            const uint64_t stepPair = Int32Pair(HeldRounded2(_mm_loadu_pd(run.step + n), -2147483648.0, 2147483647.0));
            us[n] = static_cast<int32_t>(static_cast<uint32_t>(uPair));
            us[n + 1] = static_cast<int32_t>(static_cast<uint32_t>(uPair >> 32));
            vs[n] = static_cast<int16_t>(vPair);
            vs[n + 1] = static_cast<int16_t>(vPair >> 32);
            steps[n] = static_cast<int16_t>(stepPair);
            steps[n + 1] = static_cast<int16_t>(stepPair >> 32);
        }
#endif
        for (; n < count; ++n) {
            us[n] = RoundToInt32(run.u[n]);
            vs[n] = Low16(RoundToInt32(run.v[n]));
            steps[n] = Low16(RoundToInt32(run.step[n]));
        }
    }

    // On the usual path a column's texture column lies inside an image
    // that lies wholly inside its slot's buffer.
    const int64_t usualEnd = slot.imageFits ? std::min<int64_t>(slot.width, slot.imageEnd - ImageHeaderBytes) : 0;
    int32_t n = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    {
        const __m128i noRow = _mm_set1_epi16(NoRow);
        const __m128i one = _mm_set1_epi16(1);
        const __m128i slotLanes = _mm_set1_epi16(slotNumber);
        const __m128i ends = _mm_set1_epi32(static_cast<int32_t>(usualEnd));
        const __m128i zero = _mm_setzero_si128();
        const auto inside = [&](__m128i u) {
            return _mm_andnot_si128(_mm_cmplt_epi32(u, zero), _mm_cmplt_epi32(u, ends));
        };
        const auto load = [](const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); };
        const auto store = [](int16_t* to, __m128i lanes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), lanes); };
        for (; n + 8 <= count; n += 8) {
            const int32_t x = x0 + n;
            const __m128i top = load(tops + n);
            const __m128i bottom = load(bottoms + n);
            const __m128i uLow = load(us + n);
            const __m128i uHigh = load(us + n + 4);
            // Texture columns of usual columns are below 2^15 and saturate
            // to themselves; the others are 0, NoSlot's only column.
            const __m128i usual = _mm_and_si128(_mm_cmpgt_epi16(bottom, top), _mm_packs_epi32(inside(uLow), inside(uHigh)));
            store(lanes.top + x, _mm_or_si128(_mm_and_si128(usual, top), _mm_andnot_si128(usual, noRow)));
            store(lanes.bottom + x, _mm_or_si128(_mm_sub_epi16(bottom, one), _mm_andnot_si128(usual, _mm_set1_epi16(-1))));
            store(lanes.v + x, load(vs + n));
            store(lanes.step + x, load(steps + n));
            store(lanes.u + x, _mm_and_si128(usual, _mm_packs_epi32(uLow, uHigh)));
            store(lanes.slot + x, _mm_and_si128(usual, slotLanes));
        }
    }
#endif
    for (; n < count; ++n) {
        const int32_t x = x0 + n;
        const bool usual = bottoms[n] > tops[n] && us[n] >= 0 && us[n] < usualEnd;
        lanes.top[x] = usual ? tops[n] : NoRow;
        lanes.bottom[x] = usual ? static_cast<int16_t>(bottoms[n] - 1) : -1;
        lanes.v[x] = vs[n];
        lanes.step[x] = steps[n];
        lanes.u[x] = usual ? static_cast<int16_t>(us[n]) : 0;
        lanes.slot[x] = usual ? slotNumber : NoSlot;
    }
    for (int32_t n = 0; n < count; ++n) {
        const int32_t rows = bottoms[n] - tops[n];
        if (rows > 0 && lanes.slot[x0 + n] == NoSlot) {
            SampleColumn(FrameBuffer, static_cast<int16_t>(c0 + n), tops[n], rows, slot, us[n],
                         static_cast<uint16_t>(vs[n]), static_cast<uint16_t>(steps[n]));
        }
    }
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

    // Per screen column the wall shown (0 for none). A picture without
    // walls is the background alone.
    int16_t anyWall = 0;
    for (const DepthEntry& entry : DepthBuffer.entries) anyWall |= entry.wall;
    if (anyWall == 0) return;
    int16_t walls[ScreenWidth];
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        const int16_t w = DepthBuffer[x].wall;
        walls[x] = w != 0 && WallTable[w].behind ? 0 : w;
    }

    SlotSampling slots[7];
    PrepareNoSlot(slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

    ColumnLanes lanes;
    ClearLanes(lanes);
    for (int32_t x = 0; x < ScreenWidth;) {
        const int16_t w = walls[x];
        int32_t end = x + 1;
        while (end < ScreenWidth && walls[end] == w) ++end;
        if (w != 0) {
            const int16_t slot = static_cast<int16_t>(SlotOfWall(w));
            DrawWallRun(FrameBuffer, world, scene, slots[slot], slot, x, end - x, w, lanes);
        }
        x = end;
    }
    for (int32_t x = 0; x < ScreenWidth; x += BlockColumns) SampleBlock(FrameBuffer, x, lanes, slots);
}
