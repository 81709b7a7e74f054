// Whole-degree angle tables and point rotation.
#pragma once
#include <cstdint>

constexpr float DegreeToRadian = 0.0174532924f;

struct AngleTables {
    float CosTable[361] = {};
    float SinTable[361] = {};
};

// The tables worked out afresh.
AngleTables BuildAngleTables();
// The program's tables, built on first use and never changed after.
const AngleTables& Angles();
// Rotates (x, y) about the centre by angle degrees (0..360), in place.
void RotatePoint(float& x, float& y, float centreX, float centreY, int16_t angle);
