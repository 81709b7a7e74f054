// Per-frame wall preparation: view transform, supporting line, near-line
// clipping, projection and edge lines, stored in the wall's record.
#pragma once
#include <cstdint>

constexpr float NearDistance = 1.0f;
constexpr float SentinelSlope = 1000000.0f;

void PrepareWall(int16_t i);
void ComputeWallLine(int16_t i);
void ClipWallAtNearLine(int16_t i);
void ProjectCorner(float x, float height, float y, int16_t& column, int16_t& row);
