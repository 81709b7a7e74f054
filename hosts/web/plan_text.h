// Floor plans as text: a first line "# wallview plan 1", then one wall a
// line as four integers "x1 y1 x2 y2" (its two endpoints as the editor
// stores them); "#" comments and blank lines are allowed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PlanWall {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

constexpr std::size_t MaxPlanWalls = 250;

// False with error naming the line when the text is not a plan: no header,
// a malformed line, a number outside -32768..32767, more than 250 walls.
bool ParsePlan(const std::string& text, std::vector<PlanWall>& walls, std::string& error);
std::string PlanText(const std::vector<PlanWall>& walls);
