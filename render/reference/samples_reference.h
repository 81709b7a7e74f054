// The column pass's texture sampling, its contract: what the sampling needs
// of each texture slot, the per-column lanes the set-up fills in, and the
// plain form every kernel gives the bytes of, one column after the other,
// one pixel at a time. All of it reads the texture images and writes the
// frame: each column's ceiling, texture rows and floor.
#pragma once
#include <cstdint>

#include "common/screen.h"
#include "world/textures.h"

constexpr uint8_t CeilingColour = 53;
constexpr uint8_t FloorColour = 67;

namespace column_samples {

// The first row of the floor in a column without a wall.
constexpr int32_t BackgroundFloorRow = CentreRow;

constexpr uint32_t ImageHeaderBytes = 4;

// The wall height and the eye bias of the vertical texture coordinate. This
// 13.6 is the double literal, not the float wall height of the projection.
constexpr double TextureWallHeight = 13.6;
constexpr double TextureEyeBias = 8.5;

// Rows of a texture column in one group of TextureColumns.
constexpr int32_t GroupBytes = 16;
// The most groups a column of TextureColumns has (128 rows).
constexpr int32_t MostGroups = 8;

// What the pass needs of one texture slot, worked out once per call.
struct SlotSampling {
    const uint8_t* data;  // null when the slot has no pixels to show
    uint32_t width;
    uint32_t height;
    float texScale;  // texture rows per 1.0 of wall height
    int64_t capacity;
    int64_t imageEnd;  // one past the last byte that may be read
    // Whether the whole image lies inside the slot's buffer.
    bool imageFits = false;
    // The image by columns (TextureColumns), when made from this image:
    // column u from byte u * GroupBytes * groups on.
    const uint8_t* columns = nullptr;
    uint32_t groups = 0;
    // The image's last row, or 127 if that is less.
    int16_t lastRow = 0;
};

// The usual columns of the screen, side by side, each inside an image that
// lies wholly in its slot's buffer: per column, as 16-bit lanes, the
// vertical coordinate and its step, the first and last rows sampled, the
// texture column and the slot. Texture row r of the column lies r * width
// bytes on from its top pixel (below 2^16, as the image fits in its
// buffer). A column that is not sampled here has first row NoRow, last row
// -1 and slot NoSlot, whose one pixel it reads and never shows. Each
// column's coordinate at row y is v + (y - top + 1) step modulo 2^16, as
// its steps one a row give.
constexpr int16_t NoRow = INT16_MAX;
constexpr int16_t NoSlot = 0;
struct SampleLanes {
    alignas(16) int16_t v[ScreenWidth] = {};
    alignas(16) int16_t step[ScreenWidth] = {};
    alignas(16) int16_t top[ScreenWidth] = {};
    alignas(16) int16_t bottom[ScreenWidth] = {};
    alignas(16) int16_t u[ScreenWidth] = {};
    alignas(16) int16_t slot[ScreenWidth] = {};
};

// The columns the kernels take together: a block of eight, and a pair of
// neighbouring blocks.
constexpr int32_t SampleBlockWidth = 8;
constexpr int32_t SamplePairWidth = 2 * SampleBlockWidth;
static_assert(ScreenWidth % SamplePairWidth == 0);

inline uint8_t* PixelAt(uint8_t* FrameBuffer, int32_t x, int32_t y) { return FrameBuffer + y * ScreenWidth + x; }

// The columns x0 .. x0 + 7, one after the other, one pixel at a time, every
// row of each: a usual column ceiling above its first texture row, its
// texture rows' samples, and floor below its last; a column not sampled
// here the background of a column without a wall, ceiling above
// BackgroundFloorRow and floor from it on.
void SampleBlockReference(uint8_t* FrameBuffer, int32_t x0, const SampleLanes& lanes, const SlotSampling* slots);

// Every block of the screen (x0 = 0, 8, .. 312) as SampleBlockReference
// gives it: every byte of the frame.
void SampleBlocksReference(uint8_t* FrameBuffer, const SampleLanes& lanes, const SlotSampling* slots);

}  // namespace column_samples
