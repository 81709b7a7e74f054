#include "render/frame.h"

#include "render/columns.h"

void RenderWorld(uint8_t* FrameBuffer, DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures) {
    ClearDepthBuffer(DepthBuffer);
    for (int16_t w = 1; w <= world.wallCount; ++w) FillDepthForWall(DepthBuffer, world, scene, w);
    DrawColumns(FrameBuffer, DepthBuffer, world, scene, textures);
}
