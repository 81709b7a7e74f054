// The map editor. The user draws a chain of walls on a grid of dots 5 pixels
// apart: the rubber band runs from the anchor to the snapped pointer, a left
// click ends the wall there and starts the next one, a right click moves the
// anchor, and releasing Escape ends the editor. Screen pixels are the map
// coordinates of the walls.
#include "world/editor.h"

#include "common/scan_codes.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "world/world.h"

namespace {

constexpr uint16_t EditorColor = 15;
constexpr int16_t GridColumns = 65;  // x = 0, 5, ..., 320
constexpr int16_t GridRows = 41;     // y = 0, 5, ..., 200
constexpr int16_t StartAnchorX = 100;
constexpr int16_t StartAnchorY = 100;
constexpr uint8_t EscapeBreakCode = BreakCodeOf("esc");

constexpr uint16_t ClickHz = 3000;
constexpr uint16_t ClickMs = 3;
// A click that finds the wall table full gets this low tone instead.
constexpr uint16_t TableFullHz = 220;
constexpr uint16_t TableFullMs = 30;

// Where the next wall starts, and the snapped pointer of this pass.
struct EditorState {
    int16_t anchorX = 0;
    int16_t anchorY = 0;
    int16_t pointerX = 0;
    int16_t pointerY = 0;
};

void TableFullBeep() {
    Sound(TableFullHz);
    Delay(TableFullMs);
    NoSound();
}

void DrawGrid() {
    for (int16_t i = 0; i < GridColumns; ++i) {
        for (int16_t j = 0; j < GridRows; ++j) {
            PutPixel(static_cast<int16_t>(GridStep * i), static_cast<int16_t>(GridStep * j), EditorColor);
        }
    }
}

// Enters a wall in the table and draws it once (under XOR it stays); the
// next wall starts at its end.
void StoreWall(World& world, EditorState& editor, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    world.wallCount = static_cast<int16_t>(world.wallCount + 1);
    SetColor(EditorColor);
    WallRecord& wall = world.WallTable[world.wallCount];
    wall.mapX1 = x1;
    wall.mapY1 = y1;
    wall.mapX2 = x2;
    wall.mapY2 = y2;
    Line(x1, y1, x2, y2);
    editor.anchorX = x2;
    editor.anchorY = y2;
}

// The left button was seen down: wait for its release, then end the wall at
// the pointer as it was when the press was seen.
void AddWallAtPointer(World& world, PointerInput& pointer, EditorState& editor) {
    while (pointer.LeftButtonDown()) {
    }
    if (world.wallCount >= MaxWalls) {
        TableFullBeep();
        return;
    }
    ClickBeep();
    StoreWall(world, editor, editor.anchorX, editor.anchorY, editor.pointerX, editor.pointerY);
}

}  // namespace

int16_t SnapToGrid(int16_t v) { return static_cast<int16_t>((v / GridStep) * GridStep); }

void ClickBeep() {
    Sound(ClickHz);
    Delay(ClickMs);
    NoSound();
}

void RunMapEditor(World& world, PointerInput& pointer, std::span<const EditorWall> startWalls) {
    EditorState editor;
    auto& [anchorX, anchorY, pointerX, pointerY] = editor;
    world.wallCount = 0;
    SetColor(EditorColor);
    DrawGrid();
    anchorX = StartAnchorX;
    anchorY = StartAnchorY;
    SetWriteMode(XORPut);
    SetColor(EditorColor);
    for (const EditorWall& wall : startWalls) {
        if (world.wallCount >= MaxWalls) break;
        StoreWall(world, editor, wall.x1, wall.y1, wall.x2, wall.y2);
    }

    do {
        pointerX = SnapToGrid(pointer.PointerX());
        pointerY = SnapToGrid(pointer.PointerY());
        SetColor(EditorColor);
        // The rubber band: under XOR the second line wipes the first.
        Line(anchorX, anchorY, pointerX, pointerY);
        Line(anchorX, anchorY, pointerX, pointerY);
        if (pointer.LeftButtonDown()) AddWallAtPointer(world, pointer, editor);
        if (pointer.RightButtonDown()) {
            anchorX = SnapToGrid(pointer.PointerX());
            anchorY = SnapToGrid(pointer.PointerY());
        }
    } while (InPortB(KeyboardDataPort) != EscapeBreakCode);

    SetWriteMode(CopyPut);
}
