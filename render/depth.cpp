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

#include "common/numbers.h"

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
// side in vector lanes, and for each aligned block of BlockColumns columns
// its deepest entry.
struct ColumnLanes {
    alignas(16) float depth[ScreenWidth];
    alignas(16) int32_t wall[ScreenWidth];
    alignas(16) float blockDeepest[BlockCount];
};

// One wall's depth formula in a form both kinds of wall share: over
// column c it is offset + a / b with a = aBase - c aStep and
// b = bBase - c bStep + 0.001. A wall of constant X has aBase = focal
// (viewX2 - playerX), aStep = 0, bBase = 0, bStep = -1 and offset =
// playerY, so b is c + 0.001 exactly and a equals aBase, and its depth
// Store(offset + a / b) has the value WallDepths gives. A line wall has
// offset 0, whose addition keeps every value.
struct DepthLine {
    double aBase = 0;
    double aStep = 0;
    double bBase = 0;
    double bStep = 0;
    double offset = 0;
    // The least |b| at the ends of a run for its bounds to hold.
    double bLeast = 0;
    bool constantX = false;
};

DepthLine LineOf(const WallRecord& wall, const SceneState& scene) {
    DepthLine line;
    line.constantX = wall.lineSlope == SentinelSlope;
    if (line.constantX) {
        line.aBase = static_cast<double>(scene.focalLength) * (static_cast<double>(wall.viewX2) - scene.playerX);
        line.bStep = -1;
        line.offset = scene.playerY;
        line.bLeast = 0.0005;
    } else {
        line.aBase = wall.depthBase;
        line.aStep = wall.depthStep;
        line.bBase = scene.focalLength;
        line.bStep = wall.lineSlope;
        line.bLeast = 2;
    }
    return line;
}

// Bounds of a wall's depths over columns first .. last: no depth of those
// columns lies below least or beyond greatest. Both are NaN where no bound
// is known, which makes every test of them false.
struct DepthRange {
    float least = 0;
    float greatest = 0;
};

// The bounds come from the values at the two end columns, when a and b
// are finite there and b has one sign, at least bLeast from zero, at both.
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
// bounds rounded to float bound the depths.
DepthRange RangeOver(const DepthLine& line, int32_t first, int32_t last) {
    DepthRange range;
#if defined(__SSE2__)
    const __m128d c = _mm_set_pd(last, first);
    const __m128d a = _mm_sub_pd(_mm_set1_pd(line.aBase), _mm_mul_pd(c, _mm_set1_pd(line.aStep)));
    const __m128d b =
        _mm_add_pd(_mm_sub_pd(_mm_set1_pd(line.bBase), _mm_mul_pd(c, _mm_set1_pd(line.bStep))), _mm_set1_pd(0.001));
    const __m128d finite = _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(a, a), _mm_setzero_pd()),
                                      _mm_cmpeq_pd(_mm_sub_pd(b, b), _mm_setzero_pd()));
    const int above = _mm_movemask_pd(_mm_cmpge_pd(b, _mm_set1_pd(line.bLeast)));
    const int below = _mm_movemask_pd(_mm_cmple_pd(b, _mm_set1_pd(-line.bLeast)));
    const bool known = _mm_movemask_pd(finite) == 3 && (above == 3 || below == 3);
    const __m128d r = _mm_add_pd(_mm_set1_pd(line.offset), _mm_div_pd(a, b));
    const __m128d swapped = _mm_shuffle_pd(r, r, 1);
    const __m128d size = _mm_andnot_pd(_mm_set1_pd(-0.0), r);
    const __m128d margin = _mm_mul_pd(_mm_max_pd(size, _mm_shuffle_pd(size, size, 1)), _mm_set1_pd(0x1p-48));
    // Lane 0 the least, lane 1 the greatest; all ones (NaN) when unknown.
    __m128d bounds =
        _mm_unpacklo_pd(_mm_sub_pd(_mm_min_pd(r, swapped), margin), _mm_add_pd(_mm_max_pd(r, swapped), margin));
    if (!known) bounds = _mm_castsi128_pd(_mm_set1_epi32(-1));
    const __m128 rounded = _mm_cvtpd_ps(bounds);
    range.least = _mm_cvtss_f32(rounded);
    range.greatest = _mm_cvtss_f32(_mm_shuffle_ps(rounded, rounded, _MM_SHUFFLE(1, 1, 1, 1)));
#else
    const double cFirst = first;
    const double cLast = last;
    const double aFirst = line.aBase - cFirst * line.aStep;
    const double aLast = line.aBase - cLast * line.aStep;
    const double bFirst = line.bBase - cFirst * line.bStep + 0.001;
    const double bLast = line.bBase - cLast * line.bStep + 0.001;
    const bool finite = aFirst - aFirst == 0 && aLast - aLast == 0 && bFirst - bFirst == 0 && bLast - bLast == 0;
    const bool oneSign =
        (bFirst >= line.bLeast && bLast >= line.bLeast) || (bFirst <= -line.bLeast && bLast <= -line.bLeast);
    if (!(finite && oneSign)) {
        range.least = range.greatest = std::numeric_limits<float>::quiet_NaN();
        return range;
    }
    const double rFirst = line.offset + aFirst / bFirst;
    const double rLast = line.offset + aLast / bLast;
    const double margin = std::max(std::fabs(rFirst), std::fabs(rLast)) * 0x1p-48;
    range.least = Store(std::min(rFirst, rLast) - margin);
    range.greatest = Store(std::max(rFirst, rLast) + margin);
#endif
    return range;
}

// Enters wall w over columns from .. to - 1 (buffer indexes), its depths
// given from the 4-aligned column below from on. A column takes the wall
// where its depth lies beyond the viewer and before the entry's: nearer,
// or as near with a lower index.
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
        const bool before = depth < lanes.depth[x] || (depth == lanes.depth[x] && w < lanes.wall[x]);
        if (before && depth > viewerDepth) {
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

// Works out wall w's depths over columns from .. to - 1 and enters them.
void EnterColumns(ColumnLanes& lanes, const WallRecord& wall, const SceneState& scene, bool constantX, int32_t from,
                  int32_t to, int16_t w) {
    alignas(16) float depths[BlockColumns + 4];
    const int32_t start = from & ~3;
    const int32_t end = (to + 3) & ~3;
    WallDepths(wall, scene, constantX, start - CentreColumn, end - start, depths);
    EnterWall(lanes, depths, from, to, scene.playerY, w);
}

// A wall of more than four columns, waiting to be entered.
struct WallSpan {
    int16_t w = 0;
    int16_t from = 0;  // buffer indexes from .. to - 1
    int16_t to = 0;
    uint8_t bucket = 0;  // the order of entering
    DepthLine line;
    DepthRange range;
};

constexpr int32_t BucketCount = 64;

// Nearer walls go to lower buckets: a quarter of an octave of the least
// depth beyond the viewer each, from 1 to 2^16; a wall with no known bound
// by its nearer end.
uint8_t BucketOf(float least, const WallRecord& wall, float viewerDepth) {
    if (!(least == least)) least = std::min(wall.viewY1, wall.viewY2);
    const float distance = least - viewerDepth;
    if (!(distance > 1.0f)) return 0;
    uint32_t bits;
    std::memcpy(&bits, &distance, sizeof bits);
    const uint32_t bucket = (bits >> 21) - (0x3f800000u >> 21);
    return static_cast<uint8_t>(std::min<uint32_t>(bucket, BucketCount - 1));
}

}  // namespace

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
// keeps the depth bits of the pair it holds. Walls not drawn this frame offer the
// span they last had, as in index order. A wall's columns are left out
// only where none of them can be before the entry: every depth of the run
// lies strictly deeper than the entries (a tie with a lower index would
// take the column) or not beyond the viewer.
//
// Walls of up to four columns are entered first, as they come; the others
// by buckets of their least depth, nearest first, so that the far ones
// mostly find every block of their span nearer already.
void FillDepthBuffer(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene) {
    if (world.wallCount <= 0) {
        ClearDepthBuffer(DepthBuffer);
        return;
    }
    ColumnLanes lanes;
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        lanes.depth[x] = EmptyDepth;
        lanes.wall[x] = 0;
    }
    for (float& deepest : lanes.blockDeepest) deepest = EmptyDepth;
    const float viewerDepth = scene.playerY;

    // The walls split by their spans, without a branch: up to four
    // columns, or more.
    int16_t spanFrom[MaxWalls + 1];
    int16_t spanTo[MaxWalls + 1];
    int16_t shortWalls[MaxWalls];
    int16_t longWalls[MaxWalls];
    int32_t shortCount = 0;
    int32_t longCount = 0;
    const int16_t wallCount = std::min(world.wallCount, MaxWalls);
    for (int16_t w = 1; w <= wallCount; ++w) {
        const WallRecord& wall = world.WallTable[w];
        const int32_t x1 = std::clamp<int32_t>(std::min(wall.screenX1, wall.screenX2), -160, 159);
        const int32_t x2 = std::clamp<int32_t>(std::max(wall.screenX1, wall.screenX2), -160, 159);
        spanFrom[w] = static_cast<int16_t>(x1 + CentreColumn);
        spanTo[w] = static_cast<int16_t>(x2 + CentreColumn + 1);
        shortWalls[shortCount] = w;
        longWalls[longCount] = w;
        const bool isShort = x2 - x1 < 4;
        shortCount += isShort;
        longCount += !isShort;
    }
    // Short walls are entered first, as they come: most are walls not
    // drawn this frame, on the one column of their span 0 .. 0.
    for (int32_t n = 0; n < shortCount; ++n) {
        const int16_t w = shortWalls[n];
        const WallRecord& wall = world.WallTable[w];
        const int32_t from = spanFrom[w];
        const int32_t to = spanTo[w];
        const bool constantX = wall.lineSlope == SentinelSlope;
        if (to - from == 1) {
            float depth;
            WallDepths(wall, scene, constantX, from - CentreColumn, 1, &depth);
            const float entry = lanes.depth[from];
            if ((depth < entry || (depth == entry && w < lanes.wall[from])) && depth > viewerDepth) {
                lanes.depth[from] = depth;
                lanes.wall[from] = w;
                UpdateBlock(lanes, from / BlockColumns);
            }
            continue;
        }
        EnterColumns(lanes, wall, scene, constantX, from, to, w);
        UpdateBlock(lanes, from / BlockColumns);
        UpdateBlock(lanes, (to - 1) / BlockColumns);
    }

    WallSpan spans[MaxWalls];
    int32_t bucketSize[BucketCount] = {};
    int32_t spanCount = 0;
    for (int32_t n = 0; n < longCount; ++n) {
        const int16_t w = longWalls[n];
        const WallRecord& wall = world.WallTable[w];
        WallSpan& span = spans[spanCount];
        span.w = w;
        span.from = spanFrom[w];
        span.to = spanTo[w];
        span.line = LineOf(wall, scene);
        span.range = RangeOver(span.line, span.from - CentreColumn, span.to - 1 - CentreColumn);
        span.bucket = BucketOf(span.range.least, wall, viewerDepth);
        // A wall wholly at or behind the viewer is left out.
        const bool ahead = !(span.range.greatest <= viewerDepth);
        bucketSize[span.bucket] += ahead;
        spanCount += ahead;
    }
    // Counting sort: walls of a bucket stay in index order.
    int32_t bucketStart[BucketCount];
    int32_t next = 0;
    for (int32_t k = 0; k < BucketCount; ++k) {
        bucketStart[k] = next;
        next += bucketSize[k];
    }
    int16_t order[MaxWalls];
    for (int32_t n = 0; n < spanCount; ++n) order[bucketStart[spans[n].bucket]++] = static_cast<int16_t>(n);

    for (int32_t n = 0; n < spanCount; ++n) {
        const WallSpan& span = spans[order[n]];
        const int32_t firstBlock = span.from / BlockColumns;
        const int32_t lastBlock = (span.to - 1) / BlockColumns;
        const uint32_t spanBlocks = (2u << lastBlock) - (1u << firstBlock);
        // The blocks the wall's least depth does not rule out (all of them
        // when it has no known bound, NaN).
        uint32_t blocks = spanBlocks & BlocksNotNearer(lanes, span.range.least);
        if (blocks == 0) continue;
        const WallRecord& wall = world.WallTable[span.w];
        const DepthLine& line = span.line;
        for (; blocks != 0; blocks &= blocks - 1) {
            const int32_t k = std::countr_zero(blocks);
            const int32_t from = std::max<int32_t>(span.from, k * BlockColumns);
            const int32_t to = std::min<int32_t>(span.to, (k + 1) * BlockColumns);
            // A block with an empty column takes the wall there anyway.
            if (to - from > 4 && lanes.blockDeepest[k] < EmptyDepth) {
                const DepthRange range = RangeOver(line, from - CentreColumn, to - 1 - CentreColumn);
                if (range.greatest <= viewerDepth || range.least > lanes.blockDeepest[k]) continue;
            }
            EnterColumns(lanes, wall, scene, line.constantX, from, to, span.w);
            UpdateBlock(lanes, k);
        }
    }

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
