// The column depth buffer: for every screen column the nearest wall met by
// its line of sight, found on each wall's infinite supporting line.
#include "render/depth.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/numbers.h"
#include "common/processor.h"

namespace {

// Wall w's depths over count entries. Every entry is written back, with its
// own values where the wall is not nearer: the same contents without a
// branch that the overlapping walls of a scene would keep mispredicting.
void EnterNearer(DepthEntry* entries, const float* depths, int32_t count, float viewerDepth, int16_t w) {
    for (int32_t n = 0; n < count; ++n) {
        const float depth = depths[n];
        DepthEntry& entry = entries[n];
        const bool nearer = depth < entry.depth && depth > viewerDepth;
        entry.depth = nearer ? depth : entry.depth;
        entry.wall = nearer ? w : entry.wall;
    }
}

}  // namespace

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
// turns into vector code: each lane does the same double operations in the
// same order as the scalar expression (IEEE division and rounding are exact
// in vector registers too), so every depth has the same bits.
void WallDepths(const WallRecord& wall, const SceneState& scene, bool constantX, int32_t c0, int32_t count,
                float* depths) {
    const double focal = scene.focalLength;
    if (constantX) {
        const double reach = focal * (static_cast<double>(wall.viewX2) - scene.playerX);
        const double viewerY = scene.playerY;
        for (int32_t n = 0; n < count; ++n) {
            depths[n] = Store(viewerY + reach / ((c0 + n) + 0.001));
        }
    } else {
        const double base = wall.depthBase;
        const double step = wall.depthStep;
        const double slope = wall.lineSlope;
        for (int32_t n = 0; n < count; ++n) {
            const double c = c0 + n;
            depths[n] = Store((base - c * step) / (focal - c * slope + 0.001));
        }
    }
}

// Walls are entered in increasing index order and only a strictly nearer
// depth replaces an entry, so the lower index keeps a column on a tie. Walls
// not drawn this frame are entered too, over the span they last projected to.
void FillDepthForWall(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, int16_t w) {
    const WallRecord& wall = world.WallTable[w];
    int32_t x1 = wall.screenX1;
    int32_t x2 = wall.screenX2;
    if (x1 > x2) std::swap(x1, x2);
    if (x1 < -160) x1 = -160;
    if (x1 > 159) x1 = 159;
    if (x2 < -160) x2 = -160;
    if (x2 > 159) x2 = 159;

    const int32_t count = x2 - x1 + 1;
    DepthEntry* const entries = DepthBuffer.entries + (x1 + CentreColumn);
    const float viewerDepth = scene.playerY;
    // The depths of the whole span first, the tests and the entry updates
    // follow. The program's frame fills the whole buffer at once
    // (FillDepthBuffer), with the same entries.
    float depths[ScreenWidth];
    WallDepths(wall, scene, wall.lineSlope == SentinelSlope, x1, count, depths);
    EnterNearer(entries, depths, count, viewerDepth, w);
}

namespace {

constexpr int32_t BlockColumns = 16;
constexpr int32_t BlockCount = ScreenWidth / BlockColumns;
static_assert(BlockCount % 4 == 0 && CentreColumn % BlockColumns == 0);

// The buffer as the whole fill works on it: depths and walls apart, side by
// side in vector lanes, for each aligned block of BlockColumns columns its
// deepest entry, and the deepest entry of all.
struct ColumnLanes {
    alignas(16) float depth[ScreenWidth];
    alignas(16) int32_t wall[ScreenWidth];
    alignas(16) float blockDeepest[BlockCount];
    float deepest = EmptyDepth;
};

// Bounds of a wall's depths over a run of columns: no depth of those
// columns lies below least or beyond greatest. Both are NaN where no bound
// is known, which makes every test of them false.
struct DepthRange {
    float least = 0;
    float greatest = 0;
};

// Spans of at most this many columns in all are entered in index order,
// each wall over its whole span: finding and leaving out the hidden
// columns costs more than working them out.
constexpr int32_t IndexOrderColumns = 2 * ScreenWidth;

constexpr int32_t BucketCount = 64;
// The bucket of wider walls that are not entered: walls wholly at or behind
// the viewer.
constexpr uint8_t NoBucket = BucketCount;

// Both kinds of wall in one form: over column c the depth is
// Store(offset + a / b) with a = aBase - c aStep and b = bBase - c bStep +
// 0.001. A wall of constant X has aBase = focal (viewX2 - playerX), no
// c aStep term at all (so a is aBase to the bit, -0.0 included),
// bBase = +0.0, bStep = -1 and offset = playerY: b = 0 - (-c) + 0.001 is
// c + 0.001 exactly. A line wall has aBase = depthBase, aStep = depthStep,
// bBase = focal, bStep = lineSlope and offset -0.0, whose addition keeps
// every value and sign. The depth on the first column so has the bits
// WallDepths gives it.
//
// The bounds over first .. last come from the values at the two end
// columns, when a and b are finite there and b has one sign, at least
// bLeast from zero, at both (0.0005 for constant X, 2 for a line).
//
// Constant X: over columns of one sign c + 0.001 only grows and keeps its
// sign, so a / b only grows or only shrinks and so does every rounding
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
// bounds bound the depths, in double and rounded to float.
#if defined(__SSE2__)
// Two walls side by side, one in each lane: their values at their first
// and last columns.
struct EndPair {
    __m128d first;  // the depth before rounding to float
    __m128d least;  // the bounds, all ones (NaN) where not known
    __m128d greatest;
    __m128d unknown;  // all ones where no bound is known
};

__m128d Select(__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// One field of two records, as two doubles.
__m128d PairOf(const WallRecord& p, const WallRecord& q, float WallRecord::*field) {
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(&(p.*field)), _mm_load_ss(&(q.*field))));
}

[[gnu::always_inline]] inline EndPair EndsOf(const WallRecord& p, const WallRecord& q, __m128d cFirst, __m128d cLast,
                                             const SceneState& scene) {
    const __m128d focal = _mm_set1_pd(scene.focalLength);
    const __m128d slope = PairOf(p, q, &WallRecord::lineSlope);
    const __m128d constantX = _mm_cmpeq_pd(slope, _mm_set1_pd(SentinelSlope));
    const __m128d reach = _mm_mul_pd(focal, _mm_sub_pd(PairOf(p, q, &WallRecord::viewX2), _mm_set1_pd(scene.playerX)));
    const __m128d aBase = Select(constantX, reach, PairOf(p, q, &WallRecord::depthBase));
    const __m128d aStep = PairOf(p, q, &WallRecord::depthStep);
    const __m128d bBase = _mm_andnot_pd(constantX, focal);
    const __m128d bStep = Select(constantX, _mm_set1_pd(-1.0), slope);
    const __m128d bFirst = _mm_add_pd(_mm_sub_pd(bBase, _mm_mul_pd(cFirst, bStep)), _mm_set1_pd(0.001));
    const __m128d bLast = _mm_add_pd(_mm_sub_pd(bBase, _mm_mul_pd(cLast, bStep)), _mm_set1_pd(0.001));
    const __m128d offset = Select(constantX, _mm_set1_pd(scene.playerY), _mm_set1_pd(-0.0));
    const __m128d aFirst = _mm_sub_pd(aBase, _mm_andnot_pd(constantX, _mm_mul_pd(cFirst, aStep)));
    // At the last column only the value counts: the term c aStep of a wall
    // of constant X may be -0.0 there.
    const __m128d aLast = _mm_sub_pd(aBase, _mm_mul_pd(cLast, _mm_andnot_pd(constantX, aStep)));
    EndPair ends;
    ends.first = _mm_add_pd(offset, _mm_div_pd(aFirst, bFirst));
    const __m128d last = _mm_add_pd(offset, _mm_div_pd(aLast, bLast));
    // x - x is 0 for a finite x and NaN for any other, and so is a sum of
    // them; a quotient is finite only where a is.
    const __m128d finite =
        _mm_cmpeq_pd(_mm_add_pd(_mm_add_pd(_mm_sub_pd(ends.first, ends.first), _mm_sub_pd(last, last)),
                                _mm_add_pd(_mm_sub_pd(bFirst, bFirst), _mm_sub_pd(bLast, bLast))),
                     _mm_setzero_pd());
    const __m128d bLeast = Select(constantX, _mm_set1_pd(0.0005), _mm_set1_pd(2.0));
    const __m128d oneSign = _mm_or_pd(_mm_cmpge_pd(_mm_min_pd(bFirst, bLast), bLeast),
                                      _mm_cmple_pd(_mm_max_pd(bFirst, bLast), _mm_xor_pd(bLeast, _mm_set1_pd(-0.0))));
    ends.unknown = _mm_xor_pd(_mm_and_pd(finite, oneSign), _mm_cmpeq_pd(focal, focal));
    const __m128d size =
        _mm_max_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), ends.first), _mm_andnot_pd(_mm_set1_pd(-0.0), last));
    const __m128d margin = _mm_mul_pd(size, _mm_set1_pd(0x1p-48));
    ends.least = _mm_or_pd(_mm_sub_pd(_mm_min_pd(ends.first, last), margin), ends.unknown);
    ends.greatest = _mm_or_pd(_mm_add_pd(_mm_max_pd(ends.first, last), margin), ends.unknown);
    return ends;
}

// Two 32-bit integers as two doubles.
__m128d ColumnsOf(int32_t low, int32_t high) {
    return _mm_cvtepi32_pd(_mm_unpacklo_epi32(_mm_cvtsi32_si128(low), _mm_cvtsi32_si128(high)));
}
#endif

// The bounds of the wall's depths over relative columns first .. last.
DepthRange RangeOver(const WallRecord& wall, int32_t first, int32_t last, const SceneState& scene) {
    DepthRange range;
#if defined(__SSE2__)
    const EndPair ends = EndsOf(wall, wall, ColumnsOf(first, first), ColumnsOf(last, last), scene);
    range.least = _mm_cvtss_f32(_mm_cvtpd_ps(ends.least));
    range.greatest = _mm_cvtss_f32(_mm_cvtpd_ps(ends.greatest));
#else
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
    const double bFirst = bBase - cFirst * bStep + 0.001;
    const double bLast = bBase - cLast * bStep + 0.001;
    const double rFirst = offset + aFirst / bFirst;
    const double rLast = offset + aLast / bLast;
    const bool finite = aFirst - aFirst == 0 && aLast - aLast == 0 && bFirst - bFirst == 0 && bLast - bLast == 0;
    const bool oneSign = (bFirst >= bLeast && bLast >= bLeast) || (bFirst <= -bLeast && bLast <= -bLeast);
    if (!(finite && oneSign)) {
        range.least = range.greatest = std::numeric_limits<float>::quiet_NaN();
        return range;
    }
    const double margin = std::max(std::fabs(rFirst), std::fabs(rLast)) * 0x1p-48;
    range.least = Store(std::min(rFirst, rLast) - margin);
    range.greatest = Store(std::max(rFirst, rLast) + margin);
#endif
    return range;
}

// The depths of wall p on relative column cp and of wall q on cq, with
// the bits WallDepths gives them.
void DepthsOf(const WallRecord& p, const WallRecord& q, int32_t cp, int32_t cq, const SceneState& scene,
              float* depths) {
#if defined(__SSE2__)
    const __m128d c = ColumnsOf(cp, cq);
    const EndPair ends = EndsOf(p, q, c, c, scene);
    const __m128 rounded = _mm_cvtpd_ps(ends.first);
    depths[0] = _mm_cvtss_f32(rounded);
    depths[1] = _mm_cvtss_f32(_mm_shuffle_ps(rounded, rounded, _MM_SHUFFLE(1, 1, 1, 1)));
#else
    WallDepths(p, scene, p.lineSlope == SentinelSlope, cp, 1, depths);
    WallDepths(q, scene, q.lineSlope == SentinelSlope, cq, 1, depths + 1);
#endif
}

// Whether a column whose entry holds entryDepth and entryWall takes wall w
// at depth: where the depth lies beyond the viewer and before the entry's,
// nearer or as near with a lower index.
inline bool TakesWall(float depth, int32_t w, float entryDepth, int32_t entryWall, float viewerDepth) {
    return (depth < entryDepth || (depth == entryDepth && w < entryWall)) && depth > viewerDepth;
}

// Enters wall w over columns from .. to - 1 (buffer indexes), its depths
// given from the 4-aligned column below from on, where the column takes it
// (TakesWall).
void EnterWall(ColumnLanes& lanes, const float* depths, int32_t from, int32_t to, float viewerDepth, int16_t w) {
    const int32_t start = from & ~3;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi32(from - 1);
    const __m128i end = _mm_set1_epi32(to);
    const __m128i wall = _mm_set1_epi32(w);
    const __m128 viewer = _mm_set1_ps(viewerDepth);
    __m128i column = _mm_add_epi32(_mm_set1_epi32(start), _mm_set_epi32(3, 2, 1, 0));
    for (int32_t x = start; x < to; x += 4) {
        const __m128 depth = _mm_load_ps(depths + (x - start));
        const __m128 entry = _mm_load_ps(lanes.depth + x);
        const __m128i entryWall = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.wall + x));
        const __m128 inSpan =
            _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(column, first), _mm_cmplt_epi32(column, end)));
        const __m128 tie = _mm_and_ps(_mm_cmpeq_ps(depth, entry), _mm_castsi128_ps(_mm_cmplt_epi32(wall, entryWall)));
        const __m128 before = _mm_or_ps(_mm_cmplt_ps(depth, entry), tie);
        const __m128 taken = _mm_and_ps(_mm_and_ps(before, _mm_cmpgt_ps(depth, viewer)), inSpan);
        _mm_store_ps(lanes.depth + x, _mm_or_ps(_mm_and_ps(taken, depth), _mm_andnot_ps(taken, entry)));
        const __m128i takenWall = _mm_castps_si128(taken);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes.wall + x),
                        _mm_or_si128(_mm_and_si128(takenWall, wall), _mm_andnot_si128(takenWall, entryWall)));
        column = _mm_add_epi32(column, _mm_set1_epi32(4));
    }
#else
    for (int32_t x = from; x < to; ++x) {
        const float depth = depths[x - start];
        if (TakesWall(depth, w, lanes.depth[x], lanes.wall[x], viewerDepth)) {
            lanes.depth[x] = depth;
            lanes.wall[x] = w;
        }
    }
#endif
}

// The deepest entry of block k, after entries of it changed.
void UpdateBlock(ColumnLanes& lanes, int32_t k) {
    const float* depth = lanes.depth + k * BlockColumns;
#if defined(__SSE2__)
    static_assert(BlockColumns == 16);
    __m128 deepest = _mm_max_ps(_mm_max_ps(_mm_load_ps(depth), _mm_load_ps(depth + 4)),
                                _mm_max_ps(_mm_load_ps(depth + 8), _mm_load_ps(depth + 12)));
    deepest = _mm_max_ps(deepest, _mm_shuffle_ps(deepest, deepest, _MM_SHUFFLE(1, 0, 3, 2)));
    deepest = _mm_max_ps(deepest, _mm_shuffle_ps(deepest, deepest, _MM_SHUFFLE(2, 3, 0, 1)));
    lanes.blockDeepest[k] = _mm_cvtss_f32(deepest);
#else
    float deepest = depth[0];
    for (int32_t n = 1; n < BlockColumns; ++n) deepest = std::max(deepest, depth[n]);
    lanes.blockDeepest[k] = deepest;
#endif
}

// The deepest entry of all, after blocks changed.
void UpdateDeepest(ColumnLanes& lanes) {
#if defined(__SSE2__)
    __m128 deepest = _mm_load_ps(lanes.blockDeepest);
    for (int32_t k = 4; k < BlockCount; k += 4) deepest = _mm_max_ps(deepest, _mm_load_ps(lanes.blockDeepest + k));
    deepest = _mm_max_ps(deepest, _mm_shuffle_ps(deepest, deepest, _MM_SHUFFLE(1, 0, 3, 2)));
    deepest = _mm_max_ps(deepest, _mm_shuffle_ps(deepest, deepest, _MM_SHUFFLE(2, 3, 0, 1)));
    lanes.deepest = _mm_cvtss_f32(deepest);
#else
    lanes.deepest = *std::max_element(lanes.blockDeepest, lanes.blockDeepest + BlockCount);
#endif
}

// Bit k set for each block k whose deepest entry is not nearer than depth.
uint32_t BlocksNotNearer(const ColumnLanes& lanes, float depth) {
    uint32_t blocks = 0;
#if defined(__SSE2__)
    const __m128 bound = _mm_set1_ps(depth);
    for (int32_t k = 0; k < BlockCount; k += 4) {
        const int nearer = _mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(lanes.blockDeepest + k), bound));
        blocks |= static_cast<uint32_t>(~nearer & 15) << k;
    }
#else
    for (int32_t k = 0; k < BlockCount; ++k) {
        if (!(lanes.blockDeepest[k] < depth)) blocks |= 1u << k;
    }
#endif
    return blocks;
}

#if defined(__x86_64__) && defined(__SSE2__)
// A wall's depth formula in every lane. Constant X: offset + a / (c +
// nudge), with a the reach; a line wall: (a - c aStep) / (b - c slope +
// nudge), b the focal length and nudge 0.001.
struct FormulaLanesOfWall {
    __m256d a, aStep, b, slope, offset, nudge;
};
[[gnu::target("avx2")]] inline FormulaLanesOfWall FormulaLanes(const WallRecord& wall, const SceneState& scene,
                                                               bool constantX) {
    const double focal = scene.focalLength;
    return FormulaLanesOfWall{_mm256_set1_pd(constantX ? focal * (static_cast<double>(wall.viewX2) - scene.playerX)
                                                       : static_cast<double>(wall.depthBase)),
                              _mm256_set1_pd(wall.depthStep),
                              _mm256_set1_pd(focal),
                              _mm256_set1_pd(wall.lineSlope),
                              _mm256_set1_pd(scene.playerY),
                              _mm256_set1_pd(0.001)};
}

// The same depths and entries as WallDepths and EnterWall, four columns at
// a time in 256-bit lanes of doubles (each lane the same operations in the
// same order, so the same bits), entered as each four are worked out.
[[gnu::target("avx2")]] void EnterColumnsWide(ColumnLanes& lanes, const WallRecord& wall, const SceneState& scene,
                                              int32_t from, int32_t to, int16_t w) {
    const int32_t start = from & ~3;
    const bool constantX = wall.lineSlope == SentinelSlope;
    const auto [a, aStep, b, slope, offset, nudge] = FormulaLanes(wall, scene, constantX);

    const __m128i first = _mm_set1_epi32(from - 1);
    const __m128i end = _mm_set1_epi32(to);
    const __m128i wallIndex = _mm_set1_epi32(w);
    const __m128 viewer = _mm_set1_ps(scene.playerY);
    __m128i column = _mm_add_epi32(_mm_set1_epi32(start), _mm_set_epi32(3, 2, 1, 0));
    const __m128i centre = _mm_set1_epi32(CentreColumn);
    for (int32_t x = start; x < to; x += 4) {
        const __m256d c = _mm256_cvtepi32_pd(_mm_sub_epi32(column, centre));
        const __m256d exact = constantX
                                  ? _mm256_add_pd(offset, _mm256_div_pd(a, _mm256_add_pd(c, nudge)))
                                  : _mm256_div_pd(_mm256_sub_pd(a, _mm256_mul_pd(c, aStep)),
                                                  _mm256_add_pd(_mm256_sub_pd(b, _mm256_mul_pd(c, slope)), nudge));
        const __m128 depth = _mm256_cvtpd_ps(exact);
        const __m128 entry = _mm_load_ps(lanes.depth + x);
        const __m128i entryWall = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.wall + x));
        const __m128 inSpan =
            _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(column, first), _mm_cmplt_epi32(column, end)));
        const __m128 tie =
            _mm_and_ps(_mm_cmpeq_ps(depth, entry), _mm_castsi128_ps(_mm_cmplt_epi32(wallIndex, entryWall)));
        const __m128 before = _mm_or_ps(_mm_cmplt_ps(depth, entry), tie);
        const __m128 taken = _mm_and_ps(_mm_and_ps(before, _mm_cmpgt_ps(depth, viewer)), inSpan);
        _mm_store_ps(lanes.depth + x, _mm_blendv_ps(entry, depth, taken));
        _mm_store_si128(
            reinterpret_cast<__m128i*>(lanes.wall + x),
            _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(entryWall), _mm_castsi128_ps(wallIndex), taken)));
        column = _mm_add_epi32(column, _mm_set1_epi32(4));
    }
}
#endif

#if defined(__x86_64__) && defined(__SSE2__)
// The depths of a wall over columns from .. to - 1 (buffer indexes), from
// the 4-aligned column below from on to the 4-aligned one at or after to,
// four columns at a time in 256-bit lanes of doubles: the same operations
// in the same order as WallDepths, so the same bits once rounded to float.
// Columns outside the span get NaN (a NaN dividend), which no comparison
// takes. The quotients are kept as doubles: their rounding to float would
// hold up the next division here, as would anything waiting on them.
template <bool ConstantX>
[[gnu::target("avx2")]] void SpanQuotientsWide(const WallRecord& wall, const SceneState& scene, int32_t from,
                                               int32_t to, double* quotients) {
    const auto [a, aStep, b, slope, offset, nudge] = FormulaLanes(wall, scene, ConstantX);
    const __m256d first = _mm256_set1_pd(from - CentreColumn);
    const __m256d end = _mm256_set1_pd(to - CentreColumn);
    const int32_t start = from & ~3;
    // The relative columns, whole numbers, stepped exactly.
    __m256d c = _mm256_add_pd(_mm256_set1_pd(start - CentreColumn), _mm256_setr_pd(0, 1, 2, 3));
    for (int32_t x = start; x < to; x += 4, quotients += 4) {
        const __m256d outside = _mm256_or_pd(_mm256_cmp_pd(c, first, _CMP_LT_OQ), _mm256_cmp_pd(c, end, _CMP_GE_OQ));
        const __m256d exact =
            ConstantX ? _mm256_add_pd(offset, _mm256_div_pd(_mm256_or_pd(a, outside), _mm256_add_pd(c, nudge)))
                      : _mm256_div_pd(_mm256_or_pd(_mm256_sub_pd(a, _mm256_mul_pd(c, aStep)), outside),
                                      _mm256_add_pd(_mm256_sub_pd(b, _mm256_mul_pd(c, slope)), nudge));
        _mm256_store_pd(quotients, exact);
        c = _mm256_add_pd(c, _mm256_set1_pd(4.0));
    }
}

// Wall w's quotients (SpanQuotientsWide) rounded to float and entered
// straight into the buffer's entries as they lie in memory (the depth and
// the wall of a column side by side), four columns at a time: each depth
// is compared in its pair and the pair stored whole. The walls come in
// index order, so a column takes the wall only where it is strictly nearer
// and beyond the viewer.
[[gnu::target("avx2")]] void EnterSpanWide(float* entries, const double* quotients, int32_t from, int32_t to,
                                           float viewerDepth, int16_t w) {
    const __m256 viewer = _mm256_set1_ps(viewerDepth);
    // The wall in the high half of each pair.
    const __m256i wallIndex = _mm256_slli_epi64(_mm256_set1_epi64x(w), 32);
    for (int32_t x = from & ~3; x < to; x += 4, quotients += 4) {
        // Each depth widened to 64 bits and the wall put above it: the
        // pairs as the entries hold them.
        const __m256 offered = _mm256_castsi256_ps(_mm256_or_si256(
            _mm256_cvtepu32_epi64(_mm_castps_si128(_mm256_cvtpd_ps(_mm256_load_pd(quotients)))), wallIndex));
        float* const pair = entries + 2 * x;
        const __m256 entry = _mm256_loadu_ps(pair);
        // Only the depth halves' comparisons count: each is copied to the
        // wall half of its pair.
        const __m256 nearer = _mm256_moveldup_ps(
            _mm256_and_ps(_mm256_cmp_ps(offered, entry, _CMP_LT_OQ), _mm256_cmp_ps(offered, viewer, _CMP_GT_OQ)));
        _mm256_storeu_ps(pair, _mm256_blendv_ps(entry, offered, nearer));
    }
}

// The depths of the walls of one column, four at a time in 256-bit lanes
// of doubles, each lane with the operations EndsOf gives its wall's first
// column (so the bits WallDepths gives). oneDepth has room for three more
// than oneCount; the lanes past the last wall take it again.
[[gnu::target("avx2")]] void OneColumnDepthsWide(const World& world, const SceneState& scene, const int16_t* spanFrom,
                                                 const int16_t* oneColumn, int32_t oneCount, float* oneDepth) {
    const __m256d focal = _mm256_set1_pd(scene.focalLength);
    const __m256d viewerX = _mm256_set1_pd(scene.playerX);
    const __m256d viewerY = _mm256_set1_pd(scene.playerY);
    for (int32_t n = 0; n < oneCount; n += 4) {
        // Built in registers: stores of the parts and a load of the whole
        // would wait for the stores to leave.
        const int16_t w0 = oneColumn[n];
        const int16_t w1 = oneColumn[std::min(n + 1, oneCount - 1)];
        const int16_t w2 = oneColumn[std::min(n + 2, oneCount - 1)];
        const int16_t w3 = oneColumn[std::min(n + 3, oneCount - 1)];
        const WallRecord& p0 = world.WallTable[w0];
        const WallRecord& p1 = world.WallTable[w1];
        const WallRecord& p2 = world.WallTable[w2];
        const WallRecord& p3 = world.WallTable[w3];
        const __m256d c = _mm256_cvtepi32_pd(_mm_sub_epi32(
            _mm_setr_epi32(spanFrom[w0], spanFrom[w1], spanFrom[w2], spanFrom[w3]), _mm_set1_epi32(CentreColumn)));
        const __m256d slope = _mm256_cvtps_pd(_mm_setr_ps(p0.lineSlope, p1.lineSlope, p2.lineSlope, p3.lineSlope));
        const __m256d viewX2 = _mm256_cvtps_pd(_mm_setr_ps(p0.viewX2, p1.viewX2, p2.viewX2, p3.viewX2));
        const __m256d depthBase = _mm256_cvtps_pd(_mm_setr_ps(p0.depthBase, p1.depthBase, p2.depthBase, p3.depthBase));
        const __m256d depthStep = _mm256_cvtps_pd(_mm_setr_ps(p0.depthStep, p1.depthStep, p2.depthStep, p3.depthStep));
        const __m256d constantX = _mm256_cmp_pd(slope, _mm256_set1_pd(SentinelSlope), _CMP_EQ_OQ);
        const __m256d reach = _mm256_mul_pd(focal, _mm256_sub_pd(viewX2, viewerX));
        const __m256d aBase = _mm256_blendv_pd(depthBase, reach, constantX);
        const __m256d a = _mm256_sub_pd(aBase, _mm256_andnot_pd(constantX, _mm256_mul_pd(c, depthStep)));
        const __m256d bBase = _mm256_andnot_pd(constantX, focal);
        const __m256d bStep = _mm256_blendv_pd(slope, _mm256_set1_pd(-1.0), constantX);
        const __m256d b = _mm256_add_pd(_mm256_sub_pd(bBase, _mm256_mul_pd(c, bStep)), _mm256_set1_pd(0.001));
        const __m256d offset = _mm256_blendv_pd(_mm256_set1_pd(-0.0), viewerY, constantX);
        _mm_storeu_ps(oneDepth + n, _mm256_cvtpd_ps(_mm256_add_pd(offset, _mm256_div_pd(a, b))));
    }
}

// The buffer emptied and the wider walls (given in index order) entered
// over their spans. The quotients of a batch of walls are worked out first
// and entered after, so that the divisions follow each other without
// waiting for the entries.
[[gnu::target("avx2")]] void EnterWiderInIndexOrderWide(DepthBuffer& DepthBuffer, const World& world,
                                                        const SceneState& scene, const int16_t* spanFrom,
                                                        const int16_t* spanTo, const int16_t* wider,
                                                        int32_t widerCount) {
    // A wall index (0 .. 250) as 32 bits is the entry's 16-bit wall and
    // two zero bytes of padding.
    static_assert(sizeof(DepthEntry) == 8 && offsetof(DepthEntry, wall) == 4);
    float* const entries = &DepthBuffer.entries[0].depth;
    ClearDepthBuffer(DepthBuffer);
    // Room for any one wall's quotients, and for the room's all at once.
    constexpr int32_t BatchColumns = 2 * ScreenWidth;
    alignas(32) double quotients[BatchColumns];
    // A wall's quotients cover its span's 4-aligned groups of columns.
    const auto quotientColumns = [&](int16_t w) { return ((spanTo[w] + 3) & ~3) - (spanFrom[w] & ~3); };
    for (int32_t n = 0; n < widerCount;) {
        const int32_t batchStart = n;
        int32_t used = 0;
        for (; n < widerCount; ++n) {
            const int16_t w = wider[n];
            const int32_t columns = quotientColumns(w);
            if (used + columns > BatchColumns) break;
            const WallRecord& wall = world.WallTable[w];
            if (wall.lineSlope == SentinelSlope) {
                SpanQuotientsWide<true>(wall, scene, spanFrom[w], spanTo[w], quotients + used);
            } else {
                SpanQuotientsWide<false>(wall, scene, spanFrom[w], spanTo[w], quotients + used);
            }
            used += columns;
        }
        used = 0;
        for (int32_t m = batchStart; m < n; ++m) {
            const int16_t w = wider[m];
            EnterSpanWide(entries, quotients + used, spanFrom[w], spanTo[w], scene.playerY, w);
            used += quotientColumns(w);
        }
    }
}
#endif

// Works out wall w's depths over columns from .. to - 1 and enters them.
void EnterColumns(ColumnLanes& lanes, const WallRecord& wall, const SceneState& scene, int32_t from, int32_t to,
                  int16_t w, bool wide) {
#if defined(__x86_64__) && defined(__SSE2__)
    if (wide) {
        EnterColumnsWide(lanes, wall, scene, from, to, w);
        return;
    }
#else
    (void)wide;
#endif
    alignas(16) float depths[ScreenWidth + 4];
    const int32_t start = from & ~3;
    const int32_t end = (to + 3) & ~3;
    WallDepths(wall, scene, wall.lineSlope == SentinelSlope, start - CentreColumn, end - start, depths);
    EnterWall(lanes, depths, from, to, scene.playerY, w);
}

// Every entry empty.
void ClearLanes(ColumnLanes& lanes) {
#if defined(__SSE2__)
    // In 16-byte stores: the zeros are hidden from the compiler, which
    // would otherwise make a string store of them, slow to start.
    __m128i zero = _mm_setzero_si128();
    asm("" : "+x"(zero));
    for (int32_t x = 0; x < ScreenWidth; x += 4) {
        _mm_store_ps(lanes.depth + x, _mm_set1_ps(EmptyDepth));
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes.wall + x), zero);
    }
#else
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        lanes.depth[x] = EmptyDepth;
        lanes.wall[x] = 0;
    }
#endif
    for (float& deepest : lanes.blockDeepest) deepest = EmptyDepth;
    lanes.deepest = EmptyDepth;
}

// The entries of the lanes into the buffer.
void WriteEntries(const ColumnLanes& lanes, DepthBuffer& DepthBuffer) {
#if defined(__SSE2__)
    // A wall index (0 .. 250) as 32 bits is the entry's 16-bit wall and
    // two zero bytes of padding.
    static_assert(sizeof(DepthEntry) == 8 && offsetof(DepthEntry, wall) == 4);
    for (int32_t x = 0; x < ScreenWidth; x += 4) {
        const __m128 depth = _mm_load_ps(lanes.depth + x);
        const __m128 wall = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes.wall + x)));
        float* const entry = &DepthBuffer.entries[x].depth;
        _mm_storeu_ps(entry, _mm_unpacklo_ps(depth, wall));
        _mm_storeu_ps(entry + 4, _mm_unpackhi_ps(depth, wall));
    }
#else
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        DepthBuffer.entries[x].depth = lanes.depth[x];
        DepthBuffer.entries[x].wall = static_cast<int16_t>(lanes.wall[x]);
    }
#endif
}

// The depths of the walls of one column, two at a time (the list has
// room for one more, the last wall again).
void OneColumnDepths(const World& world, const SceneState& scene, const int16_t* spanFrom, const int16_t* oneColumn,
                     int32_t oneCount, float* oneDepth) {
    for (int32_t n = 0; n < oneCount; n += 2) {
        const int16_t p = oneColumn[n];
        const int16_t q = oneColumn[n + 1];
        DepthsOf(world.WallTable[p], world.WallTable[q], spanFrom[p] - CentreColumn, spanFrom[q] - CentreColumn, scene,
                 oneDepth + n);
    }
}

// The walls of one column entered into the lanes as they are now.
void EnterOneColumnWalls(ColumnLanes& lanes, const int16_t* spanFrom, const int16_t* oneColumn, int32_t oneCount,
                         const float* oneDepth, float viewerDepth) {
    for (int32_t n = 0; n < oneCount; ++n) {
        const int16_t w = oneColumn[n];
        const int32_t x = spanFrom[w];
        const float depth = oneDepth[n];
        if (TakesWall(depth, w, lanes.depth[x], lanes.wall[x], viewerDepth)) {
            lanes.depth[x] = depth;
            lanes.wall[x] = w;
        }
    }
}

// The buffer emptied and every wall entered over its span: the wider ones
// in index order, then those of one column.
void FillInIndexOrder(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, const int16_t* spanFrom,
                      const int16_t* spanTo, const int16_t* wider, int32_t widerCount, const int16_t* oneColumn,
                      int32_t oneCount, bool wide) {
    const float viewerDepth = scene.playerY;
#if defined(__x86_64__) && defined(__SSE2__)
    if (wide) {
        alignas(16) float oneDepth[MaxWalls + 4];
        OneColumnDepthsWide(world, scene, spanFrom, oneColumn, oneCount, oneDepth);
        EnterWiderInIndexOrderWide(DepthBuffer, world, scene, spanFrom, spanTo, wider, widerCount);
        for (int32_t n = 0; n < oneCount; ++n) {
            const int16_t w = oneColumn[n];
            DepthEntry& entry = DepthBuffer.entries[spanFrom[w]];
            const float depth = oneDepth[n];
            if (TakesWall(depth, w, entry.depth, entry.wall, viewerDepth)) {
                entry.depth = depth;
                entry.wall = w;
            }
        }
        return;
    }
#else
    static_cast<void>(wide);
#endif
    alignas(16) float oneDepth[MaxWalls + 1];
    OneColumnDepths(world, scene, spanFrom, oneColumn, oneCount, oneDepth);
    ColumnLanes lanes;
    ClearLanes(lanes);
    for (int32_t n = 0; n < widerCount; ++n) {
        const int16_t w = wider[n];
        EnterColumns(lanes, world.WallTable[w], scene, spanFrom[w], spanTo[w], w, false);
    }
    EnterOneColumnWalls(lanes, spanFrom, oneColumn, oneCount, oneDepth, viewerDepth);
    WriteEntries(lanes, DepthBuffer);
}

}  // namespace

#if defined(__x86_64__) && defined(__SSE2__)
// For each set of eight lanes (bit i for lane i), the byte shuffle that
// brings the 16-bit lanes of the set to the front, in order, and how many
// lanes it holds (a table, as a processor with SSSE3 may lack the count
// instruction).
struct LaneGathers {
    alignas(16) uint8_t of[256][16] = {};
    uint8_t count[256] = {};
    constexpr LaneGathers() {
        for (int32_t mask = 0; mask < 256; ++mask) {
            int32_t n = 0;
            for (int32_t lane = 0; lane < 8; ++lane) {
                if ((mask >> lane) & 1) {
                    of[mask][2 * n] = static_cast<uint8_t>(2 * lane);
                    of[mask][2 * n + 1] = static_cast<uint8_t>(2 * lane + 1);
                    ++n;
                }
            }
            count[mask] = static_cast<uint8_t>(n);
            for (; n < 8; ++n) of[mask][2 * n] = of[mask][2 * n + 1] = 0x80;
        }
    }
};
constexpr LaneGathers Gathers;

// The lanes of walls in mask, in order, written at list (eight places
// written, whatever their number); how many they are.
[[gnu::target("ssse3")]] int32_t AppendLanes(int16_t* list, __m128i walls, uint32_t mask) {
    const __m128i gather = _mm_load_si128(reinterpret_cast<const __m128i*>(Gathers.of[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(list), _mm_shuffle_epi8(walls, gather));
    return Gathers.count[mask];
}
#endif

// The result does not depend on the order the walls are entered in. Wall
// w offers each column of its span the pair (depth, w), where its depth
// lies beyond the viewer (NaN never does); the empty entry is the pair
// (EmptyDepth, 0). Entering the walls in increasing index order, each
// replacing an entry only where strictly nearer, leaves in every column the
// least of its offered pairs and the empty one in the order "nearer, or as
// near (==, so -0.0 and +0.0 alike) with the lower index": a later wall has
// a higher index than every entry, so for it that order is "strictly
// nearer". Depths that are not NaN are all comparable, and no two pairs of
// a column share an index, so that order is total and its least pair is
// one and the same whatever the order of entering (the empty pair goes
// before a wall at exactly EmptyDepth, as in index order), as long as each
// wall is entered with the full comparison (EnterWall) and each column
// keeps the depth bits of the pair it holds. Walls not drawn this frame
// offer the span they last had, as in index order. A wall's columns are
// left out only where none of them can be before the entry: every depth of
// the run lies strictly deeper than the entries (a tie with a lower index
// would take the column) or not beyond the viewer.
//
// The walls are split by their spans first, eight at a time: one column,
// or more. Where the spans cover few columns in all (a room seen from
// inside), the wider walls are entered in index order over their whole
// spans, as leaving out hidden columns would cost more than it saves.
// Otherwise the bounds of the wider walls' depths and their buckets (by
// least depth) are worked out two walls at a time, and the walls entered
// by buckets, nearest first, so that the far ones mostly find every block
// of their span nearer already (a wall deeper than every entry is done
// with one test). Walls of one column (mostly walls not drawn this frame,
// on the span 0 .. 0) come last either way, their depths worked out two or
// four at a time too.
void FillDepthBuffer(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, DepthLanes choice,
                     DepthOrder order) {
#if defined(__x86_64__) && defined(__SSE2__)
    const bool wide = choice == DepthLanes::Widest && ProcessorHasAvx2();
#else
    (void)choice;
    const bool wide = false;
#endif
    if (world.wallCount <= 0) {
        ClearDepthBuffer(DepthBuffer);
        return;
    }
    const int16_t wallCount = std::min(world.wallCount, MaxWalls);

    // Spans (buffer indexes from .. to - 1), the walls of one column and
    // the others, without a branch. One more place in each list for an odd
    // count, whose last pair takes the last wall twice.
    int16_t spanFrom[MaxWalls + 1];
    int16_t spanTo[MaxWalls + 1];
    int16_t oneColumn[MaxWalls + 1];
    int16_t wider[MaxWalls + 1];
    int32_t oneCount = 0;
    int32_t widerCount = 0;
    // The columns of all spans together.
    int32_t spanColumns = 0;
    int16_t w = 1;
#if defined(__SSE2__)
    __m128i columns = _mm_setzero_si128();
    // Eight walls at a time, in 16-bit lanes. The last eight may reach past
    // the last wall, within the table: their lanes count for nothing.
    static_assert(offsetof(WallRecord, screenX2) == offsetof(WallRecord, screenX1) + 2);
    for (; w <= wallCount && w + 7 <= MaxWalls; w += 8) {
        // screenX1 in the low half of each 32 bits, screenX2 in the high.
        const auto ends = [&](int32_t i) {
            int32_t both;
            std::memcpy(&both, &world.WallTable[w + i].screenX1, sizeof both);
            return _mm_cvtsi32_si128(both);
        };
        const __m128i low =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(ends(0), ends(1)), _mm_unpacklo_epi32(ends(2), ends(3)));
        const __m128i high =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(ends(4), ends(5)), _mm_unpacklo_epi32(ends(6), ends(7)));
        const __m128i x1 =
            _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(low, 16), 16), _mm_srai_epi32(_mm_slli_epi32(high, 16), 16));
        const __m128i x2 = _mm_packs_epi32(_mm_srai_epi32(low, 16), _mm_srai_epi32(high, 16));
        const __m128i left = _mm_set1_epi16(-160);
        const __m128i right = _mm_set1_epi16(159);
        const __m128i first = _mm_max_epi16(_mm_min_epi16(_mm_min_epi16(x1, x2), right), left);
        const __m128i last = _mm_max_epi16(_mm_min_epi16(_mm_max_epi16(x1, x2), right), left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spanFrom + w), _mm_add_epi16(first, _mm_set1_epi16(CentreColumn)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spanTo + w), _mm_add_epi16(last, _mm_set1_epi16(CentreColumn + 1)));
        const int32_t walls = std::min<int32_t>(8, wallCount - w + 1);
        const __m128i counted =
            _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(static_cast<int16_t>(walls)));
        // Span widths less one, 0 .. 319, summed in 32-bit lanes.
        columns = _mm_add_epi32(columns,
                                _mm_madd_epi16(_mm_and_si128(_mm_sub_epi16(last, first), counted), _mm_set1_epi16(1)));
        const __m128i single = _mm_cmpeq_epi16(first, last);
        const uint32_t singles = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(single, single))) & 0xFF;
        const uint32_t present = (1u << walls) - 1;
#if defined(__x86_64__)
        if (wide) {
            // Both lists have room for eight more: at most w - 1 walls
            // are in them, and w + 7 is a place of the table.
            const __m128i indexes = _mm_add_epi16(_mm_set1_epi16(w), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
            oneCount += AppendLanes(oneColumn + oneCount, indexes, singles & present);
            widerCount += AppendLanes(wider + widerCount, indexes, ~singles & present);
        } else
#endif
        {
            for (int32_t i = 0; i < 8; ++i) {
                oneColumn[oneCount] = static_cast<int16_t>(w + i);
                oneCount += (singles & present) >> i & 1;
                wider[widerCount] = static_cast<int16_t>(w + i);
                widerCount += (~singles & present) >> i & 1;
            }
        }
        spanColumns += walls;
    }
    columns = _mm_add_epi32(columns, _mm_shuffle_epi32(columns, _MM_SHUFFLE(1, 0, 3, 2)));
    columns = _mm_add_epi32(columns, _mm_shuffle_epi32(columns, _MM_SHUFFLE(2, 3, 0, 1)));
    spanColumns += _mm_cvtsi128_si32(columns);
#endif
    for (; w <= wallCount; ++w) {
        const WallRecord& wall = world.WallTable[w];
        const int32_t x1 = std::clamp<int32_t>(std::min(wall.screenX1, wall.screenX2), -160, 159);
        const int32_t x2 = std::clamp<int32_t>(std::max(wall.screenX1, wall.screenX2), -160, 159);
        spanFrom[w] = static_cast<int16_t>(x1 + CentreColumn);
        spanTo[w] = static_cast<int16_t>(x2 + CentreColumn + 1);
        spanColumns += x2 - x1 + 1;
        const bool single = x1 == x2;
        oneColumn[oneCount] = w;
        oneCount += single;
        wider[widerCount] = w;
        widerCount += !single;
    }
    if (oneCount > 0) oneColumn[oneCount] = oneColumn[oneCount - 1];
    if (widerCount > 0) wider[widerCount] = wider[widerCount - 1];
    if (order == DepthOrder::Index || (order == DepthOrder::Chosen && spanColumns <= IndexOrderColumns)) {
        FillInIndexOrder(DepthBuffer, world, scene, spanFrom, spanTo, wider, widerCount, oneColumn, oneCount, wide);
        return;
    }
    ColumnLanes lanes;
    ClearLanes(lanes);
    const float viewerDepth = scene.playerY;

    // The bounds of the wider walls' depths and their buckets, NoBucket for
    // a wall wholly at or behind the viewer.
    // Left unset (a wall's pair is written before it is read): least at
    // 2 n, greatest at 2 n + 1.
    alignas(16) float bounds[2 * (MaxWalls + 1)];
    uint8_t bucket[MaxWalls + 1];
    for (int32_t n = 0; n < widerCount; n += 2) {
        const int16_t p = wider[n];
        const int16_t q = wider[n + 1];
#if defined(__SSE2__)
        const WallRecord& wallP = world.WallTable[p];
        const WallRecord& wallQ = world.WallTable[q];
        const __m128d first = ColumnsOf(spanFrom[p] - CentreColumn, spanFrom[q] - CentreColumn);
        const __m128d last = ColumnsOf(spanTo[p] - 1 - CentreColumn, spanTo[q] - 1 - CentreColumn);
        const EndPair ends = EndsOf(wallP, wallQ, first, last, scene);
        _mm_storeu_ps(bounds + 2 * n, _mm_unpacklo_ps(_mm_cvtpd_ps(ends.least), _mm_cvtpd_ps(ends.greatest)));
        // The bucket from the exponent and two leading fraction bits of
        // the distance, brought within 1 .. 2^16 first.
        const __m128d viewer = _mm_set1_pd(viewerDepth);
        const __m128d nearEnd =
            _mm_min_pd(PairOf(wallP, wallQ, &WallRecord::viewY1), PairOf(wallP, wallQ, &WallRecord::viewY2));
        const __m128d distance = _mm_sub_pd(Select(ends.unknown, nearEnd, ends.least), viewer);
        const __m128d within = _mm_min_pd(_mm_max_pd(distance, _mm_set1_pd(1.0)), _mm_set1_pd(65535.0));
        const __m128i k = _mm_sub_epi64(_mm_srli_epi64(_mm_castpd_si128(within), 50), _mm_set1_epi64x(0x3ff << 2));
        const __m128d ahead = _mm_or_pd(_mm_cmpgt_pd(ends.greatest, viewer), ends.unknown);
        const __m128i chosen =
            _mm_castpd_si128(Select(ahead, _mm_castsi128_pd(k), _mm_castsi128_pd(_mm_set1_epi64x(NoBucket))));
        const __m128i lanes32 = _mm_shuffle_epi32(chosen, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lanes32, lanes32), lanes32);
        const uint16_t pair = static_cast<uint16_t>(_mm_cvtsi128_si32(bytes));
        std::memcpy(bucket + n, &pair, sizeof pair);
#else
        const int16_t walls[2] = {p, q};
        for (int32_t i = 0; i < 2; ++i) {
            const WallRecord& wall = world.WallTable[walls[i]];
            const DepthRange range =
                RangeOver(wall, spanFrom[walls[i]] - CentreColumn, spanTo[walls[i]] - 1 - CentreColumn, scene);
            bounds[2 * (n + i)] = range.least;
            bounds[2 * (n + i) + 1] = range.greatest;
            const float least = range.least == range.least ? range.least : std::min(wall.viewY1, wall.viewY2);
            const double beyond = static_cast<double>(least) - viewerDepth;
            const double distance = beyond > 1.0 ? std::min(beyond, 65535.0) : 1.0;
            uint64_t bits;
            std::memcpy(&bits, &distance, sizeof bits);
            const bool ahead = !(range.greatest <= viewerDepth);
            bucket[n + i] = ahead ? static_cast<uint8_t>((bits >> 50) - (0x3ff << 2)) : NoBucket;
        }
#endif
    }

    uint8_t rank[MaxWalls];
    int32_t aheadCount = 0;
    constexpr int32_t FewWalls = 16;
    if (widerCount <= FewWalls) {
        // A few walls: each one's place is the number of walls before it
        // by bucket, then by place in the list (keys bucket * 256 + n, all
        // different), the walls not entered last.
        alignas(16) int16_t keys[FewWalls];
        for (int32_t n = 0; n < FewWalls; ++n) {
            keys[n] = n < widerCount ? static_cast<int16_t>(bucket[n] * 256 + n) : INT16_MAX;
        }
#if defined(__SSE2__)
        const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(keys));
        const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 8));
        const auto before = [&](int32_t key) {
            const __m128i bound = _mm_set1_epi16(static_cast<int16_t>(key));
            // A byte of 1 for each key below, summed.
            const __m128i less = _mm_packs_epi16(_mm_cmplt_epi16(low, bound), _mm_cmplt_epi16(high, bound));
            const __m128i sums = _mm_sad_epu8(_mm_and_si128(less, _mm_set1_epi8(1)), _mm_setzero_si128());
            return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2))));
        };
#else
        const auto before = [&](int32_t key) {
            int32_t count = 0;
            for (const int16_t other : keys) count += other < key;
            return count;
        };
#endif
        for (int32_t n = 0; n < widerCount; ++n) rank[before(keys[n])] = static_cast<uint8_t>(n);
        aheadCount = before(NoBucket * 256);
    } else {
        // Counting sort by bucket, the walls not entered last. Two counts
        // of each bucket, by the last bit of the place in the list, so that
        // walls in a row of one bucket do not wait for each other's count.
        constexpr int32_t Ways = 2;
        int32_t bucketSize[Ways][BucketCount + 1] = {};
        for (int32_t n = 0; n < widerCount; ++n) ++bucketSize[n % Ways][bucket[n]];
        int32_t bucketStart[Ways][BucketCount + 1];
        int32_t next = 0;
        for (int32_t k = 0; k <= BucketCount; ++k) {
            for (int32_t way = 0; way < Ways; ++way) {
                bucketStart[way][k] = next;
                next += bucketSize[way][k];
            }
        }
        aheadCount = bucketStart[0][NoBucket];
        for (int32_t n = 0; n < widerCount; ++n) rank[bucketStart[n % Ways][bucket[n]]++] = static_cast<uint8_t>(n);
    }

    for (int32_t m = 0; m < aheadCount; ++m) {
        const int32_t n = rank[m];
        const float least = bounds[2 * n];
        // Deeper than every entry: nothing to do.
        if (least > lanes.deepest) continue;
        const int16_t w = wider[n];
        const int32_t spanStart = spanFrom[w];
        const int32_t spanEnd = spanTo[w];
        const int32_t firstBlock = spanStart / BlockColumns;
        const int32_t lastBlock = (spanEnd - 1) / BlockColumns;
        const uint32_t spanBlocks = (2u << lastBlock) - (1u << firstBlock);
        // The blocks the wall's least depth does not rule out (all of them
        // when it has no known bound, NaN), then those its depths over the
        // block's columns do not.
        uint32_t blocks = spanBlocks & BlocksNotNearer(lanes, least);
        if (blocks == 0) continue;
        const WallRecord& wall = world.WallTable[w];
        uint32_t entered = 0;
        for (; blocks != 0; blocks &= blocks - 1) {
            const int32_t k = std::countr_zero(blocks);
            const int32_t from = std::max<int32_t>(spanStart, k * BlockColumns);
            const int32_t to = std::min<int32_t>(spanEnd, (k + 1) * BlockColumns);
            // A block with an empty column takes the wall there anyway.
            if (to - from > 4 && lanes.blockDeepest[k] < EmptyDepth) {
                const DepthRange range = RangeOver(wall, from - CentreColumn, to - 1 - CentreColumn, scene);
                if (range.greatest <= viewerDepth || range.least > lanes.blockDeepest[k]) continue;
            }
            entered |= 1u << k;
        }
        // Runs of neighbouring blocks in one go.
        while (entered != 0) {
            const int32_t k0 = std::countr_zero(entered);
            const int32_t k1 = k0 + std::countr_one(entered >> k0);
            EnterColumns(lanes, wall, scene, std::max<int32_t>(spanStart, k0 * BlockColumns),
                         std::min<int32_t>(spanEnd, k1 * BlockColumns), w, wide);
            for (int32_t k = k0; k < k1; ++k) UpdateBlock(lanes, k);
            entered &= ~((2u << (k1 - 1)) - (1u << k0));
        }
        UpdateDeepest(lanes);
    }

    // The walls of one column, against the entries as they are now.
    alignas(16) float oneDepth[MaxWalls + 4];
#if defined(__x86_64__) && defined(__SSE2__)
    if (wide) {
        OneColumnDepthsWide(world, scene, spanFrom, oneColumn, oneCount, oneDepth);
    } else {
        OneColumnDepths(world, scene, spanFrom, oneColumn, oneCount, oneDepth);
    }
#else
    OneColumnDepths(world, scene, spanFrom, oneColumn, oneCount, oneDepth);
#endif
    EnterOneColumnWalls(lanes, spanFrom, oneColumn, oneCount, oneDepth, viewerDepth);

    WriteEntries(lanes, DepthBuffer);
}
