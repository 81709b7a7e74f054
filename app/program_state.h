// The whole state of one run of the program, one struct for each owner: a
// fresh program is a value-initialised ProgramState. RunProgram makes one;
// tests and benchmarks build their own and call the steps below on it.
#pragma once
#include <cstdint>

#include "app/program.h"
#include "display/palette.h"
#include "display/text.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "render/depth.h"
#include "world/textures.h"
#include "world/world.h"

struct ProgramState {
    World world;
    SceneState scene;
    TextureSet textures;
    KeyboardState keyboard;
    Mouse mouse;
    PaletteState palette;
    FrameRateMeter meter;
    DepthBuffer depth;
    // The off-screen frame (ScreenBytes from the heap), null until the
    // walk-through begins.
    uint8_t* FrameBuffer = nullptr;
    int32_t frameCount = 0;
};

// What RunProgram does before it starts the program: the machine reset and
// attached to host, the graphics library as a program finds it.
void PrepareMachine(Host& host, const ProgramOptions& options);
// The program's entry; ends through Halt.
void ProgramMain(ProgramState& program, const ProgramOptions& options = {});
// One pass of the walk-through's frame loop, without its end test.
void RunFrame(ProgramState& program);
// The viewer's start values, and the view angle and step derived from them.
void SetViewerDefaults(SceneState& scene);
