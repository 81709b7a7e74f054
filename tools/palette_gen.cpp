// The palette: indexes 0..31 as the 256-colour mode sets them (16 EGA
// colours, 16 greys), a cool ceiling colour at 53 and a warm, darker floor
// colour at 67, a bright marker at 255, and between them shading ramps from
// dark to light for the texture materials.
#include <cmath>

#include "tools/assets.h"

namespace assets {

namespace {

struct Colour {
    double r, g, b;  // 0..255
};

// Dark, middle and light colour of each ramp, in 8-bit terms.
struct RampColours {
    Colour dark, middle, light;
};
constexpr RampColours RampDesign[RampCount] = {
    {{30, 27, 23}, {122, 114, 102}, {218, 208, 188}},  // Warm grey
    {{38, 16, 8}, {140, 62, 26}, {214, 132, 72}},      // Rust
    {{38, 12, 8}, {146, 58, 38}, {226, 150, 116}},     // Brick
    {{22, 23, 27}, {112, 112, 112}, {214, 212, 204}},  // Stone
    {{30, 16, 8}, {128, 76, 38}, {222, 172, 110}},     // Wood
    {{6, 30, 34}, {36, 118, 118}, {176, 232, 222}},    // Tile
    {{16, 20, 26}, {96, 106, 118}, {220, 228, 238}},   // Steel
    {{74, 64, 50}, {186, 174, 146}, {248, 240, 218}},  // Plaster
};

constexpr Colour Ceiling = {146, 158, 176};  // soft cool grey-blue
constexpr Colour Floor = {88, 66, 48};       // warm, darker brown
constexpr Colour Marker = {255, 40, 24};     // bright red

uint8_t SixBit(double eightBit) {
    double v = std::floor(eightBit * 63.0 / 255.0 + 0.5);
    if (v < 0.0) v = 0.0;
    if (v > 63.0) v = 63.0;
    return static_cast<uint8_t>(v);
}

Colour Mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Put(std::vector<uint8_t>& colours, int index, const Colour& c) {
    colours[index * 3] = SixBit(c.r);
    colours[index * 3 + 1] = SixBit(c.g);
    colours[index * 3 + 2] = SixBit(c.b);
}

void PutSix(std::vector<uint8_t>& colours, int index, int r, int g, int b) {
    colours[index * 3] = static_cast<uint8_t>(r);
    colours[index * 3 + 1] = static_cast<uint8_t>(g);
    colours[index * 3 + 2] = static_cast<uint8_t>(b);
}

}  // namespace

std::vector<uint8_t> PaletteColours() {
    std::vector<uint8_t> colours(768, 0);
    // The 16 colours of the 16-colour modes, then 16 greys.
    for (int i = 0; i < 16; ++i) {
        int intensity = (i & 8) ? 21 : 0;
        int r = ((i & 4) ? 42 : 0) + intensity;
        int g = ((i & 2) ? 42 : 0) + intensity;
        int b = ((i & 1) ? 42 : 0) + intensity;
        if (i == 6) g = 21;  // brown
        PutSix(colours, i, r, g, b);
    }
    static const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) PutSix(colours, 16 + i, greys[i], greys[i], greys[i]);

    for (int id = 0; id < RampCount; ++id) {
        const Ramp& ramp = Ramps[id];
        const RampColours& design = RampDesign[id];
        for (int k = 0; k < ramp.count; ++k) {
            double t = static_cast<double>(k) / (ramp.count - 1);
            Colour c =
                t < 0.5 ? Mix(design.dark, design.middle, t * 2.0) : Mix(design.middle, design.light, t * 2.0 - 1.0);
            Put(colours, ramp.first + k, c);
        }
    }
    Put(colours, CeilingColour, Ceiling);
    Put(colours, FloorColour, Floor);
    Put(colours, MarkerColour, Marker);
    return colours;
}

std::vector<uint8_t> PaletteFile() {
    std::vector<uint8_t> colours = PaletteColours();
    std::vector<uint8_t> file(PaletteBytes, 0);
    // Triple n colours index n: index 0 has no triple, the last is unused.
    for (int n = 1; n <= 255; ++n) {
        for (int k = 0; k < 3; ++k) file[(n - 1) * 3 + k] = colours[n * 3 + k];
    }
    return file;
}

}  // namespace assets
