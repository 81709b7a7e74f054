// The program's one flow of control: module initialisation, the start-up
// sequence, the walk-through frame loop and shutdown.
#include "app/program.h"

#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/text.h"
#include "display/textures.h"
#include "input/keyboard.h"
#include "input/motion.h"
#include "input/mouse.h"
#include "platform/pc.h"
#include "render/angles.h"
#include "render/frame.h"
#include "render/overlays.h"
#include "render/prepare.h"
#include "world/editor.h"
#include "world/world.h"

uint8_t* FrameBuffer;
int32_t frameCount;

namespace {

constexpr uint8_t EscapeMakeCode = 0x01;

void InitialiseModules() {
    BuildAngleTables();
    ClearKeyState();
}

}  // namespace

void SetViewerDefaults() {
    playerX = 160.0f;
    playerY = 100.0f;
    eyeHeight = 9.52f;
    focalLength = 165.993f;
    heading = 0;
    DeriveViewFromHeading();
}

void RunFrame() {
    uint16_t discarded;
    if (KeyPressed()) TakeKeyNoWait(discarded);
    for (int16_t i = 1; i <= wallCount; ++i) {
        PrepareWall(i);
        if (KeyState.keySpace && !WallTable[i].behind) DrawWallOutline(i, 1, 1);
        DrawTopDownLine(i);
    }
    DrawCentreMarker();
    RenderWorld();
    ApplyBrightness();
    MoveDWords(FrameBuffer, VideoMemory(), 16000);
    UpdateFrameRateMeter();
    MotionStep();
    // A 32-bit counter: after 2^31 - 1 frames it wraps to -2^31.
    frameCount = static_cast<int32_t>(static_cast<uint32_t>(frameCount) + 1u);
}

void ProgramMain() {
    InitialiseModules();

    ClrScr();
    if (!MousePresent()) {
        WriteLine("Mouse yok...");
        Halt(1);
    }
    StartGraphics(0, "");
    LoadPalette();
    brightnessOffset = 0;
    RunMapEditor();
    InstallKeyboardHandler();
    SetViewerDefaults();
    LoadTextures();
    FrameBuffer = static_cast<uint8_t*>(GetMem(64000));

    do {
        RunFrame();
    } while (InPortB(KeyboardDataPort) != EscapeMakeCode);

    RestoreKeyboardHandler();
    Halt(0);
}
