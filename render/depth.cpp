// The column depth buffer: for every screen column the nearest wall met by
// its line of sight, found on each wall's infinite supporting line.
#include "render/depth.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "common/numbers.h"

namespace {

// The span of a wall is taken in runs of this many columns.
constexpr int32_t RunColumns = 16;

// Whether any of count entries lies deeper than depth.
bool AnyDeeper(const DepthEntry* entries, int32_t count, float depth) {
    int32_t n = 0;
#if defined(__SSE2__)
    // Four entries at a time: their depths are lanes 0 and 2 of two loads.
    static_assert(sizeof(DepthEntry) == 8 && offsetof(DepthEntry, depth) == 0);
    const __m128 bound = _mm_set1_ps(depth);
    for (; n + 4 <= count; n += 4) {
        const float* first = &entries[n].depth;
        const __m128 low = _mm_loadu_ps(first);
        const __m128 high = _mm_loadu_ps(first + 4);
        const __m128 depths = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        if (_mm_movemask_ps(_mm_cmpgt_ps(depths, bound)) != 0) return true;
    }
#endif
    for (; n < count; ++n) {
        if (entries[n].depth > depth) return true;
    }
    return false;
}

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
    if (wall.lineSlope == SentinelSlope) {
        // The depths of the whole span first, the tests and the entry
        // updates follow.
        float depths[ScreenWidth];
        WallDepths(wall, scene, true, x1, count, depths);
        EnterNearer(entries, depths, count, viewerDepth, w);
        return;
    }

    // On the wall's line the depth of column c is a / b, with
    // a = depthBase - c depthStep and b = focalLength - c lineSlope + 0.001,
    // rounded to double and then to float. Over a run of columns a and b
    // each only grow or only shrink (every step of them keeps the order of
    // values), so where b has one sign at both ends of the run, each
    // column's a / b lies between the least and the greatest quotient of
    // an end value of a by an end value of b, and after rounding so does
    // its depth. A run whose least such depth is not below any entry's, or
    // whose greatest is not beyond the viewer, keeps every entry, and is
    // left out; the other runs are worked out column by column as always.
    const double base = wall.depthBase;
    const double step = wall.depthStep;
    const double focal = scene.focalLength;
    const double slope = wall.lineSlope;
    const auto kept = [&](int32_t from, int32_t to) {  // columns from .. to - 1 of the span
        const double cFirst = x1 + from;
        const double cLast = x1 + to - 1;
        const double aFirst = base - cFirst * step;
        const double aLast = base - cLast * step;
        const double bFirst = focal - cFirst * slope + 0.001;
        const double bLast = focal - cLast * slope + 0.001;
        if (!((bFirst > 0 && bLast > 0) || (bFirst < 0 && bLast < 0))) return false;
        const float q[4] = {Store(aFirst / bFirst), Store(aFirst / bLast), Store(aLast / bFirst),
                            Store(aLast / bLast)};
        float least = q[0];
        float greatest = q[0];
        for (float value : q) {
            if (value != value) return false;
            least = std::min(least, value);
            greatest = std::max(greatest, value);
        }
        if (greatest <= viewerDepth) return true;
        return !AnyDeeper(entries + from, to - from, least);
    };
    // The depths of a run are worked out first (WallDepths), then entered.
    const auto enter = [&](int32_t from, int32_t to) {
        float depths[RunColumns];
        WallDepths(wall, scene, false, x1 + from, to - from, depths);
        EnterNearer(entries + from, depths, to - from, viewerDepth, w);
    };
    if (count > RunColumns && kept(0, count)) return;
    for (int32_t from = 0; from < count; from += RunColumns) {
        const int32_t to = std::min(from + RunColumns, count);
        if (!kept(from, to)) enter(from, to);
    }
}
