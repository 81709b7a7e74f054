// The default data files: the palette "paldosya" and the six texture images
// "r1".."r6". Everything is computed from fixed seeds with integer hashing
// and plain double arithmetic, so every run writes the same bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace assets {

constexpr int PaletteBytes = 768;

// Fixed colour indexes the program and its overlays draw with.
constexpr int DarkBlue = 1;
constexpr int Yellow = 14;
constexpr int White = 15;
constexpr int MidGrey = 23;
constexpr int CeilingColour = 53;
constexpr int FloorColour = 67;
constexpr int MarkerColour = 255;

// Shading ramps, darkest first.
enum RampId { WarmGrey, Rust, Brick, Stone, Wood, Tile, Steel, Plaster, RampCount };
struct Ramp {
    int first;
    int count;
};
constexpr Ramp Ramps[RampCount] = {
    {32, 21},   // Warm grey stone
    {54, 13},   // Rust
    {68, 32},   // Brick reds
    {100, 32},  // Stone greys
    {132, 32},  // Wood browns
    {164, 32},  // Tile blue-greens
    {196, 32},  // Steel
    {228, 27},  // Plaster cream
};

// The palette file: triple n at bytes 3(n - 1) colours index n (n = 1..255);
// the 256th triple is never used.
std::vector<uint8_t> PaletteFile();
// The colour of each index 0..255 (768 six-bit values), as the file sets it
// (index 0 black, as the mode leaves it).
std::vector<uint8_t> PaletteColours();

struct Texture {
    uint16_t width;
    uint16_t height;
    std::vector<uint8_t> pixels;  // palette indexes, row by row
};
// Texture of slot 1..6.
Texture MakeTexture(int slot);
// The file: width - 1 and height - 1 as little-endian words, then the pixels.
std::vector<uint8_t> TextureFile(const Texture& texture);

}  // namespace assets
