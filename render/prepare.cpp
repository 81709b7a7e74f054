// The frame's wall preparation: every wall at once on the chosen target.
#include "render/prepare.h"

#include "render/kernels/prepare_kernels.h"

void PrepareWalls(World& world, const SceneState& scene) {
    if (world.wallCount > 0) PrepareWallsKernels(world, scene);
}
