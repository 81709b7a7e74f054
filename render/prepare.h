// Per-frame wall preparation: view transform, supporting line, near-line
// clipping, projection and edge lines, stored in the wall's record (the
// forms of one wall in render/reference/prepare_reference.h).
#pragma once
#include "render/reference/prepare_reference.h"
#include "world/world.h"

// PrepareWall for walls 1 .. wallCount (at most MaxWalls), the same records
// on every vector target.
void PrepareWalls(World& world, const SceneState& scene);
