// The column rasteriser: ceiling, textured wall span and floor per column.
#pragma once
#include <cstdint>

constexpr uint8_t CeilingColour = 53;
constexpr uint8_t FloorColour = 67;

void DrawColumns();
void FillColumnSpan(int16_t c, int16_t first, int16_t last, uint8_t colour);
void DrawWallSpan(int16_t c, int16_t top, int16_t bottom, int16_t w);
