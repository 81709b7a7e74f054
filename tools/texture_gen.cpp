// Six procedural wall materials. Each material describes its surface as a
// height field (for the relief that a light from the upper left picks out),
// a base tone from 0 (dark) to 1 (light) and the shading ramp of the palette
// it is coloured from; one shared pass lights it and picks the palette index.
// A wall shows the whole image once, across its full length and height, so
// the images are wider than tall: about 1.8 times as much wall lies behind a
// texture column as behind a texture row on a wall of ordinary length.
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

    Surface(int w, int h) : width(w), height(h), relief(w * h, 0.0), tone(w * h, 0.5), ramp(w * h, Stone), light(w * h, 1.0) {}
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
constexpr double TexelAspect = 1.8;

Texture Light(const Surface& s, uint32_t seed) {
    // Light from the upper left, towards the wall.
    const double lx = -0.45, ly = -0.65, lz = 0.61;
    const double flat = lz / std::sqrt(lx * lx + ly * ly + lz * lz);
    Texture texture{static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height), std::vector<uint8_t>(s.width * s.height)};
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
    const int courses = 8;
    const double course = static_cast<double>(height) / courses;  // 8 rows
    const double brickLength = 13.0;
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
            double rough = Fbm(px * 0.35, py * 0.5, 2, seed + 7) * 1.2;
            double inset = EdgeDistance(px, py, left + 1.6, top + 0.2, left + brickLength, top + course - 1.8) + rough;
            double grain = Fbm(px * 0.9, py * 1.6, 3, seed + 3);
            if (inset <= 0.0) {
                double mortar = 0.54 + grain * 0.22 + (Random(x, y, seed + 5) - 0.5) * 0.06;
                s.Set(x, y, -1.2 + grain * 0.6, mortar, Stone, 0.6);
                continue;
            }
            // Each brick has its own tone; a few are burnt darker.
            double r = Random(b, c, seed + 1);
            double base = 0.50 + (r - 0.5) * 0.22;
            if (Random(b, c, seed + 2) < 0.12) base -= 0.14;
            if (Random(b, c, seed + 4) < 0.08) base += 0.10;
            double mottle = Fbm(px * 0.25 + b * 7.1, py * 0.4 + c * 3.3, 3, seed + 9) * 0.16;
            double pit = Random(x, y, seed + 6) < 0.05 ? -0.07 : 0.0;
            double face = SmoothStep(0.0, 1.8, inset) * 1.3 + grain * 0.25;
            double tone = base + mottle + grain * 0.08 + pit;
            // The lower part of each brick sits a little darker under the joint.
            tone -= SmoothStep(top + course - 4.0, top + course - 1.8, py) * 0.05;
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
    const double courseTops[] = {0.0, 17.0, 32.0, 49.0, static_cast<double>(height)};
    const int courses = 4;
    for (int c = 0; c < courses; ++c) {
        double top = courseTops[c], bottom = courseTops[c + 1];
        // Blocks of varying length along the course.
        double edges[32];
        int count = 0;
        double at = -Random(c, 1, seed) * 20.0;
        while (at < width && count < 31) {
            edges[count++] = at;
            at += 22.0 + Random(c, count, seed + 1) * 26.0;
        }
        edges[count++] = at;
        for (int y = static_cast<int>(top); y < static_cast<int>(bottom) && y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double px = x + 0.5, py = y + 0.5;
                int b = 0;
                while (b + 1 < count && edges[b + 1] <= px) ++b;
                double left = edges[b], right = edges[b + 1];
                double rough = Fbm(px * 0.3, py * 0.3, 3, seed + 2) * 2.2;
                double inset = EdgeDistance(px, py, left + 1.1, top + 0.6, right, bottom - 0.6) + rough;
                double grain = Fbm(px * 0.6, py * 1.0, 4, seed + 3);
                if (inset <= 0.0) {
                    s.Set(x, y, -2.0 + grain, 0.34 + grain * 0.2, Stone, 0.5);
                    continue;
                }
                double r = Random(b, c, seed + 4);
                bool warm = Random(b, c, seed + 5) < 0.3;
                double base = 0.50 + (r - 0.5) * 0.2;
                // Broad mottling and fine grain; chisel marks give the relief.
                double mottle = Fbm(px * 0.08 + b * 13.7, py * 0.14 + c * 5.9, 3, seed + 6) * 0.30;
                double chips = Fbm(px * 0.45, py * 0.8, 3, seed + 7);
                double face = SmoothStep(0.0, 3.0, inset) * 2.4 + chips * 1.6;
                double tone = base + mottle + grain * 0.12 + (warm ? 0.02 : 0.0);
                s.Set(x, y, face, tone, warm ? Sand : Stone);
            }
        }
    }
    return Light(s, seed);
}

// ---- r3: wood panels -------------------------------------------------------------

Texture WoodPanels(int width, int height) {
    Surface s(width, height);
    const uint32_t seed = 37;
    const double board = 17.0;
    const double railBottom = 6.0;                             // top rail
    const double skirtTop = static_cast<double>(height) - 8.0;  // skirting
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double tone, relief, strength = 1.0;
            if (py < railBottom || py >= skirtTop) {
                // Rails with the grain running along them.
                bool rail = py < railBottom;
                double y0 = rail ? 0.0 : skirtTop, y1 = rail ? railBottom : height;
                double warp = Fbm(px * 0.02, py * 0.3, 2, seed + 1) * 6.0;
                double grainLine = py * 1.3 + warp + Fbm(px * 0.05, py * 0.6, 3, seed + 2) * 2.0;
                double ring = grainLine - std::floor(grainLine);
                double streak = SmoothStep(0.55, 0.95, ring) * 0.10;
                double edge = std::fmin(py - y0, y1 - py);
                relief = SmoothStep(0.0, 1.6, edge) * 1.4;
                tone = 0.40 - streak + Fbm(px * 0.06, py * 0.5, 3, seed + 3) * 0.12;
                if (!rail) tone -= 0.05;
            } else {
                int b = static_cast<int>(std::floor(px / board));
                double left = b * board;
                double across = px - left;
                double r = Random(b, 0, seed + 4);
                // Grain: long rings along the board, bent by slow noise.
                double warp = Fbm(px * 0.1 + b * 3.0, py * 0.025, 3, seed + 5) * 5.0;
                double rings = (across + warp) * (0.55 + r * 0.3) + r * 10.0;
                double ring = rings - std::floor(rings);
                double late = SmoothStep(0.6, 0.92, ring) - SmoothStep(0.92, 1.0, ring);
                double fibre = Fbm(px * 1.4, py * 0.06, 3, seed + 6);
                tone = 0.52 + (r - 0.5) * 0.22 - late * 0.12 + fibre * 0.10 +
                       Fbm(px * 0.05, py * 0.03, 2, seed + 7) * 0.10;
                // A knot on some boards.
                if (Random(b, 1, seed + 8) < 0.45) {
                    double kx = left + 4.0 + Random(b, 2, seed + 8) * (board - 8.0);
                    double ky = railBottom + 8.0 + Random(b, 3, seed + 8) * (skirtTop - railBottom - 16.0);
                    double dx = (px - kx) * TexelAspect / 1.3, dy = (py - ky) / 2.2;
                    double d = std::sqrt(dx * dx + dy * dy);
                    tone -= (1.0 - SmoothStep(0.6, 2.2, d)) * 0.22;
                    tone -= (SmoothStep(2.0, 2.6, d) - SmoothStep(2.6, 3.6, d)) * 0.06;
                }
                // V-grooves between the boards.
                double groove = std::fmin(across, board - across) * TexelAspect;
                relief = SmoothStep(0.0, 2.2, groove) * 1.6 + fibre * 0.3;
                if (groove < 1.0) {
                    tone -= 0.16;
                    strength = 0.7;
                }
                // Shadow under the top rail.
                tone -= (1.0 - SmoothStep(railBottom, railBottom + 2.5, py)) * 0.12;
            }
            s.Set(x, y, relief, tone, Wood, strength);
        }
    }
    return Light(s, seed);
}

// ---- r4: tiles ----------------------------------------------------------------

Texture Tiles(int width, int height) {
    Surface s(width, height);
    const uint32_t seed = 41;
    const double tileHigh = static_cast<double>(height) / 4.0;  // 16 rows
    const double tileWide = 13.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            int row = static_cast<int>(std::floor(py / tileHigh));
            int col = static_cast<int>(std::floor(px / tileWide));
            double left = col * tileWide, top = row * tileHigh;
            double inset = EdgeDistance(px, py, left + 1.2, top + 0.0, left + tileWide, top + tileHigh - 2.0);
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
            double face = SmoothStep(0.0, 2.4, inset) * 1.6;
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
    const double plateHigh = static_cast<double>(height) / 2.0;  // 32 rows
    const double plateWide = 52.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            int row = static_cast<int>(std::floor(py / plateHigh));
            int col = static_cast<int>(std::floor((px + row * plateWide * 0.5) / plateWide));
            double left = col * plateWide - row * plateWide * 0.5, top = row * plateHigh;
            double inset = EdgeDistance(px, py, left + 1.0, top + 0.5, left + plateWide, top + plateHigh - 0.5);
            if (inset <= 0.0) {
                s.Set(x, y, -1.5, 0.18, Steel, 0.4);
                continue;
            }
            double r = Random(col, row, seed + 1);
            // Brushed along the plate, with slow stains.
            double brushed = Fbm(px * 0.08, py * 2.2, 3, seed + 2) * 0.10;
            double stain = Fbm(px * 0.05 + col * 9.0, py * 0.09, 3, seed + 3) * 0.20;
            double base = 0.48 + (r - 0.5) * 0.12 + brushed + stain;
            base += (1.0 - (py - top) / plateHigh) * 0.06;
            double relief = SmoothStep(0.0, 2.0, inset) * 1.2;
            double strength = 1.0;
            // Rivets along the plate's top and bottom edges and up its sides.
            double rx[2] = {left + 3.5, left + plateWide - 3.0};
            double ry[2] = {top + 3.5, top + plateHigh - 3.5};
            double nearest = 1e9, cxBest = 0.0, cyBest = 0.0;
            for (double cy : ry) {
                for (double cx = rx[0]; cx <= rx[1] + 0.01; cx += (rx[1] - rx[0]) / 6.0) {
                    double dx = (px - cx) * TexelAspect, dy = py - cy;
                    double d = dx * dx + dy * dy;
                    if (d < nearest) { nearest = d; cxBest = cx; cyBest = cy; }
                }
            }
            for (double cx : rx) {
                for (double cy = ry[0]; cy <= ry[1] + 0.01; cy += (ry[1] - ry[0]) / 3.0) {
                    double dx = (px - cx) * TexelAspect, dy = py - cy;
                    double d = dx * dx + dy * dy;
                    if (d < nearest) { nearest = d; cxBest = cx; cyBest = cy; }
                }
            }
            double d = std::sqrt(nearest);
            const double radius = 2.3;
            if (d < radius) {
                relief += std::sqrt(radius * radius - d * d) * 1.3;
                base += 0.05;
                strength = 1.0;
            } else if (d < radius + 1.2 && py > cyBest && px > cxBest - 1.0) {
                base -= 0.08;  // the rivet's shadow
            }
            s.Set(x, y, relief, base, Steel, strength);
        }
    }
    return Light(s, seed);
}

// ---- r6: plaster ----------------------------------------------------------------

Texture PlasterWall(int width, int height) {
    Surface s(width, height);
    const uint32_t seed = 67;
    const double corniceBottom = 4.0;
    const double skirtTop = static_cast<double>(height) - 7.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double px = x + 0.5, py = y + 0.5;
            if (py >= skirtTop) {
                // A painted skirting board.
                double edge = std::fmin(py - skirtTop, height - py);
                double relief = SmoothStep(0.0, 1.5, edge) * 1.4 + (py < skirtTop + 2.0 ? 0.8 : 0.0);
                double tone = 0.30 + Fbm(px * 0.1, py * 0.8, 2, seed + 1) * 0.06;
                s.Set(x, y, relief, tone, Wood);
                continue;
            }
            if (py < corniceBottom) {
                double relief = (corniceBottom - py) * 0.9;
                s.Set(x, y, relief, 0.74 + Fbm(px * 0.2, py, 2, seed + 2) * 0.04, Plaster);
                continue;
            }
            // Trowelled plaster: broad soft clouds and a fine sandy grain.
            double clouds = Fbm(px * 0.035, py * 0.06, 4, seed + 3);
            double strokes = Fbm(px * 0.09 + clouds * 2.0, py * 0.22, 3, seed + 4);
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
    case 1: return BrickWall(156, 64);
    case 2: return StoneBlocks(156, 64);
    case 3: return WoodPanels(187, 64);
    case 4: return Tiles(156, 64);
    case 5: return MetalPlates(156, 64);
    default: return PlasterWall(156, 64);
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
