// The off-screen picture of one frame: the depth buffer rebuilt from the
// prepared walls, then every column painted into the FrameBuffer.
#pragma once

void RenderWorld();
