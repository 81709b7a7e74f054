// The column pass's texture sampling: what it needs of each texture slot,
// the per-column lanes the set-up fills in, and the samples themselves,
// eight neighbouring columns at a time or one column on its own. All of it
// reads the texture images and writes only the frame's wall pixels.
#pragma once
#include <cstdint>

#include "common/screen.h"
#include "world/textures.h"

namespace column_samples {

constexpr uint32_t ImageHeaderBytes = 4;

// The wall height and the eye bias of the vertical texture coordinate. This
// 13.6 is the double literal, not the float wall height of the projection.
constexpr double TextureWallHeight = 13.6;
constexpr double TextureEyeBias = 8.5;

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
    // The image by columns (TextureColumns), when made from this image.
    const uint8_t* columns = nullptr;
    uint32_t groups = 0;
    // The image's last row, or 127 if that is less.
    int16_t lastRow = 0;
};

void PrepareSlot(const TextureSet& textures, int slot, SlotSampling& sampling);
// The slot of columns not sampled in blocks: one image of one pixel, 0, by
// rows and by columns.
void PrepareNoSlot(SlotSampling& sampling);

// The usual columns of the screen, side by side, each inside an image that
// lies wholly in its slot's buffer: per column, as 16-bit lanes, the
// vertical coordinate and its step, the first and last rows sampled, the
// texture column and the slot. Texture row r of the column lies r * width
// bytes on from its top pixel (below 2^16, as the image fits in its
// buffer). A column that is not sampled here has first row NoRow, last row
// -1 and slot NoSlot, whose one pixel it reads and never shows.
constexpr int16_t NoRow = INT16_MAX;
constexpr int16_t NoSlot = 0;
struct ColumnLanes {
    alignas(16) int16_t v[ScreenWidth];
    alignas(16) int16_t step[ScreenWidth];
    alignas(16) int16_t top[ScreenWidth];
    alignas(16) int16_t bottom[ScreenWidth];
    alignas(16) int16_t u[ScreenWidth];
    alignas(16) int16_t slot[ScreenWidth];
};

// Every column not sampled.
void ClearLanes(ColumnLanes& lanes);

constexpr int32_t BlockColumns = 8;

// The usual columns x0 .. x0 + 7 of one block of eight, sampled together
// from the first row any of them has to the last, one 8-byte write a row:
// each row's samples replace the frame's bytes on the columns whose texture
// rows include it and leave the others as they are. The vertical
// coordinates, texture rows and row offsets of the eight are worked out
// side by side in 16-bit lanes, a coordinate stepping only on its own
// column's rows, with the same wrap modulo 2^16 as one column's own steps;
// only the samples are read one by one. A column outside
// its rows reads a sample it does not show, always from within its image.
void SampleBlock(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots);

// Every block of the screen (x0 = 0, 8, .. 312), the bytes SampleBlock
// gives each; where the processor has AVX2 and every column of two
// neighbouring blocks has its TextureColumns, the two are sampled together
// in windows of 32 rows (16 for at most sixteen last rows), each row of the
// pair written sixteen bytes at a time.
static_assert(ScreenWidth % (2 * BlockColumns) == 0);
void SampleBlocks(uint8_t* FrameBuffer, const ColumnLanes& lanes, const SlotSampling* slots);

// The ways of sampling a block, each giving the same bytes: one column
// after the other (Plain, the only one of builds without SSE2), row by row
// (Rows), or by byte shuffles over TextureColumns, sixteen rows (Tiles,
// SSSE3) or 32 rows (WideTiles, AVX2) at a time. SampleBlock takes the
// widest this processor has; a block that one of the shuffle paths cannot
// take (a column whose image has no TextureColumns) goes row by row.
enum class SamplingPath { Plain, Rows, Tiles, WideTiles };
bool HasSamplingPath(SamplingPath path);
void SampleBlockBy(SamplingPath path, uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes,
                   const SlotSampling* slots);

// Texture rows top .. top + rows - 1 of column c, sampled at texture column
// u from the vertical coordinate v (the step is added before each sample),
// one pixel at a time.
void SampleColumn(uint8_t* FrameBuffer, int16_t c, int16_t top, int32_t rows, const SlotSampling& slot, int32_t u,
                  uint16_t v, uint16_t step);

inline uint8_t* PixelAt(uint8_t* FrameBuffer, int32_t x, int32_t y) { return FrameBuffer + y * ScreenWidth + x; }

}  // namespace column_samples
