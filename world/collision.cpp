// The collision query of the walk: a wall blocks when the viewer's view X lies
// over its whole (unclipped) extent and the wall's line meets the probe.
#include "world/collision.h"

#include <algorithm>

#include "common/numbers.h"

namespace {

// A wall along the line of sight (constant view X) blocks when its extent in
// view Y meets the stretch from the viewer to the probe's end, ends included.
bool AlongLineOfSightBlocks(const WallRecord& wall, const SceneState& scene, float probe) {
    const float playerY = scene.playerY;
    float reach = Store(static_cast<double>(playerY) + probe);
    float wallNear = std::min(wall.viewY1, wall.viewY2);
    float wallFar = std::max(wall.viewY1, wall.viewY2);
    float probeNear = std::min(playerY, reach);
    float probeFar = std::max(playerY, reach);
    return wallNear <= probeFar && wallFar >= probeNear;
}

bool CrossingBlocks(const WallRecord& wall, const SceneState& scene, float probe) {
    const float playerX = scene.playerX;
    const float playerY = scene.playerY;
    double slope = wall.lineSlope;
    float yHit = Store(slope * playerX + wall.lineOffset);
    float reach = Store((slope * slope + 1.0) * probe + playerY);
    return Between(yHit, playerY, reach);
}

}  // namespace

bool WallBlocks(const WallRecord& wall, const SceneState& scene, float probe) {
    if (!Between(scene.playerX, wall.fullX1, wall.fullX2)) return false;
    return wall.lineSlope == SentinelSlope ? AlongLineOfSightBlocks(wall, scene, probe)
                                           : CrossingBlocks(wall, scene, probe);
}
