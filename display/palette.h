// The palette file and the per-frame brightness.
#pragma once
#include <cstdint>

// Triples 1..256 at [0..255]: triple n colours index n.
extern uint8_t PaletteTable[256][3];
extern int16_t brightnessOffset;

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void LoadPalette();
void ApplyBrightness();
