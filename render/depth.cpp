// The column depth buffer: for every screen column the nearest wall met by
// its line of sight, found on each wall's infinite supporting line.
#include "render/depth.h"

#include <utility>

#include "common/numbers.h"
#include "render/prepare.h"
#include "world/world.h"

DepthEntry DepthBuffer[320];

void ClearDepthBuffer() {
    for (DepthEntry& entry : DepthBuffer) entry = DepthEntry{EmptyDepth, 0};
}

// Walls are entered in increasing index order and only a strictly nearer
// depth replaces an entry, so the lower index keeps a column on a tie. Walls
// not drawn this frame are entered too, over the span they last projected to.
void FillDepthForWall(int16_t w) {
    const WallRecord& wall = WallTable[w];
    int32_t x1 = wall.screenX1;
    int32_t x2 = wall.screenX2;
    if (x1 > x2) std::swap(x1, x2);
    if (x1 < -160) x1 = -160;
    if (x1 > 159) x1 = 159;
    if (x2 < -160) x2 = -160;
    if (x2 > 159) x2 = 159;

    const bool constantX = wall.lineSlope == SentinelSlope;
    for (int32_t c = x1; c <= x2; ++c) {
        float depth;
        if (constantX) {
            depth = Store(playerY + static_cast<double>(focalLength) *
                                        (static_cast<double>(wall.viewX2) - playerX) / (c + 0.001));
        } else {
            depth = Store((static_cast<double>(wall.depthBase) - c * static_cast<double>(wall.depthStep)) /
                          (static_cast<double>(focalLength) - c * static_cast<double>(wall.lineSlope) + 0.001));
        }
        DepthEntry& entry = DepthBuffer[c + 160];
        if (depth < entry.depth && depth > playerY) {
            entry.depth = depth;
            entry.wall = w;
        }
    }
}
