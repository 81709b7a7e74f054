#include "hosts/window/parts/icon.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Rgb(int r, int g, int b) {
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return 0xFF000000u | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

// Inside a square of side IconSize with corners rounded by radius.
bool InsideRounded(int x, int y, int margin, int radius) {
    int lo = margin + radius;
    int hi = IconSize - 1 - margin - radius;
    int dx = x < lo ? lo - x : (x > hi ? x - hi : 0);
    int dy = y < lo ? lo - y : (y > hi ? y - hi : 0);
    if (x < margin || y < margin || x > IconSize - 1 - margin || y > IconSize - 1 - margin) return false;
    return dx * dx + dy * dy <= radius * radius;
}

}  // namespace

namespace {

// One pixel of the icon (0 outside its rounded frame).
uint32_t IconPixel(int x, int y) {
    constexpr int Horizon = 32;
    constexpr double WallLeft = 9;
    constexpr double WallRight = 55;
    if (!InsideRounded(x, y, 1, 9)) return 0;
    if (!InsideRounded(x, y, 4, 6)) return Rgb(16, 20, 34);
    // Ceiling and floor, darker towards the horizon.
    int far = std::abs(y - Horizon);
    uint32_t p =
        y < Horizon ? Rgb(70 + far * 2, 84 + far * 2, 112 + far * 2) : Rgb(84 + far * 3, 66 + far * 2, 44 + far);
    // The wall: tall on the left, nearer, and lower on the right.
    double t = (x - WallLeft) / (WallRight - WallLeft);
    if (t < 0 || t >= 1) return p;
    double top = 10 + 12 * t;
    double bottom = 55 - 12 * t;
    if (y < top || y >= bottom) return p;
    double v = (y - top) / (bottom - top);
    // Texture across in perspective: nearer bricks are wider.
    double u = t / (2.0 - t);
    double courses = v * 7;
    int course = static_cast<int>(courses);
    double across = u * 5 + (course % 2) * 0.5;
    bool mortar = courses - course < 0.16 || across - std::floor(across) < 0.07 + 0.05 * t;
    int shade = static_cast<int>(40 * t);  // the far end in shadow
    int grain = ((x * 7 + y * 13) % 5) * 4;
    p = mortar ? Rgb(196 - shade, 184 - shade, 160 - shade)
               : Rgb(168 - shade + grain, 70 - shade / 2 + grain / 2, 46 - shade / 2);
    if (x == static_cast<int>(WallLeft)) p = Rgb(30, 22, 20);  // the wall's near edge
    return p;
}

}  // namespace

std::vector<uint32_t> DrawIcon() {
    std::vector<uint32_t> pixels(IconSize * IconSize, 0);
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) pixels[static_cast<std::size_t>(y * IconSize + x)] = IconPixel(x, y);
    }
    return pixels;
}

std::vector<uint32_t> IconAtSize(int size) {
    std::vector<uint32_t> icon = DrawIcon();
    if (size == IconSize) return icon;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    // An output pixel covers [x * IconSize / size, (x + 1) * IconSize / size)
    // of the drawing, in units of 1 / size of a drawing pixel.
    auto overlap = [size](int out, int in) {
        int lo = std::max(out * IconSize, in * size);
        int hi = std::min((out + 1) * IconSize, (in + 1) * size);
        return hi > lo ? hi - lo : 0;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0};  // alpha-weighted red, green, blue; alpha
            for (int iy = y * IconSize / size; iy <= ((y + 1) * IconSize - 1) / size; ++iy) {
                for (int ix = x * IconSize / size; ix <= ((x + 1) * IconSize - 1) / size; ++ix) {
                    double weight = static_cast<double>(overlap(y, iy)) * overlap(x, ix);
                    uint32_t p = icon[static_cast<std::size_t>(iy * IconSize + ix)];
                    double alpha = (p >> 24) * weight;
                    sum[0] += ((p >> 16) & 0xFF) * alpha;
                    sum[1] += ((p >> 8) & 0xFF) * alpha;
                    sum[2] += (p & 0xFF) * alpha;
                    sum[3] += alpha;
                }
            }
            if (sum[3] <= 0) continue;
            double area = static_cast<double>(IconSize) * IconSize;
            auto channel = [](double v) { return static_cast<uint32_t>(std::lround(std::min(255.0, v))); };
            pixels[static_cast<std::size_t>(y * size + x)] = channel(sum[3] / area) << 24 |
                                                             channel(sum[0] / sum[3]) << 16 |
                                                             channel(sum[1] / sum[3]) << 8 | channel(sum[2] / sum[3]);
        }
    }
    return pixels;
}
