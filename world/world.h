// The world model: the wall table, the number of walls in use, and the
// viewer (SceneState). A fresh program starts from value-initialised ones.
#pragma once
#include <cstdint>

constexpr int16_t MaxWalls = 250;
constexpr float WallHeight = 13.6f;  // 13.6000004 as a 32-bit float
// The lineSlope of a wall of constant view X.
constexpr float SentinelSlope = 1000000.0f;

struct WallRecord {
    float viewX1 = 0.0f;
    float viewX2 = 0.0f;
    float viewY1 = 0.0f;
    float viewY2 = 0.0f;
    float mapX1 = 0.0f;
    float mapX2 = 0.0f;
    float mapY1 = 0.0f;
    float mapY2 = 0.0f;
    float fullX1 = 0.0f;
    float fullX2 = 0.0f;
    int16_t screenX1 = 0;
    int16_t screenX2 = 0;
    int16_t topY1 = 0;
    int16_t bottomY1 = 0;
    int16_t bottomY2 = 0;
    int16_t topY2 = 0;
    float topSlope = 0.0f;
    float topOffset = 0.0f;
    float bottomSlope = 0.0f;
    float bottomOffset = 0.0f;
    float lineSlope = 0.0f;
    float lineOffset = 0.0f;
    float depthBase = 0.0f;
    float depthStep = 0.0f;
    bool behind = false;
};

// The walls the user drew: WallTable[1..wallCount] are live; index 0 never
// names a wall.
struct World {
    WallRecord WallTable[MaxWalls + 1] = {};
    int16_t wallCount = 0;
};

// The viewer.
struct SceneState {
    float playerX = 0.0f;
    float playerY = 0.0f;
    float eyeHeight = 0.0f;
    float focalLength = 0.0f;
    int16_t heading = 0;
    int16_t viewAngle = 0;
    float stepX = 0.0f;
    float stepY = 0.0f;
};
