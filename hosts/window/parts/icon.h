// The program's icon: a brick wall seen at an angle between a ceiling and a
// floor, the way the walk-through shows a room, on a dark rounded square.
// Drawn here pixel by pixel; the window shows it, and the build writes it as
// the PNG file that is installed with the desktop entry.
#pragma once
#include <cstdint>
#include <vector>

constexpr int IconSize = 64;

// IconSize x IconSize pixels, rows top down, each 0xAARRGGBB.
std::vector<uint32_t> DrawIcon();
