// Fuzz target: the plan-file parser with any bytes. A plan it takes holds at
// most 250 walls and reads back from its own writing as the same walls; one
// it refuses names a line of the text, or is over the size limit.
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/shared/plan_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<PlanWall> walls;
    std::string error;
    if (ParsePlan(text, walls, error)) {
        if (walls.size() > static_cast<std::size_t>(PlanMaxWalls) || size > PlanMaxBytes) __builtin_trap();
        std::vector<PlanWall> back;
        if (!ParsePlan(FormatPlan(walls), back, error) || back != walls) __builtin_trap();
        return 0;
    }
    if (!walls.empty()) __builtin_trap();
    if (size > PlanMaxBytes) {
        if (error.compare(0, 12, "larger than ") != 0) __builtin_trap();
        return 0;
    }
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (error.compare(0, 5, "line ") != 0) __builtin_trap();
    long line = std::strtol(error.c_str() + 5, nullptr, 10);
    if (line < 1 || static_cast<std::size_t>(line) > lines) __builtin_trap();
    return 0;
}
