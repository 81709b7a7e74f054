// Per-frame wall preparation: view transform, supporting line, near-line
// clipping, projection and edge lines, stored in the wall's record. The
// plain forms, one wall at a time.
#pragma once
#include <cstdint>

#include "world/world.h"

constexpr float NearDistance = 1.0f;

void PrepareWall(WallRecord& wall, const SceneState& scene);
// PrepareWall for walls 1 .. wallCount.
void PrepareWallsReference(World& world, const SceneState& scene);
void ComputeWallLine(WallRecord& wall, const SceneState& scene);
void ClipWallAtNearLine(WallRecord& wall, const SceneState& scene);
void ProjectCorner(const SceneState& scene, float x, float height, float y, int16_t& column, int16_t& row);
