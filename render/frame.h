// The off-screen picture of one frame: the depth buffer rebuilt from the
// prepared walls, then every column painted into the frame buffer.
#pragma once
#include <cstdint>

#include "render/depth.h"
#include "world/textures.h"
#include "world/world.h"

// Walls must already be prepared for this frame.
void RenderWorld(uint8_t* FrameBuffer, DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures);
