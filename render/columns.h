// The column rasteriser: ceiling, textured wall span and floor per column.
#pragma once
#include <cstdint>

#include "render/depth.h"
#include "render/reference/samples_reference.h"
#include "world/textures.h"
#include "world/world.h"

// Where DrawColumns takes the depth of a wall column from. FromWalls: worked
// out again from the wall, whatever the buffer holds. FromBuffer: from the
// column's entry, wherever the depth entered there is the one the column
// needs, which a buffer filled by FillDepthBuffer (or ClearDepthBuffer and
// FillDepthForWall for every wall) from the same walls and viewer holds.
// Both give the same picture from such a buffer.
enum class ColumnDepths { FromWalls, FromBuffer };
struct ColumnOptions {
    ColumnDepths depths = ColumnDepths::FromWalls;
};

// Every column of the frame (ScreenBytes bytes) from the depth buffer and
// the prepared walls.
void DrawColumns(uint8_t* FrameBuffer, const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures, ColumnOptions options = {});
void FillColumnSpan(uint8_t* FrameBuffer, int16_t c, int16_t first, int16_t last, uint8_t colour);
void DrawWallSpan(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const TextureSet& textures,
                  int16_t c, int16_t top, int16_t bottom, int16_t w);
