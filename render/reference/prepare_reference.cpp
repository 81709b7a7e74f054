// Per-frame wall preparation. Each wall's map segment is turned about the
// viewer into view space (the viewer looks along +Y), its supporting line is
// worked out, it is clipped at the near line one unit ahead, and what is left
// is projected to screen offsets from the centre (160, 100) with the straight
// lines its top and foot make across the screen.
//
// Every field is rounded to its float (or 16-bit) type when it is stored and
// later steps read the stored value; the arithmetic in between is double.
#include "render/reference/prepare_reference.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "world/angles.h"

namespace {

// Rotated endpoints closer than this in view X make a line of constant X.
constexpr double ConstantXThreshold = 0.001;
// Keeps the edge-line division defined when both ends share a column.
constexpr double SpanBias = 0.01;

// Screen values beyond the 16-bit range are held at its limits, which keeps
// them on the correct side of the screen for the column clamps.
int16_t ScreenValue(double value) { return Saturate16(RoundToInt32(value)); }

void ComputeEdgeLines(WallRecord& wall) {
    // The difference of two 16-bit fields is exact in 32 bits.
    int32_t columns = static_cast<int32_t>(wall.screenX2) - wall.screenX1;
    float wallSpan = Store(columns + SpanBias);
    wall.topSlope = Store(static_cast<double>(static_cast<int32_t>(wall.topY2) - wall.topY1) / wallSpan);
    wall.topOffset = Store(wall.topY1 - static_cast<double>(wall.screenX1) * wall.topSlope);
    wall.bottomSlope = Store(static_cast<double>(static_cast<int32_t>(wall.bottomY2) - wall.bottomY1) / wallSpan);
    wall.bottomOffset = Store(wall.bottomY1 - static_cast<double>(wall.screenX1) * wall.bottomSlope);
}

}  // namespace

void ComputeWallLine(WallRecord& wall, const SceneState& scene) {
    const float playerX = scene.playerX;
    const float playerY = scene.playerY;
    const float focalLength = scene.focalLength;
    if (std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) <= ConstantXThreshold) {
        wall.lineSlope = SentinelSlope;
        wall.lineOffset = -SentinelSlope;
    } else {
        // A level wall entered right to left gets -0 here, not the sentinel.
        wall.lineSlope =
            Store((static_cast<double>(wall.viewY2) - wall.viewY1) / (static_cast<double>(wall.viewX2) - wall.viewX1));
        wall.lineOffset = Store(wall.viewY1 - static_cast<double>(wall.lineSlope) * wall.viewX1);
    }
    wall.depthBase = Store((static_cast<double>(wall.lineSlope) * playerX + wall.lineOffset) * focalLength);
    wall.depthStep = Store(static_cast<double>(playerY) * wall.lineSlope);
}

// An endpoint exactly on the near line is neither beyond nor before it, and a
// wall with such an endpoint is not drawn this frame.
void ClipWallAtNearLine(WallRecord& wall, const SceneState& scene) {
    const float playerY = scene.playerY;
    wall.fullX1 = wall.viewX1;
    wall.fullX2 = wall.viewX2;
    wall.behind = false;

    double nearY = static_cast<double>(playerY) + NearDistance;
    bool beyond1 = wall.viewY1 > nearY;
    bool beyond2 = wall.viewY2 > nearY;
    bool before1 = wall.viewY1 < nearY;
    bool before2 = wall.viewY2 < nearY;

    if (beyond1 && beyond2) return;
    if (before1 && beyond2) {
        wall.viewY1 = Store(nearY);
        if (wall.lineSlope != SentinelSlope) {
            wall.viewX1 = Store((static_cast<double>(wall.viewY1) - wall.lineOffset) / wall.lineSlope);
        }
        return;
    }
    if (beyond1 && before2) {
        wall.viewY2 = Store(nearY);
        if (wall.lineSlope != SentinelSlope) {
            wall.viewX2 = Store((static_cast<double>(wall.viewY2) - wall.lineOffset) / wall.lineSlope);
        }
        return;
    }
    wall.behind = true;
}

namespace {

// The screen scale at view Y y: the focal length over the distance ahead.
float ScaleAt(const SceneState& scene, float y) {
    return Store(scene.focalLength / (static_cast<double>(y) - scene.playerY));
}

}  // namespace

void ProjectCorner(const SceneState& scene, float x, float height, float y, int16_t& column, int16_t& row) {
    const float t = ScaleAt(scene, y);
    column = ScreenValue((static_cast<double>(x) - scene.playerX) * t);
    row = ScreenValue((static_cast<double>(scene.eyeHeight) - height) * t);
}

namespace {

// The two corners over one endpoint, the top at the wall height and the foot
// on the floor: what ProjectCorner gives for each of them, with the column
// and the scale they share worked out once.
void ProjectEndpoint(const SceneState& scene, float x, float y, int16_t& column, int16_t& topRow, int16_t& footRow) {
    const float t = ScaleAt(scene, y);
    column = ScreenValue((static_cast<double>(x) - scene.playerX) * t);
    topRow = ScreenValue((static_cast<double>(scene.eyeHeight) - WallHeight) * t);
    footRow = ScreenValue((static_cast<double>(scene.eyeHeight) - 0.0f) * t);
}

// The map segment turned about the viewer into view space.
void TurnIntoView(WallRecord& wall, const SceneState& scene) {
    wall.viewX1 = wall.mapX1;
    wall.viewX2 = wall.mapX2;
    wall.viewY1 = wall.mapY1;
    wall.viewY2 = wall.mapY2;
    RotatePoint(wall.viewX1, wall.viewY1, scene.playerX, scene.playerY, scene.viewAngle);
    RotatePoint(wall.viewX2, wall.viewY2, scene.playerX, scene.playerY, scene.viewAngle);
}

// Both ends of a wall not behind the viewer projected to the screen.
void ProjectEnds(WallRecord& wall, const SceneState& scene) {
    ProjectEndpoint(scene, wall.viewX1, wall.viewY1, wall.screenX1, wall.topY1, wall.bottomY1);
    ProjectEndpoint(scene, wall.viewX2, wall.viewY2, wall.screenX2, wall.topY2, wall.bottomY2);
}

}  // namespace

void PrepareWall(WallRecord& wall, const SceneState& scene) {
    TurnIntoView(wall, scene);
    ComputeWallLine(wall, scene);
    ClipWallAtNearLine(wall, scene);
    if (wall.behind) return;
    ProjectEnds(wall, scene);
    ComputeEdgeLines(wall);
}

// Walls are prepared a group at a time, each step of PrepareWall for every
// wall of the group before the next step: a step of one wall reads and
// writes only that wall's record, so each wall goes through the same steps
// in the same order as on its own, while the processor can overlap the
// divisions of the group's walls, which on one wall wait on each other.
void PrepareWallsReference(World& world, const SceneState& scene) {
    constexpr int16_t GroupWalls = 4;
    WallRecord* const walls = world.WallTable;
    const int16_t count = std::min(world.wallCount, MaxWalls);
    for (int16_t first = 1; first <= count; first += GroupWalls) {
        const int16_t last = static_cast<int16_t>(std::min<int32_t>(first + GroupWalls - 1, count));
        for (int16_t i = first; i <= last; ++i) TurnIntoView(walls[i], scene);
        for (int16_t i = first; i <= last; ++i) ComputeWallLine(walls[i], scene);
        for (int16_t i = first; i <= last; ++i) ClipWallAtNearLine(walls[i], scene);
        for (int16_t i = first; i <= last; ++i) {
            if (!walls[i].behind) ProjectEnds(walls[i], scene);
        }
        for (int16_t i = first; i <= last; ++i) {
            if (!walls[i].behind) ComputeEdgeLines(walls[i]);
        }
    }
}
