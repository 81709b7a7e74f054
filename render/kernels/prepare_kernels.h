// Per-frame wall preparation on the chosen vector target: every wall's
// record as PrepareWall leaves it.
#pragma once
#include "world/world.h"

// PrepareWall for walls 1 .. wallCount (at most MaxWalls).
void PrepareWallsKernels(World& world, const SceneState& scene);
