// The column depth buffer: for every screen column the nearest wall met by
// its line of sight, found on each wall's infinite supporting line.
#include "render/depth.h"

#include <utility>

#include "common/numbers.h"

void ClearDepthBuffer(DepthBuffer& DepthBuffer) {
    for (DepthEntry& entry : DepthBuffer) entry = DepthEntry{};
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

    // The depths of the whole span are worked out first, the tests and the
    // entry updates follow in a second loop.
    const int32_t count = x2 - x1 + 1;
    float depths[ScreenWidth];
    WallDepths(wall, scene, wall.lineSlope == SentinelSlope, x1, count, depths);
    // Every entry of the span is written back, with its own values where
    // the wall is not nearer: the same contents without a branch that the
    // overlapping walls of a scene would keep mispredicting.
    const float viewerDepth = scene.playerY;
    for (int32_t n = 0; n < count; ++n) {
        const float depth = depths[n];
        DepthEntry& entry = DepthBuffer[x1 + n + 160];
        const bool nearer = depth < entry.depth && depth > viewerDepth;
        entry.depth = nearer ? depth : entry.depth;
        entry.wall = nearer ? w : entry.wall;
    }
}
