#include "render/frame.h"

#include "render/columns.h"

void RenderWorld(uint8_t* FrameBuffer, DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures) {
    // The buffer cleared and every wall entered: the entries that
    // ClearDepthBuffer and FillDepthForWall for w = 1 .. wallCount leave,
    // so the columns may take their depths from it.
    FillDepthBuffer(DepthBuffer, world, scene);
    DrawColumns(FrameBuffer, DepthBuffer, world, scene, textures, ColumnOptions{ColumnDepths::FromBuffer});
}
