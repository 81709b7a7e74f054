// The column depth buffer: the nearest wall of each of the 320 columns, and
// the plain form of filling it, wall by wall in index order. The steps the
// fast fill is made of are here too: splitting the walls by their spans,
// the bounds of a wall's depths over a run of columns, and the order of
// nearest walls first.
#pragma once
#include <cstdint>

#include "common/screen.h"
#include "world/world.h"

constexpr float EmptyDepth = 1e10f;

struct DepthEntry {
    float depth = EmptyDepth;
    int16_t wall = 0;
};

// Indexed by relative column c + 160 (c = -160 .. 159).
struct alignas(64) DepthBuffer {
    DepthEntry entries[ScreenWidth] = {};

    DepthEntry& operator[](int32_t x) { return entries[x]; }
    const DepthEntry& operator[](int32_t x) const { return entries[x]; }
    DepthEntry* begin() { return entries; }
    DepthEntry* end() { return entries + ScreenWidth; }
};

void ClearDepthBuffer(DepthBuffer& DepthBuffer);
// Enters wall w (prepared this frame or not) over the span it projects to.
void FillDepthForWall(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, int16_t w);
// ClearDepthBuffer and then FillDepthForWall for w = 1 .. wallCount: the
// entries every fill of the buffer leaves.
void FillDepthBufferReference(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene);

// The depth in view Y at which relative columns c0 .. c0 + count - 1 meet
// the wall: on the constant-X line through viewX2 when constantX, else on
// the wall's supporting line.
void WallDepths(const WallRecord& wall, const SceneState& scene, bool constantX, int32_t c0, int32_t count,
                float* depths);

// Whether a column whose entry holds entryDepth and entryWall takes wall w
// at depth: where the depth lies beyond the viewer and before the entry's,
// nearer or as near with a lower index. Entering the walls in any order
// with this test leaves the entries of index order (see FillDepthBuffer).
inline bool TakesWall(float depth, int32_t w, float entryDepth, int32_t entryWall, float viewerDepth) {
    return (depth < entryDepth || (depth == entryDepth && w < entryWall)) && depth > viewerDepth;
}

// The walls split by their spans: buffer indexes from[w] .. to[w] - 1
// (the span clamped to the screen), the walls of one column and the wider
// ones, each list in index order, and the columns of all spans together.
// Each list has one more place, which holds its last wall again (for work
// done two walls at a time), and room for a vector more past that. The
// lists are left unset until SplitSpans fills them (a frame's fill makes
// one and should not clear 4 KB first).
constexpr int32_t DepthSpanRoom = MaxWalls + 1 + 16;
struct DepthSpans {
    int32_t from[DepthSpanRoom];
    int32_t to[DepthSpanRoom];
    int32_t oneColumn[DepthSpanRoom];
    int32_t wider[DepthSpanRoom];
    int32_t oneCount = 0;
    int32_t widerCount = 0;
    int32_t columns = 0;
};
// The plain form of SplitSpans (render/kernels/depth_kernels.h).
void SplitSpansReference(const World& world, DepthSpans& spans);

// Spans of at most this many columns in all are best entered in index
// order, each wall over its whole span: finding and leaving out the hidden
// columns costs more than working them out.
constexpr int32_t IndexOrderColumns = 2 * ScreenWidth;

// Bounds of a wall's depths over a run of columns: no depth of those
// columns lies below least or beyond greatest. Both are NaN where no bound
// is known, which makes every test of them false.
struct DepthRange {
    float least = 0;
    float greatest = 0;
};
// The bounds of the wall's depths over relative columns first .. last:
// the end columns' quotients widened by this part of the greater of them
// (why, at RangeOver).
constexpr double DepthBoundMargin = 0x1p-48;
DepthRange RangeOver(const WallRecord& wall, int32_t first, int32_t last, const SceneState& scene);

// The wider walls of spans ordered nearest first, by buckets of their least
// depth (or of their nearer end where that is not known), the walls wholly at or behind the viewer left out:
// rank[0 .. aheadCount - 1] are places in spans.wider; least[n] is
// wider[n]'s least depth over its span, greatest[n] its greatest, bucket[n]
// its bucket. Left unset until filled.
constexpr int32_t NearestBuckets = 64;
// The bucket of the walls that are not entered: walls wholly at or behind
// the viewer.
constexpr int32_t NotEnteredBucket = NearestBuckets;
struct NearestFirstOrder {
    float least[DepthSpanRoom];
    float greatest[DepthSpanRoom];
    int32_t bucket[DepthSpanRoom];
    uint8_t rank[DepthSpanRoom];
    int32_t aheadCount = 0;
};
// The bounds and buckets of every wider wall first (by RangeOver here; the
// kernels' own reckoning of them may take their place), then the ranks.
void BoundWiderWalls(const World& world, const SceneState& scene, const DepthSpans& spans, NearestFirstOrder& order);
void RankNearestFirst(const DepthSpans& spans, NearestFirstOrder& order);
