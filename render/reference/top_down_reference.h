// The ends of a wall's top-down map line (view +Y pointing up the screen,
// centred on the viewer), and the plain form that works them out.
#pragma once
#include <cstdint>

#include "platform/graphics.h"
#include "world/world.h"

constexpr double TopDownScaleX = 1.0;
constexpr double TopDownScaleY = -1.0;

// Screen coordinates handed to the graphics library: held at the 16-bit
// limits rather than wrapped, so an offset far off the screen stays on its
// side.
inline int16_t HeldCoordinate(int64_t value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

// The four map coordinates of a wall, each
// HeldCoordinate(RoundToInt32(offset * scale) + centre), as the graphics
// library draws a batch of lines from them.
using TopDownEnds = LineEndsType;

// The map line ends of count walls from walls[0] on, into ends.
void TopDownEndsReference(const WallRecord* walls, int32_t count, const SceneState& scene, TopDownEnds* ends);
