// A fresh program state for each test, its fields reachable by the names the
// program gives them, on a fresh machine when the test asks for one.
#pragma once
#include <cstdint>

#include <gtest/gtest.h>

#include "app/program_state.h"
#include "display/palette.h"
#include "display/text.h"
#include "display/textures.h"
#include "input/motion.h"
#include "render/columns.h"
#include "render/depth.h"
#include "render/frame.h"
#include "render/overlays.h"
#include "render/prepare.h"
#include "tests/test_host.h"
#include "world/angles.h"

// Gives each test its own machine host and program state, and lets it call the program's routines
// without spelling out their arguments. Every wrapper forwards to the free function of the same
// name, passing the parts of program that routine works on, so results show up at once in the
// reference members. State carries over from one call to the next within a test, so passes must be
// called in the order they depend on each other. Nothing here calls StartMachine; a test that
// needs the machine does so itself.
class ProgramTest : public ::testing::Test {
protected:
    // Resets the machine and the graphics library and attaches host.
    void StartMachine(ProgramOptions options = {}) { PrepareMachine(host, options); }

    // The program's routines on this test's program, by wall index where
    // the program hands them a wall.
    void PrepareWall(int16_t i) { ::PrepareWall(WallTable[i], scene); }
    // The leading :: is needed in these wrappers: inside the class the bare name finds the member,
    // which hides the program's function. The index goes straight into WallTable unchecked, so i
    // must lie in 0 .. MaxWalls.
    void ComputeWallLine(int16_t i) { ::ComputeWallLine(WallTable[i], scene); }
    void ClipWallAtNearLine(int16_t i) { ::ClipWallAtNearLine(WallTable[i], scene); }
    void ProjectCorner(float x, float height, float y, int16_t& column, int16_t& row) {
        ::ProjectCorner(scene, x, height, y, column, row);
    }
    void ClearDepthBuffer() { ::ClearDepthBuffer(DepthBuffer); }
    // Here w stays an index, since the routine gets the whole world and looks the wall up itself.
    void FillDepthForWall(int16_t w) { ::FillDepthForWall(DepthBuffer, world, scene, w); }
    void DrawColumns() { ::DrawColumns(FrameBuffer, DepthBuffer, world, scene, textures); }
    void DrawWallSpan(int16_t c, int16_t top, int16_t bottom, int16_t w) {
        ::DrawWallSpan(FrameBuffer, world, scene, textures, c, top, bottom, w);
    }
    void FillColumnSpan(int16_t c, int16_t first, int16_t last, uint8_t colour) {
        ::FillColumnSpan(FrameBuffer, c, first, last, colour);
    }
    void RenderWorld() { ::RenderWorld(FrameBuffer, DepthBuffer, world, scene, textures); }
    void DrawWallOutline(int16_t i, uint16_t fillColour, uint16_t fillPattern) {
        ::DrawWallOutline(WallTable[i], fillColour, fillPattern);
    }
    void DrawTopDownLine(int16_t i) { ::DrawTopDownLine(WallTable[i], scene); }
    void MotionStep() { ::MotionStep(scene, world, KeyState); }
    void DeriveViewFromHeading() { ::DeriveViewFromHeading(scene); }
    bool CheckCollision(float probe) { return ::CheckCollision(world, scene, probe); }
    void SetViewerDefaults() { ::SetViewerDefaults(scene); }
    void LoadPalette() { ::LoadPalette(palette); }
    // Alt and Ctrl are read from KeyState at the call, so a test sets those flags beforehand.
    void ApplyBrightness() { ::ApplyBrightness(palette, KeyState.keyAlt, KeyState.keyCtrl); }
    void LoadTextures() { ::LoadTextures(textures); }
    void UpdateFrameRateMeter() { ::UpdateFrameRateMeter(meter, frameCount); }
    void RunFrame() { ::RunFrame(program); }
    void InstallKeyboardHandler() { ::InstallKeyboardHandler(keyboard); }
    void RestoreKeyboardHandler() { ::RestoreKeyboardHandler(keyboard); }

    TestHost host;
    // Must stay above the references: members are initialised in declaration order, and each
    // reference binds to a field inside program.
    ProgramState program;
    World& world = program.world;
    // A reference to the whole array rather than a pointer, which keeps its bound in the type. The
    // extra entry lets walls be numbered from 1.
    WallRecord (&WallTable)[MaxWalls + 1] = program.world.WallTable;
    int16_t& wallCount = program.world.wallCount;
    SceneState& scene = program.scene;
    float& playerX = program.scene.playerX;
    float& playerY = program.scene.playerY;
    float& eyeHeight = program.scene.eyeHeight;
    float& focalLength = program.scene.focalLength;
    int16_t& heading = program.scene.heading;
    int16_t& viewAngle = program.scene.viewAngle;
    float& stepX = program.scene.stepX;
    float& stepY = program.scene.stepY;
    TextureSet& textures = program.textures;
    TextureSlot (&TextureTable)[7] = program.textures.TextureTable;
    KeyboardState& keyboard = program.keyboard;
    KeyStateFlags& KeyState = program.keyboard.KeyState;
    PaletteState& palette = program.palette;
    uint8_t (&PaletteTable)[256][3] = program.palette.PaletteTable;
    int16_t& brightnessOffset = program.palette.brightnessOffset;
    FrameRateMeter& meter = program.meter;
    ::DepthBuffer& DepthBuffer = program.depth;
    // Refers to the pointer itself, not to a copy, so a test and the program see the same buffer
    // even after either one repoints it.
    uint8_t*& FrameBuffer = program.FrameBuffer;
    int32_t& frameCount = program.frameCount;
    const float* const CosTable = Angles().CosTable;
    const float* const SinTable = Angles().SinTable;
};
