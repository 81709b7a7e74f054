// The program as the hosts start it: one entry that runs it on a fresh
// machine, and a snapshot of its state for dumps.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "world/editor.h"
#include "world/world.h"

// What the machine under the program is given, and the inputs of the
// program itself.
struct ProgramOptions {
    bool mousePresent = true;
    uint32_t heapBytes = 400000;  // conventional memory left for the heap
    // The walls the map editor starts with (a plan kept from before).
    std::vector<EditorWall> startWalls;
    // Given the editor's walls when the editor ends, and when the program is
    // ended while the editor runs (a user break): where a host keeps the
    // plan. Called on the program's thread; must not throw.
    std::function<void(const std::vector<EditorWall>&)> editorEnded;
};

// The handler at the keyboard vector.
enum class KeyboardVector { System, Program, Other };

// The state a frame is drawn from, and the machine's state around it.
struct ProgramSnapshot {
    bool walkThrough = false;  // the frame buffer exists: frames are being drawn
    int32_t frameCount = 0;
    int16_t wallCount = 0;
    SceneState scene;
    int16_t brightnessOffset = 0;
    struct Keys {
        uint8_t keyLeft = 0, keyRight = 0, keyUp = 0, keyDown = 0, keyCtrl = 0, keyAlt = 0, keySpace = 0;
    } keys;
    std::vector<WallRecord> walls;  // WallTable[1..wallCount]
    uint8_t port60 = 0;
    KeyboardVector keyboardVector = KeyboardVector::System;
    bool graphicsMode = false;
    // The speaker's tones are the host's to keep (it hears each change).
};

// Runs the program on a fresh machine attached to host, with a fresh
// graphics library and program state; returns its exit code. When atExit is
// given it receives the state the program ended with.
int RunProgram(Host& host, const ProgramOptions& options = {}, ProgramSnapshot* atExit = nullptr);

// The state of the program RunProgram is running (for a host's callbacks);
// false when none runs.
bool SnapshotProgram(ProgramSnapshot& snapshot);

// The walls as the editor stores them: their map ends.
std::vector<EditorWall> EditorWallsOf(std::span<const WallRecord> walls);
