// The plain map line ends, one coordinate at a time.
#include "render/reference/top_down_reference.h"

#include "common/numbers.h"
#include "common/screen.h"

namespace {

// Places one coordinate of a wall end on the map by scaling its offset from the player, rounding,
// and adding the screen centre in 64 bits. A rounded value near the 32-bit limit therefore cannot
// overflow before HeldCoordinate clamps it.
int16_t TopDownCoordinate(double offset, double scale, int32_t centre) {
    return HeldCoordinate(static_cast<int64_t>(RoundToInt32(offset * scale)) + centre);
}

}  // namespace

void TopDownEndsReference(const WallRecord* walls, int32_t count, const SceneState& scene, TopDownEnds* ends) {
    const double playerX = scene.playerX, playerY = scene.playerY;
    for (int32_t i = 0; i < count; ++i) {
        const WallRecord& wall = walls[i];
        ends[i].X1 = TopDownCoordinate(static_cast<double>(wall.viewX1) - playerX, TopDownScaleX, CentreColumn);
        ends[i].X2 = TopDownCoordinate(static_cast<double>(wall.viewX2) - playerX, TopDownScaleX, CentreColumn);
        // The negative Y scale turns the axis over: an offset of 30 becomes -30 and lands 30 rows
        // above CentreRow.
        ends[i].Y1 = TopDownCoordinate(static_cast<double>(wall.viewY1) - playerY, TopDownScaleY, CentreRow);
        ends[i].Y2 = TopDownCoordinate(static_cast<double>(wall.viewY2) - playerY, TopDownScaleY, CentreRow);
    }
}
