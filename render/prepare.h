// Per-frame wall preparation: view transform, supporting line, near-line
// clipping, projection and edge lines, stored in the wall's record.
#pragma once
#include <cstdint>

#include "world/world.h"

constexpr float NearDistance = 1.0f;

void PrepareWall(WallRecord& wall, const SceneState& scene);
// PrepareWall for walls 1 .. wallCount.
void PrepareWalls(World& world, const SceneState& scene);
void ComputeWallLine(WallRecord& wall, const SceneState& scene);
void ClipWallAtNearLine(WallRecord& wall, const SceneState& scene);
void ProjectCorner(const SceneState& scene, float x, float height, float y, int16_t& column, int16_t& row);
