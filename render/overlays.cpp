// Line art drawn straight onto the screen through the graphics library: the
// outline of a wall's four projected corners, the top-down map line of a
// wall (view +Y pointing up the screen, centred on the viewer) and the
// marker on the screen centre. The frame copy later covers all of it.
#include "render/overlays.h"

#include "common/numbers.h"
#include "common/screen.h"
#include "platform/graphics.h"

namespace {
constexpr double TopDownScaleX = 1.0;
constexpr double TopDownScaleY = -1.0;

// Screen coordinates handed to the library: held at the 16-bit limits rather
// than wrapped, so an offset far off the screen stays on its side.
int16_t ScreenCoordinate(int64_t value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

int16_t TopDownCoordinate(double offset, double scale, int32_t centre) {
    return ScreenCoordinate(static_cast<int64_t>(RoundToInt32(offset * scale)) + centre);
}

}  // namespace

void DrawWallOutline(const WallRecord& wall, uint16_t fillColour, uint16_t fillPattern) {
    SetFillStyle(fillPattern, fillColour);
    SetColor(OutlineColour);
    const int16_t x1 = ScreenCoordinate(static_cast<int64_t>(wall.screenX1) + CentreColumn);
    const int16_t x2 = ScreenCoordinate(static_cast<int64_t>(wall.screenX2) + CentreColumn);
    const PointType points[5] = {
        {x1, ScreenCoordinate(static_cast<int64_t>(wall.topY1) + CentreRow)},
        {x1, ScreenCoordinate(static_cast<int64_t>(wall.bottomY1) + CentreRow)},
        {x2, ScreenCoordinate(static_cast<int64_t>(wall.bottomY2) + CentreRow)},
        {x2, ScreenCoordinate(static_cast<int64_t>(wall.topY2) + CentreRow)},
        {x1, ScreenCoordinate(static_cast<int64_t>(wall.topY1) + CentreRow)},
    };
    DrawPoly(5, points);
}

void DrawTopDownLine(const WallRecord& wall, const SceneState& scene) {
    const float playerX = scene.playerX;
    const float playerY = scene.playerY;
    SetColor(TopDownColour);
    Line(TopDownCoordinate(static_cast<double>(wall.viewX1) - playerX, TopDownScaleX, CentreColumn),
         TopDownCoordinate(static_cast<double>(wall.viewY1) - playerY, TopDownScaleY, CentreRow),
         TopDownCoordinate(static_cast<double>(wall.viewX2) - playerX, TopDownScaleX, CentreColumn),
         TopDownCoordinate(static_cast<double>(wall.viewY2) - playerY, TopDownScaleY, CentreRow));
}

void DrawCentreMarker() {
    SetColor(MarkerColour);
    Bar(158, 98, 162, 102);
}
