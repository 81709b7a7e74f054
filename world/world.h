// The world model: the wall table, the number of walls in use, and the
// viewer (SceneState). A fresh program starts from value-initialised ones.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int16_t MaxWalls = 250;
constexpr float WallHeight = 13.6f;  // 13.6000004 as a 32-bit float
// The lineSlope of a wall of constant view X.
constexpr float SentinelSlope = 1000000.0f;

// One wall: its map segment (entered in the editor) and what the frame's
// preparation works out from it for the viewer of the frame. The fields come
// in groups that the vector code loads and stores whole, each group's fields
// side by side in the order given; the assertions below the struct hold the
// layout to that.
struct WallRecord {
    // The map segment, end 1 then end 2 (the X values, then the Y values).
    float mapX1 = 0.0f;
    float mapX2 = 0.0f;
    float mapY1 = 0.0f;
    float mapY2 = 0.0f;
    // The segment turned about the viewer into view space (the viewer looks
    // along +Y), then clipped at the near line.
    float viewX1 = 0.0f;
    float viewX2 = 0.0f;
    float viewY1 = 0.0f;
    float viewY2 = 0.0f;
    // The wall's supporting line in view space, viewY = lineSlope * viewX +
    // lineOffset (SentinelSlope and -SentinelSlope for a wall of constant
    // view X), and the two terms of its depth on a screen column that only
    // the viewer changes.
    float lineSlope = 0.0f;
    float lineOffset = 0.0f;
    float depthBase = 0.0f;
    float depthStep = 0.0f;
    // The screen lines of the wall's top and foot: the row offset from the
    // horizon is slope * column offset + offset.
    float topSlope = 0.0f;
    float topOffset = 0.0f;
    float bottomSlope = 0.0f;
    float bottomOffset = 0.0f;
    // The view X of the ends before clipping: the texture runs along them.
    float fullX1 = 0.0f;
    float fullX2 = 0.0f;
    // The projected ends as offsets from the screen centre: the columns, then
    // end 1's top and foot rows, then end 2's foot and top rows.
    int16_t screenX1 = 0;
    int16_t screenX2 = 0;
    int16_t topY1 = 0;
    int16_t bottomY1 = 0;
    int16_t bottomY2 = 0;
    int16_t topY2 = 0;
    // Whether the wall is left out of this frame: unless both ends lie beyond
    // the near line, or one before it and the other beyond (an end on the
    // line is neither). Then the edge lines and screen values are not set.
    bool behind = false;
};

// The groups of WallRecord: four floats each, then the pair of whole ends
// and the six screen values, side by side.
static_assert(offsetof(WallRecord, mapX1) == 0 && offsetof(WallRecord, mapX2) == 4 &&
                  offsetof(WallRecord, mapY1) == 8 && offsetof(WallRecord, mapY2) == 12,
              "the map ends are one group of four");
static_assert(offsetof(WallRecord, viewX1) == 16 && offsetof(WallRecord, viewX2) == 20 &&
                  offsetof(WallRecord, viewY1) == 24 && offsetof(WallRecord, viewY2) == 28,
              "the view ends are one group of four");
static_assert(offsetof(WallRecord, lineSlope) == 32 && offsetof(WallRecord, lineOffset) == 36 &&
                  offsetof(WallRecord, depthBase) == 40 && offsetof(WallRecord, depthStep) == 44,
              "the line and depth terms are one group of four");
static_assert(offsetof(WallRecord, topSlope) == 48 && offsetof(WallRecord, topOffset) == 52 &&
                  offsetof(WallRecord, bottomSlope) == 56 && offsetof(WallRecord, bottomOffset) == 60,
              "the edge lines are one group of four");
static_assert(offsetof(WallRecord, fullX1) == 64 && offsetof(WallRecord, fullX2) == 68, "the whole ends are one pair");
static_assert(offsetof(WallRecord, screenX1) == 72 && offsetof(WallRecord, screenX2) == 74 &&
                  offsetof(WallRecord, topY1) == 76 && offsetof(WallRecord, bottomY1) == 78 &&
                  offsetof(WallRecord, bottomY2) == 80 && offsetof(WallRecord, topY2) == 82,
              "the screen values are one group of six");
static_assert(offsetof(WallRecord, behind) == 84 && sizeof(WallRecord) == 88, "the record is 88 bytes");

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
