// The map editor. The user draws a chain of walls on a grid of dots 5 pixels
// apart: the rubber band runs from the anchor to the snapped pointer, a left
// click ends the wall there and starts the next one, a right click moves the
// anchor, and releasing Escape ends the editor. Screen pixels are the map
// coordinates of the walls.
#include "world/editor.h"

#include "platform/graphics.h"
#include "platform/pc.h"
#include "world/world.h"

namespace {

constexpr uint16_t EditorColor = 15;
constexpr int16_t GridColumns = 65;  // x = 0, 5, ..., 320
constexpr int16_t GridRows = 41;     // y = 0, 5, ..., 200
constexpr int16_t StartAnchorX = 100;
constexpr int16_t StartAnchorY = 100;
constexpr uint8_t EscapeBreakCode = 0x81;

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

// The left button was seen down: wait for its release, then end the wall at
// the pointer as it was when the press was seen.
void AddWallAtPointer(World& world, PointerInput& pointer, EditorState& editor) {
    auto& [anchorX, anchorY, pointerX, pointerY] = editor;
    int16_t& wallCount = world.wallCount;
    while (pointer.LeftButtonDown()) {
    }
    if (wallCount >= MaxWalls) {
        TableFullBeep();
        return;
    }
    ClickBeep();
    wallCount = static_cast<int16_t>(wallCount + 1);
    SetColor(EditorColor);
    WallRecord& wall = world.WallTable[wallCount];
    wall.mapX1 = anchorX;
    wall.mapY1 = anchorY;
    wall.mapX2 = pointerX;
    wall.mapY2 = pointerY;
    Line(anchorX, anchorY, pointerX, pointerY);
    anchorX = pointerX;
    anchorY = pointerY;
}

}  // namespace

int16_t SnapToGrid(int16_t v) { return static_cast<int16_t>((v / GridStep) * GridStep); }

void ClickBeep() {
    Sound(ClickHz);
    Delay(ClickMs);
    NoSound();
}

void RunMapEditor(World& world, PointerInput& pointer) {
    EditorState editor;
    auto& [anchorX, anchorY, pointerX, pointerY] = editor;
    world.wallCount = 0;
    SetColor(EditorColor);
    DrawGrid();
    anchorX = StartAnchorX;
    anchorY = StartAnchorY;
    SetWriteMode(XORPut);
    SetColor(EditorColor);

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
