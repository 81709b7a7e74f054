// The column rasteriser: every column of the off-screen frame gets ceiling,
// a vertical strip of its nearest wall's texture, and floor. All floating
// point happens once per column; the per-pixel loop is a 16-bit fixed-point
// step (9 fraction bits), a shift, a bound and a byte copy.
#include "render/columns.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/program.h"
#include "common/numbers.h"
#include "display/textures.h"
#include "render/depth.h"
#include "world/world.h"

namespace {

constexpr int32_t ScreenWidth = 320;
constexpr int32_t CentreColumn = 160;
constexpr int32_t HorizonRow = 100;
constexpr int32_t LastRow = 199;
constexpr uint32_t ImageHeaderBytes = 4;

// The wall height and the eye bias of the vertical texture coordinate. This
// 13.6 is the double literal, not the float wall height of the projection.
constexpr double TextureWallHeight = 13.6;
constexpr double TextureEyeBias = 8.5;

int32_t ClampRow(int64_t row) {
    return static_cast<int32_t>(std::clamp<int64_t>(row, 0, LastRow));
}

// How one column of one texture slot is sampled. Byte index 4 + row * W + u
// is read as it stands while it lies inside the image and the slot's buffer;
// a sample outside them takes the nearest image pixel within the buffer.
struct TextureColumn {
    const uint8_t* data;
    int64_t width;
    int64_t height;
    int64_t imageEnd;   // one past the last byte that may be read
    int64_t capacity;
    int32_t u;

    int64_t NearestPixel(int64_t row) const {
        int64_t column = std::clamp<int64_t>(u, 0, width - 1);
        column = std::min<int64_t>(column, capacity - 1 - ImageHeaderBytes);
        int64_t lastRow = std::min<int64_t>(height - 1, (capacity - 1 - ImageHeaderBytes - column) / width);
        return ImageHeaderBytes + column + std::min(row, lastRow) * width;
    }

    int64_t Index(int64_t row) const {
        int64_t index = ImageHeaderBytes + u + row * width;
        if (index < static_cast<int64_t>(ImageHeaderBytes) || index >= imageEnd) return NearestPixel(row);
        return index;
    }
};

}  // namespace

void FillColumnSpan(int16_t c, int16_t first, int16_t last, uint8_t colour) {
    uint8_t* pixel = FrameBuffer + first * ScreenWidth + (c + CentreColumn);
    for (int32_t y = first; y <= last; ++y) {
        *pixel = colour;
        pixel += ScreenWidth;
    }
}

void DrawWallSpan(int16_t c, int16_t top, int16_t bottom, int16_t w) {
    const WallRecord& wall = WallTable[w];
    const int slot = w % 6 + 1;
    const TextureSlot& texture = TextureTable[slot];
    const uint32_t width = texture.width;
    const uint32_t height = texture.height;

    const float texScale = Store(height / TextureWallHeight);
    float h;
    if (std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001) {
        h = Store(playerY + static_cast<double>(focalLength) * (static_cast<double>(wall.viewX2) - playerX) /
                                (c + 0.001));
    } else {
        h = Store((static_cast<double>(wall.depthBase) - c * static_cast<double>(wall.depthStep)) /
                  (static_cast<double>(focalLength) - c * static_cast<double>(wall.lineSlope) + 0.001));
    }
    const float m = Store((static_cast<double>(h) - playerY) / focalLength);
    const float hitX = Store(playerX + c * static_cast<double>(m));

    // Texture column 0 lies at the wall's first endpoint and column W at its
    // second, measured on the whole wall even when it was clipped.
    int32_t u = 0;
    if (!(std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001)) {
        u = RoundToInt32(width * (static_cast<double>(hitX) - wall.fullX1) /
                         (static_cast<double>(wall.fullX2) - wall.fullX1));
    }
    const float vStart =
        Store((top - HorizonRow) * static_cast<double>(m) + eyeHeight - TextureWallHeight + TextureEyeBias);
    uint16_t v = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(vStart) * 512)));
    const uint16_t step =
        static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(m) * texScale * 512)));

    uint8_t* pixel = FrameBuffer + top * ScreenWidth + (c + CentreColumn);
    const int32_t rows = bottom - top + 1;

    if (texture.data == nullptr || width == 0 || height == 0) {
        for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) *pixel = 0;
        return;
    }

    TextureColumn column;
    column.data = texture.data;
    column.width = width;
    column.height = height;
    column.capacity = TextureCapacity(slot);
    column.imageEnd = std::min<int64_t>(ImageHeaderBytes + static_cast<int64_t>(width) * height, column.capacity);
    column.u = u;

    // The usual case: the column lies inside the image, so every row up to a
    // bound is read as it stands and rows past it take the bound's pixel.
    const int64_t firstIndex = static_cast<int64_t>(ImageHeaderBytes) + u;
    if (u >= 0 && static_cast<uint32_t>(u) < width && firstIndex < column.imageEnd) {
        const uint8_t* source = texture.data + firstIndex;
        const uint32_t lastRow =
            static_cast<uint32_t>(std::min<int64_t>(height - 1, (column.imageEnd - 1 - firstIndex) / width));
        for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
            v = static_cast<uint16_t>(v + step);
            const uint32_t row = std::min<uint32_t>(v >> 9, lastRow);
            *pixel = source[row * width];
        }
        return;
    }

    // A column beside the image (the wall's ends): the index may fall into a
    // neighbouring image row, or outside the image.
    for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
        v = static_cast<uint16_t>(v + step);
        *pixel = texture.data[column.Index(v >> 9)];
    }
}

void DrawColumns() {
    for (int32_t c = -CentreColumn; c < CentreColumn; ++c) {
        const int16_t columnWall = DepthBuffer[c + CentreColumn].wall;
        if (columnWall == 0 || WallTable[columnWall].behind) {
            FillColumnSpan(static_cast<int16_t>(c), 0, HorizonRow, CeilingColour);
            FillColumnSpan(static_cast<int16_t>(c), HorizonRow, LastRow, FloorColour);
            continue;
        }
        const WallRecord& wall = WallTable[columnWall];
        int64_t top = static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.topSlope) + wall.topOffset)) +
                      HorizonRow;
        int64_t bottom =
            static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.bottomSlope) + wall.bottomOffset)) +
            HorizonRow;
        if (top > bottom) std::swap(top, bottom);
        const int16_t first = static_cast<int16_t>(ClampRow(top));
        const int16_t last = static_cast<int16_t>(ClampRow(bottom));
        FillColumnSpan(static_cast<int16_t>(c), 0, first, CeilingColour);
        DrawWallSpan(static_cast<int16_t>(c), first, last, columnWall);
        FillColumnSpan(static_cast<int16_t>(c), last, LastRow, FloorColour);
    }
}
