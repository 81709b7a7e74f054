// The collision query of the walk: a wall blocks when the viewer's view X lies
// over its whole (unclipped) extent and the wall's line meets the probe; a
// wall along the line of sight, when its whole extent meets the probe.
#include "world/collision.h"

#include <algorithm>

#include "common/numbers.h"
#include "world/angles.h"

namespace {

// A wall along the line of sight (constant view X) blocks when its extent in
// view Y meets the stretch from the viewer to the probe's end, ends included.
// The extent is the wall's own, its ends turned into view space as wall
// preparation turns them: the prepared viewY1 and viewY2 are cut at the near
// line, and a wall that runs on behind the viewer would not block a step
// back into it. A zero-length wall on the viewer blocks both ways.
bool AlongLineOfSightBlocks(const WallRecord& wall, const SceneState& scene, float probe) {
    const float playerY = scene.playerY;
    float reach = Store(static_cast<double>(playerY) + probe);
    float x1 = wall.mapX1, y1 = wall.mapY1, x2 = wall.mapX2, y2 = wall.mapY2;
    RotatePoint(x1, y1, scene.playerX, playerY, scene.viewAngle);
    RotatePoint(x2, y2, scene.playerX, playerY, scene.viewAngle);
    float wallNear = std::min(y1, y2);
    float wallFar = std::max(y1, y2);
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
