/*
 * Gives the host copies of the program's live frame count and wall table. Walls are read from
 * index 1, and the loop stops at MaxWalls even if wallCount is larger.
 */
#include "hosts/web/program_view.h"

#include "app/program.h"
#include "world/world.h"

int32_t ProgramFrameCount() { return frameCount; }

int ProgramWallCount() { return wallCount; }

std::vector<PlanWall> ProgramWalls() {
    std::vector<PlanWall> walls;
    for (int16_t i = 1; i <= wallCount && i <= MaxWalls; ++i) {
        const WallRecord& wall = WallTable[i];
        walls.push_back({static_cast<int16_t>(wall.mapX1), static_cast<int16_t>(wall.mapY1),
                         static_cast<int16_t>(wall.mapX2), static_cast<int16_t>(wall.mapY2)});
    }
    return walls;
}
