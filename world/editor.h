// The map editor: the user draws a chain of walls on a 5-pixel grid.
#pragma once
#include <cstdint>
#include <span>

#include "world/world.h"

constexpr int16_t GridStep = 5;

// A wall as the editor stores it: its two endpoints on the map.
struct EditorWall {
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t x2 = 0;
    int16_t y2 = 0;
    bool operator==(const EditorWall&) const = default;
};

// The pointer the editor follows: each query is one call of the mouse
// driver (the program's mouse queries implement it).
class PointerInput {
public:
    virtual int16_t PointerX() = 0;
    virtual int16_t PointerY() = 0;
    virtual bool LeftButtonDown() = 0;
    virtual bool RightButtonDown() = 0;

protected:
    ~PointerInput() = default;
};

// Runs until Escape is released; fills WallTable[1..wallCount] (map fields).
// The editor starts with startWalls (at most MaxWalls of them) in the table
// and on the screen as if they had been clicked in order, without their
// clicks, and the anchor at the last one's end.
void RunMapEditor(World& world, PointerInput& pointer, std::span<const EditorWall> startWalls = {});
// Speaker click of one wall: 3000 Hz for 3 ms.
void ClickBeep();
// A raw pointer coordinate to the grid: (v div 5) * 5, truncating to zero.
int16_t SnapToGrid(int16_t v);
