// Fuzz target: six texture files of any content, loaded by the program's own
// LoadTextures from the current directory, then whole frames drawn through
// RunFrame (wall preparation, overlays, depth buffer, column pass,
// brightness, presentation, motion) for up to 250 walls and any viewer state
// the walk-through can reach.
//
// Input, read from the front (missing bytes read as 0):
//   six times: kind (even: a file, 2 mod 4: missing, 3 mod 4: a folder),
//              length word (mod 13001), pattern length byte, pattern bytes;
//              the file is the pattern repeated to its length (zeros without one)
//   wall count word (mod 251), then four bytes a wall (grid points)
//   playerX, playerY, eyeHeight (sign byte + word each), focalLength (word),
//   heading word (mod 361), key flags byte, brightness offset word,
//   a byte for the keyboard port (0: none), frames byte (1 + mod 3)
#include <string>

#include "app/program.h"
#include "app/program_state.h"
#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/text.h"
#include "display/textures.h"
#include "fuzz/harness.h"
#include "input/keyboard.h"
#include "world/world.h"

namespace {

constexpr int Slots = 6;

struct Expected {
    uint16_t width[Slots + 1];
    uint16_t height[Slots + 1];
} expected;

int frames = 1;

ProgramState program;
auto& TextureTable = program.textures.TextureTable;
SceneState& scene = program.scene;
KeyStateFlags& KeyState = program.keyboard.KeyState;

// The sizes a slot must end up with: from its first four bytes when the file
// holds them (cut to the buffer), else those of a blank slot, 1 x 1.
void ExpectSizes(int slot, fuzz::FileKind kind, const std::string& bytes) {
    expected.width[slot] = 1;
    expected.height[slot] = 1;
    if (kind != fuzz::FileKind::Regular || bytes.size() < 4) return;
    auto word = [&](std::size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
    };
    expected.width[slot] = static_cast<uint16_t>(word(0) + 1);
    expected.height[slot] = static_cast<uint16_t>(word(2) + 1);
}

void Program() {
    StartGraphics(0, "");
    LoadTextures(program.textures);
    for (int s = 1; s <= Slots; ++s) {
        if (TextureTable[s].width != expected.width[s] || TextureTable[s].height != expected.height[s]) {
            __builtin_trap();
        }
    }
    program.FrameBuffer = static_cast<uint8_t*>(GetMem(64000));
    for (int f = 0; f < frames; ++f) RunFrame(program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::InScratchFolder scratch;
    fuzz::Reader in(data, size);

    for (int s = 1; s <= Slots; ++s) {
        fuzz::FileKind kind = fuzz::KindFromByte(in.Byte());
        std::size_t length = in.Word() % 13001;
        std::string pattern = in.Bytes(in.Byte());
        std::string bytes(length, '\0');
        if (!pattern.empty()) {
            for (std::size_t i = 0; i < length; ++i) bytes[i] = pattern[i % pattern.size()];
        }
        const std::string name = "r" + std::to_string(s);
        fuzz::LayFile(name.c_str(), kind, bytes);
        ExpectSizes(s, kind, bytes.substr(0, TextureCapacity(s)));
    }

    // The program's state as the editor and start-up leave it.
    program = ProgramState{};
    fuzz::ReadGridWalls(in, program.world);
    fuzz::ReadViewer(in, scene);
    uint8_t flags = in.Byte();
    KeyState.keyLeft = flags & 1;
    KeyState.keyRight = (flags >> 1) & 1;
    KeyState.keyUp = (flags >> 2) & 1;
    KeyState.keyDown = (flags >> 3) & 1;
    KeyState.keyCtrl = (flags >> 4) & 1;
    KeyState.keyAlt = (flags >> 5) & 1;
    KeyState.keySpace = (flags >> 6) & 1;
    program.palette.brightnessOffset = static_cast<int16_t>(in.Word());
    uint8_t port = in.Byte();
    frames = 1 + in.Byte() % 3;

    fuzz::HeadlessHost host;
    PrepareMachine(host, ProgramOptions{});
    if (port != 0) machine::KeyboardByte(port);
    // Nothing here may end the program: no texture file stops it.
    if (machine::Run(Program) != 0) __builtin_trap();
    return 0;
}
