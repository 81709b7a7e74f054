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

// The sizes a desktop's icon theme looks for, in pixels.
constexpr int IconThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The icon drawn at size x size: each pixel the mean of the part of the
// IconSize drawing it covers, weighted by how much of each pixel it covers
// and by opacity (so a transparent pixel lends no colour to an edge).
std::vector<uint32_t> IconAtSize(int size);
