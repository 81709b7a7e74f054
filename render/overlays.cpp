// Line art drawn straight onto the screen through the graphics library: the
// outline of a wall's four projected corners, the top-down map line of a
// wall (view +Y pointing up the screen, centred on the viewer) and the
// marker on the screen centre. The frame copy later covers all of it.
#include "render/overlays.h"

#include "common/screen.h"
#include "platform/graphics.h"
#include "render/kernels/top_down_kernels.h"
#include "render/reference/top_down_reference.h"

void DrawWallOutline(const WallRecord& wall, uint16_t fillColour, uint16_t fillPattern) {
    SetFillStyle(fillPattern, fillColour);
    SetColor(OutlineColour);
    const int16_t x1 = HeldCoordinate(static_cast<int64_t>(wall.screenX1) + CentreColumn);
    const int16_t x2 = HeldCoordinate(static_cast<int64_t>(wall.screenX2) + CentreColumn);
    const PointType points[5] = {
        {x1, HeldCoordinate(static_cast<int64_t>(wall.topY1) + CentreRow)},
        {x1, HeldCoordinate(static_cast<int64_t>(wall.bottomY1) + CentreRow)},
        {x2, HeldCoordinate(static_cast<int64_t>(wall.bottomY2) + CentreRow)},
        {x2, HeldCoordinate(static_cast<int64_t>(wall.topY2) + CentreRow)},
        {x1, HeldCoordinate(static_cast<int64_t>(wall.topY1) + CentreRow)},
    };
    DrawPoly(5, points);
}

void DrawTopDownLine(const WallRecord& wall, const SceneState& scene) { DrawTopDownLines(&wall, 1, scene); }

// The ends of every line are worked out before the first is drawn: they
// depend on the walls and the viewer only, and a line's ends ready ahead of
// it let its drawing start at once.
void DrawTopDownLines(const WallRecord* walls, int16_t count, const SceneState& scene) {
    TopDownEnds ends[MaxWalls];
    const int16_t lines = count < 0 ? 0 : count > MaxWalls ? MaxWalls : count;
    if (lines > 0) TopDownEndsOfWalls(walls, lines, scene, ends);
    SetColor(TopDownColour);
    DrawLines(static_cast<uint16_t>(lines), ends);
}

void DrawCentreMarker() {
    SetColor(MarkerColour);
    Bar(158, 98, 162, 102);
}
