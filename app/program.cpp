// The program's one flow of control: the start-up sequence, the
// walk-through frame loop and shutdown; and the entry that runs it on a
// fresh machine for a host.
#include "app/program.h"

#include <algorithm>
#include <memory>
#include <span>

#include "app/program_state.h"
#include "common/scan_codes.h"
#include "common/screen.h"
#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/text.h"
#include "display/textures.h"
#include "input/keyboard.h"
#include "input/motion.h"
#include "platform/graphics_library.h"
#include "platform/pc.h"
#include "render/frame.h"
#include "render/overlays.h"
#include "render/prepare.h"
#include "world/editor.h"

namespace {

constexpr uint8_t EscapeMakeCode = MakeCodeOf("esc");

// The program RunProgram is running, for SnapshotProgram.
const ProgramState* running = nullptr;

// The live walls, WallTable[1..wallCount], the count kept within the table.
std::span<const WallRecord> LiveWalls(const World& world) {
    const int16_t count = std::clamp<int16_t>(world.wallCount, 0, MaxWalls);
    return {world.WallTable + 1, static_cast<size_t>(count)};
}

ProgramSnapshot Snapshot(const ProgramState& program) {
    ProgramSnapshot snapshot;
    snapshot.walkThrough = program.FrameBuffer != nullptr;
    snapshot.frameCount = program.frameCount;
    snapshot.wallCount = program.world.wallCount;
    snapshot.scene = program.scene;
    snapshot.brightnessOffset = program.palette.brightnessOffset;
    const KeyStateFlags& keys = program.keyboard.KeyState;
    snapshot.keys = {keys.keyLeft, keys.keyRight, keys.keyUp, keys.keyDown, keys.keyCtrl, keys.keyAlt, keys.keySpace};
    const std::span<const WallRecord> walls = LiveWalls(program.world);
    snapshot.walls.assign(walls.begin(), walls.end());
    snapshot.port60 = machine::Port60();
    const InterruptVector vector = machine::CurrentKeyboardVector();
    snapshot.keyboardVector = vector == SystemKeyboardHandler ? KeyboardVector::System
                              : vector == KeyboardHandler     ? KeyboardVector::Program
                                                              : KeyboardVector::Other;
    snapshot.graphicsMode = machine::GraphicsMode();
    return snapshot;
}

// Hands the editor's walls to the host when the editor is left, whether it
// returns or the program's end unwinds through it.
class EditorEndNotice {
public:
    EditorEndNotice(const ProgramOptions& options, const World& world) : options_(options), world_(world) {}
    EditorEndNotice(const EditorEndNotice&) = delete;
    EditorEndNotice& operator=(const EditorEndNotice&) = delete;
    ~EditorEndNotice() {
        if (!options_.editorEnded) return;
        try {
            options_.editorEnded(EditorWallsOf(LiveWalls(world_)));
        } catch (...) {
            // Nothing may leave a destructor that may run during unwinding.
        }
    }

private:
    const ProgramOptions& options_;
    const World& world_;
};

}  // namespace

void SetViewerDefaults(SceneState& scene) {
    scene.playerX = 160.0f;
    scene.playerY = 100.0f;
    scene.eyeHeight = 9.52f;
    scene.focalLength = 165.993f;
    scene.heading = 0;
    DeriveViewFromHeading(scene);
}

void RunFrame(ProgramState& program) {
    World& world = program.world;
    const SceneState& scene = program.scene;
    const KeyStateFlags& KeyState = program.keyboard.KeyState;
    uint16_t discarded;
    if (KeyPressed()) TakeKeyNoWait(discarded);
    // Preparing a wall reads only its own record and the viewer, and the
    // drawing only the prepared records, so every wall is prepared before
    // any is drawn: the same records and pixels as wall by wall.
    PrepareWalls(world, scene);
    // With the outlines shown each wall's outline goes before its map line;
    // without them the map lines of all walls go at once.
    if (KeyState.keySpace) {
        for (int16_t i = 1; i <= world.wallCount; ++i) {
            const WallRecord& wall = world.WallTable[i];
            if (!wall.behind) DrawWallOutline(wall, 1, 1);
            DrawTopDownLine(wall, scene);
        }
    } else {
        DrawTopDownLines(&world.WallTable[1], world.wallCount, scene);
    }
    DrawCentreMarker();
    RenderWorld(program.FrameBuffer, program.depth, world, scene, program.textures);
    ApplyBrightness(program.palette, KeyState.keyAlt, KeyState.keyCtrl);
    MoveDWords(program.FrameBuffer, VideoMemory(), ScreenDWords);
    UpdateFrameRateMeter(program.meter, program.frameCount);
    MotionStep(program.scene, world, KeyState);
    // A 32-bit counter: after 2^31 - 1 frames it wraps to -2^31.
    program.frameCount = static_cast<int32_t>(static_cast<uint32_t>(program.frameCount) + 1u);
}

void ProgramMain(ProgramState& program, const ProgramOptions& options) {
    ClrScr();
    if (!program.mouse.MousePresent()) {
        WriteLine("Mouse yok...");
        Halt(1);
    }
    StartGraphics(0, "");
    LoadPalette(program.palette);
    program.palette.brightnessOffset = 0;
    {
        EditorEndNotice notice(options, program.world);
        RunMapEditor(program.world, program.mouse, options.startWalls);
    }
    InstallKeyboardHandler(program.keyboard);
    SetViewerDefaults(program.scene);
    LoadTextures(program.textures);
    program.FrameBuffer = static_cast<uint8_t*>(GetMem(ScreenBytes));

    do {
        RunFrame(program);
    } while (InPortB(KeyboardDataPort) != EscapeMakeCode);

    RestoreKeyboardHandler(program.keyboard);
    Halt(0);
}

void PrepareMachine(Host& host, const ProgramOptions& options) {
    machine::Options machineOptions;
    machineOptions.mousePresent = options.mousePresent;
    machineOptions.heapBytes = options.heapBytes;
    machine::Attach(&host, machineOptions);
    ResetGraphicsLibrary();
}

int RunProgram(Host& host, const ProgramOptions& options, ProgramSnapshot* atExit) {
    PrepareMachine(host, options);
    auto program = std::make_unique<ProgramState>();
    running = program.get();
    const int exitCode = machine::Run([&program, &options] { ProgramMain(*program, options); });
    if (atExit != nullptr) *atExit = Snapshot(*program);
    running = nullptr;
    return exitCode;
}

bool SnapshotProgram(ProgramSnapshot& snapshot) {
    if (running == nullptr) return false;
    snapshot = Snapshot(*running);
    return true;
}

std::vector<EditorWall> EditorWallsOf(std::span<const WallRecord> walls) {
    std::vector<EditorWall> editor;
    for (const WallRecord& wall : walls) {
        editor.push_back({static_cast<int16_t>(wall.mapX1), static_cast<int16_t>(wall.mapY1),
                          static_cast<int16_t>(wall.mapX2), static_cast<int16_t>(wall.mapY2)});
    }
    return editor;
}
