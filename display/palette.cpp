// The palette file "paldosya" and the brightness control. The file holds
// 256 red, green, blue triples of 6-bit values; triple n colours index n for
// n = 1..255 (the last triple is read and never used, index 0 is never
// written). Every frame the offset moves by the Alt and Ctrl keys and the
// colour table is rewritten from the file's triples, shifted and clamped.
#include "display/palette.h"

#include "common/numbers.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t PaletteRecordSize = 768;
constexpr int16_t BrightnessStep = 2;
constexpr int16_t ComponentMax = 63;

uint8_t AdjustedComponent(uint8_t component, int16_t brightnessOffset) {
    // The offset is kept within 16 bits by saturation, so the shifted value
    // (at most 255 + 32768) is brought back into 16 bits the same way.
    int16_t v = Saturate16(static_cast<int32_t>(component) - brightnessOffset);
    if (Between(static_cast<float>(v), 0.0f, static_cast<float>(ComponentMax))) return static_cast<uint8_t>(v);
    return v < 0 ? 0 : ComponentMax;
}

// The adjusted component depends only on the value and the offset, so the
// table gives the same bytes as AdjustedComponent and is built again only
// when the offset has changed.
void BuildAdjustedTable(PaletteState& palette) {
    if (palette.adjustedFor == palette.brightnessOffset) return;
    for (int c = 0; c < 256; ++c) {
        palette.adjusted[c] = AdjustedComponent(static_cast<uint8_t>(c), palette.brightnessOffset);
    }
    palette.adjustedFor = palette.brightnessOffset;
}

}  // namespace

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    OutPortB(DacWriteIndexPort, index);
    OutPortB(DacDataPort, red);
    OutPortB(DacDataPort, green);
    OutPortB(DacDataPort, blue);
}

void LoadPalette(PaletteState& palette) {
    auto& PaletteTable = palette.PaletteTable;
    DosFile file;
    uint16_t result = FileOpen(file, "paldosya", PaletteRecordSize);
    if (result != 0) RunError(static_cast<uint8_t>(result));
    result = FileRead(file, PaletteTable, 1, sizeof PaletteTable);
    if (result != 0) RunError(static_cast<uint8_t>(result));
    result = FileClose(file);
    if (result != 0) RunError(static_cast<uint8_t>(result));

    for (int n = 1; n <= 255; ++n) {
        const uint8_t* triple = PaletteTable[n - 1];
        SetDacEntry(static_cast<uint8_t>(n), triple[0], triple[1], triple[2]);
    }
}

void ApplyBrightness(PaletteState& palette, bool keyAlt, bool keyCtrl) {
    const auto& PaletteTable = palette.PaletteTable;
    const uint8_t* adjusted = palette.adjusted;
    int16_t& brightnessOffset = palette.brightnessOffset;
    if (keyAlt) brightnessOffset = Saturate16(static_cast<int32_t>(brightnessOffset) + BrightnessStep);
    if (keyCtrl) brightnessOffset = Saturate16(static_cast<int32_t>(brightnessOffset) - BrightnessStep);

    BuildAdjustedTable(palette);
    for (int n = 1; n <= 255; ++n) {
        const uint8_t* triple = PaletteTable[n - 1];
        SetDacEntry(static_cast<uint8_t>(n), adjusted[triple[0]], adjusted[triple[1]], adjusted[triple[2]]);
    }
}
