// Whole-degree angle tables and point rotation.
#pragma once
#include <cstdint>

constexpr float DegreeToRadian = 0.0174532924f;

extern float CosTable[361];
extern float SinTable[361];

void BuildAngleTables();
// Rotates (x, y) about the centre by angle degrees (0..360), in place.
void RotatePoint(float& x, float& y, float centreX, float centreY, int16_t angle);
// True when value lies between the bounds, both included, in either order.
bool Between(float value, float boundA, float boundB);
