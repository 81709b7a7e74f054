// Fuzz target: a palette file of any content (or none, or a folder of that
// name), loaded by the program's own LoadPalette, then the brightness step
// ApplyBrightness for a few frames with any Alt and Ctrl flags from any
// offset.
//
// Input, read from the front: kind byte (even: a file, 2 mod 4: missing,
// 3 mod 4: a folder), offset word, frames byte (1 + mod 8), one flags byte a
// frame (bit 0 Alt, bit 1 Ctrl); the rest is the file.
#include <string>

#include "app/program_state.h"
#include "display/graphics_start.h"
#include "display/palette.h"
#include "fuzz/harness.h"
#include "input/keyboard.h"

namespace {

std::string file;
int16_t startOffset = 0;
uint8_t frameFlags[8];
int frames = 1;

ProgramState program;
PaletteState& palette = program.palette;
auto& PaletteTable = palette.PaletteTable;
int16_t& brightnessOffset = palette.brightnessOffset;
KeyStateFlags& KeyState = program.keyboard.KeyState;

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

void Program() {
    StartGraphics(0, "");
    LoadPalette(palette);
    // The colour table holds the file's triples as read (six bits of each).
    const uint8_t* dac = machine::Dac();
    for (int i = 3; i < 768; ++i) Check(dac[i] == (static_cast<uint8_t>(file[i - 3]) & 63));

    const uint8_t* table = reinterpret_cast<const uint8_t*>(PaletteTable);
    brightnessOffset = startOffset;
    for (int f = 0; f < frames; ++f) {
        KeyState.keyAlt = frameFlags[f] & 1;
        KeyState.keyCtrl = (frameFlags[f] >> 1) & 1;
        ApplyBrightness(palette, KeyState.keyAlt, KeyState.keyCtrl);
        // Index 0 keeps the mode's colour; from 63 on every component of
        // 63 or less is black, from -63 down everything is white.
        for (int c = 0; c < 3; ++c) Check(dac[c] == machine::DefaultPalette()[c]);
        for (int i = 3; i < 768; ++i) {
            Check(dac[i] <= 63);
            if (brightnessOffset >= 63 && table[i - 3] <= 63) Check(dac[i] == 0);
            if (brightnessOffset <= -63) Check(dac[i] == 63);
            if (brightnessOffset == 0) Check(dac[i] == (table[i - 3] > 63 ? 63 : table[i - 3]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::InScratchFolder scratch;
    fuzz::Reader in(data, size);
    fuzz::FileKind kind = fuzz::KindFromByte(in.Byte());
    startOffset = static_cast<int16_t>(in.Word());
    frames = 1 + in.Byte() % 8;
    for (int f = 0; f < frames; ++f) frameFlags[f] = in.Byte();
    file = in.Rest();
    fuzz::LayFile("paldosya", kind, file);

    program = ProgramState{};

    fuzz::HeadlessHost host;
    PrepareMachine(host, ProgramOptions{});
    int exitCode = machine::Run(Program);
    // The file's fate: missing 2, a folder 5, short 100, else the program goes on.
    int expected = kind == fuzz::FileKind::Missing     ? 2
                   : kind == fuzz::FileKind::Directory ? 5
                   : file.size() < 768                 ? 100
                                                       : 0;
    Check(exitCode == expected);
    return 0;
}
