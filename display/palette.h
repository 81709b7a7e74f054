// The palette file and the per-frame brightness.
#pragma once
#include <cstdint>

struct PaletteState {
    // Triples 1..256 at [0..255]: triple n colours index n.
    uint8_t PaletteTable[256][3] = {};
    int16_t brightnessOffset = 0;
    // Every component value 0..255 with the offset applied, for the offset
    // named in adjustedFor.
    uint8_t adjusted[256] = {};
    int32_t adjustedFor = INT32_MIN;  // no offset yet
};

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void LoadPalette(PaletteState& palette);
// One frame's brightness step: Alt darkens, Ctrl brightens, then the colour
// table is written from the file's triples.
void ApplyBrightness(PaletteState& palette, bool keyAlt, bool keyCtrl);
