#include "render/frame.h"

#include "render/columns.h"
#include "render/depth.h"
#include "world/world.h"

// Walls must already be prepared for this frame.
void RenderWorld() {
    ClearDepthBuffer();
    for (int16_t w = 1; w <= wallCount; ++w) FillDepthForWall(w);
    DrawColumns();
}
