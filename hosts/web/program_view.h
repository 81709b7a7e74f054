// What the web host reads of the program's own state: the frame count and
// the wall table. Read here and nowhere else in the host.
#pragma once
#include <cstdint>
#include <vector>

#include "hosts/web/plan_text.h"

int32_t ProgramFrameCount();
// The walls drawn so far (the editor's endpoints).
int ProgramWallCount();
std::vector<PlanWall> ProgramWalls();
