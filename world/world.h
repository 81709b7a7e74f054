// The world model: the wall table, the number of walls in use and the
// viewer's state. Static storage, zero at program start.
#pragma once
#include <cstdint>

constexpr int16_t MaxWalls = 250;
constexpr float WallHeight = 13.6f;  // 13.6000004 as a 32-bit float

struct WallRecord {
    float viewX1;
    float viewX2;
    float viewY1;
    float viewY2;
    float mapX1;
    float mapX2;
    float mapY1;
    float mapY2;
    float fullX1;
    float fullX2;
    int16_t screenX1;
    int16_t screenX2;
    int16_t topY1;
    int16_t bottomY1;
    int16_t bottomY2;
    int16_t topY2;
    float topSlope;
    float topOffset;
    float bottomSlope;
    float bottomOffset;
    float lineSlope;
    float lineOffset;
    float depthBase;
    float depthStep;
    bool behind;
};

// Walls 1..wallCount are live; index 0 never names a wall.
extern WallRecord WallTable[MaxWalls + 1];
extern int16_t wallCount;

// SceneState, the viewer.
extern float playerX;
extern float playerY;
extern float eyeHeight;
extern float focalLength;
extern int16_t heading;
extern int16_t viewAngle;
extern float stepX;
extern float stepY;
