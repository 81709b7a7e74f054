// Whether a wall stands in the way of a step along the line of sight.
#pragma once

#include "world/world.h"

// True when the prepared wall blocks a probe of the given length from the
// viewer straight ahead (a negative probe: straight back).
bool WallBlocks(const WallRecord& wall, const SceneState& scene, float probe);
