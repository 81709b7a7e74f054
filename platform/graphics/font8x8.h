// The system font of the graphics library: 8 x 8 pixel glyphs for the
// printable characters 32 (space) to 126 (tilde).
#pragma once
#include <cstdint>

constexpr int FontFirstChar = 32;
constexpr int FontLastChar = 126;
constexpr int FontGlyphCount = FontLastChar - FontFirstChar + 1;  // 95
constexpr int FontCellSize = 8;                                   // pixels wide and high

// Glyph of character c at Font8x8[c - FontFirstChar]: eight rows from the
// top, bit 7 of each row the leftmost pixel.
extern const uint8_t Font8x8[FontGlyphCount][8];
