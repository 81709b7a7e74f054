// The column depth buffer: the nearest wall of each of the 320 columns.
#pragma once
#include <cstdint>

struct DepthEntry {
    float depth;
    int16_t wall;
};

constexpr float EmptyDepth = 1e10f;

// Indexed by relative column c + 160 (c = -160 .. 159).
extern DepthEntry DepthBuffer[320];

void ClearDepthBuffer();
void FillDepthForWall(int16_t w);
