// The column depth buffer as the frame fills it: the nearest wall of each
// of the 320 columns. The buffer, its plain fill and WallDepths are in
// render/reference/depth_reference.h, the two orders of the fast fill in
// render/kernels/depth_kernels.h.
#pragma once

#include "render/kernels/depth_kernels.h"
#include "render/reference/depth_reference.h"
#include "world/world.h"

// The same entries as ClearDepthBuffer and then FillDepthForWall for
// w = 1 .. wallCount, in the order that suits the walls' spans.
void FillDepthBuffer(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene);
