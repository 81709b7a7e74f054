// Six procedural wall materials. Each material describes its surface as a
// height field (for the relief that a light from the upper left picks out),
// a base tone from 0 (dark) to 1 (light) and the shading ramp of the palette
// it is coloured from; one shared pass lights it and picks the palette index.
// A wall shows the whole image once, across its full length and height, and
// walls are many times longer than high, so the images are wide and low: on a
// wall of ordinary length a texture column covers about 1.5 times as much
// wall as a texture row does.
#include <algorithm>
#include <cmath>

#include "tools/assets.h"

namespace assets {

namespace {

// ---- Deterministic noise --------------------------------------------------

uint32_t Mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    return Mix32(static_cast<uint32_t>(x) * 0x9E3779B1u ^ Mix32(static_cast<uint32_t>(y) ^ Mix32(seed)));
}

// Uniform in [0, 1).
double Random(int32_t x, int32_t y, uint32_t seed) { return (Hash(x, y, seed) >> 8) / 16777216.0; }

double Fade(double t) { return t * t * (3.0 - 2.0 * t); }

// Smooth value noise in [0, 1) with unit lattice spacing.
double ValueNoise(double x, double y, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    double tx = Fade(x - fx), ty = Fade(y - fy);
    double a = Random(ix, iy, seed), b = Random(ix + 1, iy, seed);
    double c = Random(ix, iy + 1, seed), d = Random(ix + 1, iy + 1, seed);
    double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Fractal noise around 0 (about -0.5 .. 0.5): octaves of value noise.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0.0, amplitude = 0.5, total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += (ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u) - 0.5) * amplitude;
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

double Clamp(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }
double SmoothStep(double edge0, double edge1, double v) { return Fade(Clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0)); }

// ---- Surfaces and the lighting pass ----------------------------------------

struct Surface {
    int width, height;
    std::vector<double> relief;  // height of the surface, in texels
    std::vector<double> tone;    // 0 .. 1 before lighting
    std::vector<int> ramp;       // RampId
    std::vector<double> light;   // strength of the relief lighting, 0 .. 1

    Surface(int w, int h)
        : width(w), height(h), relief(w * h, 0.0), tone(w * h, 0.5), ramp(w * h, Stone), light(w * h, 1.0) {}
    int At(int x, int y) const { return y * width + x; }
    void Set(int x, int y, double reliefValue, double toneValue, int rampId, double lightStrength = 1.0) {
        int i = At(x, y);
        relief[i] = reliefValue;
        tone[i] = toneValue;
        ramp[i] = rampId;
        light[i] = lightStrength;
    }
};

// A texel of the image covers about this much more wall across than down.
constexpr double TexelAspect = 1.5;

Texture Light(const Surface& s, uint32_t seed) {
    // Light from the upper left, towards the wall.
    const double lx = -0.45, ly = -0.65, lz = 0.61;
    const double flat = lz / std::sqrt(lx * lx + ly * ly + lz * lz);
    Texture texture{static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height),
                    std::vector<uint8_t>(s.width * s.height)};
    auto relief = [&](int x, int y) {
        x = x < 0 ? 0 : (x >= s.width ? s.width - 1 : x);
        y = y < 0 ? 0 : (y >= s.height ? s.height - 1 : y);
        return s.relief[s.At(x, y)];
    };
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            int i = s.At(x, y);
            double dx = (relief(x + 1, y) - relief(x - 1, y)) / (2.0 * TexelAspect);
            double dy = (relief(x, y + 1) - relief(x, y - 1)) / 2.0;
            double nx = -dx, ny = -dy, nz = 1.0;
            double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            double lit = (nx * lx + ny * ly + nz * lz) / (length * std::sqrt(lx * lx + ly * ly + lz * lz));
            lit = Clamp(lit, 0.0, 1.0) / flat;  // a flat surface keeps its tone
            double factor = 1.0 + (lit - 1.0) * 0.85 * s.light[i];
            double t = Clamp(s.tone[i] * factor, 0.0, 1.0);
            const Ramp& ramp = Ramps[s.ramp[i]];
            // A fraction of a step of dither keeps the gradients free of bands.
            double level = t * (ramp.count - 1) + (Random(x, y, seed ^ 0xD17u) - 0.5) * 0.7;
            int step = static_cast<int>(std::floor(level + 0.5));
            step = step < 0 ? 0 : (step >= ramp.count ? ramp.count - 1 : step);
            texture.pixels[i] = static_cast<uint8_t>(ramp.first + step);
        }
    }
    // With the eye raised or lowered a wall samples rows beyond the image,
    // which show its last row: one even colour there reads as a plain band
    // at the wall's foot or head instead of streaks.
    uint8_t* last = texture.pixels.data() + (s.height - 1) * s.width;
    std::vector<uint8_t> sorted(last, last + s.width);
    std::sort(sorted.begin(), sorted.end());
    std::fill(last, last + s.width, sorted[sorted.size() / 2]);
    return texture;
}

// Distance from (x, y) to the nearest edge of the box [x0, x1) x [y0, y1),
// measured on the wall (across counts TexelAspect times a row).
double EdgeDistance(double x, double y, double x0, double y0, double x1, double y1) {
    double across = std::fmin(x - x0, x1 - x) * TexelAspect;
    double down = std::fmin(y - y0, y1 - y);
    return std::fmin(across, down);
}

// ---- r1: brick -----------------------------------------------------------------

Texture BrickWall(int width, int height) {
    Surface s(width, height);
    const int courses = 6;
    const double course = static_cast<double>(height) / courses;  // 8 rows
    const double brickLength = 16.0;
    const uint32_t seed = 11;
    for (int y = 0; y < height; ++y) {
        int c = static_cast<int>(y / course);
        double top = c * course;
        double shift = (c % 2) * brickLength * 0.5 + (Random(c, 0, seed) - 0.5) * 2.0;
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double u = px + shift;
            int b = static_cast<int>(std::floor(u / brickLength));
            double left = b * brickLength - shift;
            // Mortar joints: a bed joint under each course, a head joint
            // before each brick; the brick edges are slightly uneven.
            double rough = Fbm(px * 0.35, py * 0.5, 2, seed + 7) * 1.1;
            double inset = EdgeDistance(px, py, left + 1.3, top + 0.1, left + brickLength, top + course - 1.7) + rough;
            double grain = Fbm(px * 0.9, py * 1.6, 3, seed + 3);
            if (inset <= 0.0) {
                double mortar = 0.56 + grain * 0.22 + (Random(x, y, seed + 5) - 0.5) * 0.06;
                s.Set(x, y, -1.2 + grain * 0.6, mortar, Stone, 0.6);
                continue;
            }
            // Each brick has its own tone; a few are burnt darker, a few paler.
            double r = Random(b, c, seed + 1);
            double base = 0.50 + (r - 0.5) * 0.22;
            if (Random(b, c, seed + 2) < 0.12) base -= 0.14;
            if (Random(b, c, seed + 4) < 0.08) base += 0.10;
            double mottle = Fbm(px * 0.25 + b * 7.1, py * 0.4 + c * 3.3, 3, seed + 9) * 0.16;
            double pit = Random(x, y, seed + 6) < 0.05 ? -0.07 : 0.0;
            double face = SmoothStep(0.0, 1.8, inset) * 1.3 + grain * 0.25;
            double tone = base + mottle + grain * 0.08 + pit;
            s.Set(x, y, face, tone, Brick);
        }
    }
    return Light(s, seed);
}

// ---- r2: stone blocks ------------------------------------------------------------

Texture StoneBlocks(int width, int height) {
    Surface s(width, height);
    const uint32_t seed = 23;
    // Four courses of slightly different heights.
    const double courseTops[] = {0.0, 13.0, 24.0, 37.0, static_cast<double>(height)};
    const int courses = 4;
    for (int c = 0; c < courses; ++c) {
        double top = courseTops[c], bottom = courseTops[c + 1];
        // Blocks of varying length along the course.
        double edges[32];
        int count = 0;
        double at = -Random(c, 1, seed) * 24.0;
        while (at < width && count < 31) {
            edges[count++] = at;
            at += 26.0 + Random(c, count, seed + 1) * 30.0;
        }
        edges[count++] = at;
        for (int y = static_cast<int>(top); y < static_cast<int>(bottom) && y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double px = x + 0.5, py = y + 0.5;
                int b = 0;
                while (b + 1 < count && edges[b + 1] <= px) ++b;
                double left = edges[b], right = edges[b + 1];
                double rough = Fbm(px * 0.3, py * 0.3, 3, seed + 2) * 2.0;
                double inset = EdgeDistance(px, py, left + 1.1, top + 0.6, right, bottom - 0.6) + rough;
                double grain = Fbm(px * 0.6, py * 1.0, 4, seed + 3);
                if (inset <= 0.0) {
                    s.Set(x, y, -2.0 + grain, 0.30 + grain * 0.2, Stone, 0.5);
                    continue;
                }
                double r = Random(b, c, seed + 4);
                bool warm = Random(b, c, seed + 5) < 0.35;
                double base = 0.50 + (r - 0.5) * 0.22;
                // Broad mottling and fine grain; chisel marks give the relief.
                double mottle = Fbm(px * 0.08 + b * 13.7, py * 0.14 + c * 5.9, 3, seed + 6) * 0.30;
                double chips = Fbm(px * 0.45, py * 0.8, 3, seed + 7);
                double face = SmoothStep(0.0, 3.0, inset) * 2.4 + chips * 1.6;
                double tone = base + mottle + grain * 0.12;
                s.Set(x, y, face, tone, warm ? WarmGrey : Stone);
            }
        }
    }
    return Light(s, seed);
}

// ---- r3: wood panels -------------------------------------------------------------

// Grain along one direction: fine fibres and soft growth rings, bent by
// slow noise. along runs with the grain, across over it.
double WoodGrain(double along, double across, double offset, uint32_t seed) {
    double warp = Fbm(across * 0.12 + offset, along * 0.03, 3, seed) * 4.0;
    double rings = (across + warp) * 0.45 + offset * 3.7;
    double ring = rings - std::floor(rings);
    double late = SmoothStep(0.55, 0.9, ring) - SmoothStep(0.9, 1.0, ring);
    double fibre = Fbm(across * 1.3, along * 0.08 + offset, 3, seed + 1);
    return -late * 0.10 + fibre * 0.09 + Fbm(across * 0.05, along * 0.04 + offset, 2, seed + 2) * 0.10;
}

// Frame: a top rail, a middle rail and a bottom rail, stiles between the
// panels; the panels sit in it with a raised, bevelled field.
struct WoodFrame {
    static constexpr uint32_t seed = 37;
    static constexpr double topRail = 5.0, middleTop = 27.0, middleBottom = 31.0, bottomRail = 41.0;
    static constexpr double stile = 5.0;
    double panelPitch = 0;
    double height = 0;

    // A rail, grain along it.
    void Rail(double px, double py, double& relief, double& tone) const {
        int rail = py < topRail ? 0 : (py < middleBottom ? 1 : 2);
        double y0 = rail == 0 ? 0.0 : (rail == 1 ? middleTop : bottomRail);
        double y1 = rail == 0 ? topRail : (rail == 1 ? middleBottom : height);
        double edge = std::fmin(py - y0, y1 - py);
        relief = 3.0 + SmoothStep(0.0, 1.2, edge) * 0.8;
        tone = 0.46 + WoodGrain(px, py * 3.0, rail * 1.7, seed + 1);
        if (rail == 2) tone -= 0.06;
    }
    void Stile(double px, double py, int column, double stileLeft, double& relief, double& tone) const {
        double edge = std::fmin(px - stileLeft, stileLeft + stile - px) * TexelAspect;
        relief = 3.0 + SmoothStep(0.0, 1.2, edge) * 0.8;
        tone = 0.48 + WoodGrain(py, px * TexelAspect * 2.0, column * 2.3, seed + 2);
    }
    // The panel: a sunken margin, then a bevel up to the field.
    void Panel(double px, double py, int column, double stileLeft, bool upper, double& relief, double& tone) const {
        double left = stileLeft + stile, right = stileLeft + panelPitch;
        double top = upper ? topRail : middleBottom, bottom = upper ? middleTop : bottomRail;
        double inset = EdgeDistance(px, py, left, top, right, bottom);
        double r = Random(column, upper ? 0 : 1, seed + 3);
        relief = 0.4 + SmoothStep(1.0, 4.0, inset) * 2.2;
        tone = 0.54 + (r - 0.5) * 0.08 + WoodGrain(py, px * TexelAspect, column * 3.1 + (upper ? 0.0 : 5.0), seed + 4);
        // Shade in the corner under the frame.
        tone -= (1.0 - SmoothStep(0.0, 1.5, inset)) * 0.12;
    }
    void Texel(double px, double py, double& relief, double& tone) const {
        int column = static_cast<int>(std::floor(px / panelPitch));
        double stileLeft = column * panelPitch;
        bool inStile = px - stileLeft < stile;
        bool upper = py >= topRail && py < middleTop;
        bool lower = py >= middleBottom && py < bottomRail;
        if (!upper && !lower) Rail(px, py, relief, tone);
        else if (inStile) Stile(px, py, column, stileLeft, relief, tone);
        else Panel(px, py, column, stileLeft, upper, relief, tone);
    }
};

Texture WoodPanels(int width, int height) {
    Surface s(width, height);
    WoodFrame frame;
    frame.panelPitch = width / 6.0;
    frame.height = static_cast<double>(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double relief, tone;
            frame.Texel(x + 0.5, y + 0.5, relief, tone);
            s.Set(x, y, relief, tone, Wood);
        }
    }
    return Light(s, WoodFrame::seed);
}

// ---- r4: tiles ----------------------------------------------------------------

Texture Tiles(int width, int height) {
    Surface s(width, height);
    const uint32_t seed = 41;
    const double tileHigh = static_cast<double>(height) / 4.0;  // 12 rows
    const double tileWide = width / 20.0;                       // 10.4 columns
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            int row = static_cast<int>(std::floor(py / tileHigh));
            int col = static_cast<int>(std::floor(px / tileWide));
            double left = col * tileWide, top = row * tileHigh;
            double inset = EdgeDistance(px, py, left + 1.1, top + 0.0, left + tileWide, top + tileHigh - 1.6);
            double grain = Fbm(px * 0.7, py * 1.2, 2, seed + 1);
            if (inset <= 0.0) {
                s.Set(x, y, -1.0, 0.62 + grain * 0.1, Plaster, 0.5);
                continue;
            }
            double r = Random(col, row, seed + 2);
            double base = 0.50 + (r - 0.5) * 0.16;
            // Glazed face: a rounded edge and a soft sheen towards the upper left.
            double u = (px - left) / tileWide, v = (py - top) / tileHigh;
            double sheen = (1.0 - SmoothStep(0.0, 1.0, (u + v) * 0.8)) * 0.14;
            double glaze = Fbm(px * 0.2 + col * 5.0, py * 0.3 + row * 3.0, 2, seed + 3) * 0.07;
            double face = SmoothStep(0.0, 2.2, inset) * 1.5;
            // The bottom row is a darker border.
            if (row == 3) base -= 0.18;
            s.Set(x, y, face, base + sheen + glaze, Tile);
        }
    }
    return Light(s, seed);
}

// ---- r5: metal plates -----------------------------------------------------------

Texture MetalPlates(int width, int height) {
    Surface s(width, height);
    const uint32_t seed = 53;
    const double plateHigh = static_cast<double>(height) / 2.0;  // 24 rows
    const double plateWide = width / 3.0;
    const double radius = 2.4;  // rivet, in rows
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            int row = static_cast<int>(std::floor(py / plateHigh));
            double stagger = row * plateWide * 0.5;
            int col = static_cast<int>(std::floor((px + stagger) / plateWide));
            double left = col * plateWide - stagger, top = row * plateHigh;
            double inset = EdgeDistance(px, py, left + 1.0, top + 0.6, left + plateWide, top + plateHigh - 0.6);
            if (inset <= 0.0) {
                s.Set(x, y, -1.5, 0.16, Steel, 0.4);
                continue;
            }
            double r = Random(col, row, seed + 1);
            // Brushed along the plate, with slow stains, lighter towards the top.
            double brushed = Fbm(px * 0.08, py * 2.2, 3, seed + 2) * 0.10;
            double stain = Fbm(px * 0.05 + col * 9.0, py * 0.09, 3, seed + 3) * 0.20;
            double base = 0.48 + (r - 0.5) * 0.12 + brushed + stain + (1.0 - (py - top) / plateHigh) * 0.06;
            double relief = SmoothStep(0.0, 2.0, inset) * 1.2;
            // Rivets along the plate's edges: the nearest one raises a dome
            // and casts a short shadow down and to the right.
            double x0 = left + 4.0, x1 = left + plateWide - 3.5;
            double y0 = top + 3.2, y1 = top + plateHigh - 3.2;
            double nearest = 1e9, shadow = 1e9;
            auto consider = [&](double cx, double cy) {
                double dx = (px - cx) * TexelAspect, dy = py - cy;
                nearest = std::fmin(nearest, dx * dx + dy * dy);
                double sx = dx - 1.2, sy = dy - 1.2;
                shadow = std::fmin(shadow, sx * sx + sy * sy);
            };
            for (int k = 0; k <= 5; ++k) {
                double cx = x0 + (x1 - x0) * k / 5.0;
                consider(cx, y0);
                consider(cx, y1);
            }
            for (int k = 1; k <= 2; ++k) {
                double cy = y0 + (y1 - y0) * k / 3.0;
                consider(x0, cy);
                consider(x1, cy);
            }
            double d = std::sqrt(nearest);
            if (d < radius) {
                relief += std::sqrt(radius * radius - d * d) * 1.1;
                base += 0.04;
            } else if (std::sqrt(shadow) < radius) {
                base -= 0.12;
            }
            s.Set(x, y, relief, base, Steel);
        }
    }
    return Light(s, seed);
}

// ---- r6: plaster ----------------------------------------------------------------

Texture PlasterWall(int width, int height) {
    Surface s(width, height);
    const uint32_t seed = 67;
    const double corniceBottom = 3.0;
    const double skirtTop = static_cast<double>(height) - 6.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            if (py >= skirtTop) {
                // A painted skirting board.
                double edge = std::fmin(py - skirtTop, height - py);
                double relief = SmoothStep(0.0, 1.5, edge) * 1.4 + (py < skirtTop + 1.5 ? 0.8 : 0.0);
                double tone = 0.32 + Fbm(px * 0.1, py * 0.8, 2, seed + 1) * 0.06;
                s.Set(x, y, relief, tone, Wood);
                continue;
            }
            if (py < corniceBottom) {
                double relief = (corniceBottom - py) * 0.9;
                s.Set(x, y, relief, 0.74 + Fbm(px * 0.2, py, 2, seed + 2) * 0.04, Plaster);
                continue;
            }
            // Trowelled plaster: broad soft clouds and a fine sandy grain.
            double clouds = Fbm(px * 0.03, py * 0.07, 4, seed + 3);
            double strokes = Fbm(px * 0.08 + clouds * 2.0, py * 0.25, 3, seed + 4);
            double grain = Random(x, y, seed + 5) - 0.5;
            double relief = strokes * 2.2 + grain * 0.35;
            double tone = 0.66 + clouds * 0.16 + strokes * 0.06;
            // Soft shadow under the cornice and above the skirting.
            tone -= (1.0 - SmoothStep(corniceBottom, corniceBottom + 3.0, py)) * 0.10;
            tone -= SmoothStep(skirtTop - 3.0, skirtTop, py) * 0.05;
            s.Set(x, y, relief, tone, Plaster, 0.8);
        }
    }
    return Light(s, seed);
}

}  // namespace

Texture MakeTexture(int slot) {
    switch (slot) {
    case 1: return BrickWall(208, 48);
    case 2: return StoneBlocks(208, 48);
    case 3: return WoodPanels(249, 48);
    case 4: return Tiles(208, 48);
    case 5: return MetalPlates(208, 48);
    default: return PlasterWall(208, 48);
    }
}

std::vector<uint8_t> TextureFile(const Texture& texture) {
    uint16_t w = static_cast<uint16_t>(texture.width - 1), h = static_cast<uint16_t>(texture.height - 1);
    std::vector<uint8_t> file(4 + texture.pixels.size());
    file[0] = static_cast<uint8_t>(w & 0xFF);
    file[1] = static_cast<uint8_t>(w >> 8);
    file[2] = static_cast<uint8_t>(h & 0xFF);
    file[3] = static_cast<uint8_t>(h >> 8);
    for (size_t i = 0; i < texture.pixels.size(); ++i) file[4 + i] = texture.pixels[i];
    return file;
}

}  // namespace assets
