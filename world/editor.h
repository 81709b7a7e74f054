// The map editor: the user draws a chain of walls on a 5-pixel grid.
#pragma once
#include <cstdint>

constexpr int16_t GridStep = 5;

// Runs until Escape is released; fills WallTable[1..wallCount] (map fields).
void RunMapEditor();
// Speaker click of one wall: 3000 Hz for 3 ms.
void ClickBeep();
// A raw pointer coordinate to the grid: (v div 5) * 5, truncating to zero.
int16_t SnapToGrid(int16_t v);
