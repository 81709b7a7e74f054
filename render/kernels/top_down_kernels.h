// The ends of the walls' top-down map lines on the chosen vector target:
// the same as TopDownEndsReference.
#pragma once
#include <cstdint>

#include "render/reference/top_down_reference.h"

void TopDownEndsOfWalls(const WallRecord* walls, int32_t count, const SceneState& scene, TopDownEnds* ends);
