// The column rasteriser: every column of the off-screen frame gets ceiling,
// a vertical strip of its nearest wall's texture, and floor. All floating
// point happens once per column; the per-pixel loop is a 16-bit fixed-point
// step (9 fraction bits), a shift, a look-up of the texture row and a byte
// copy. DrawColumns gives the picture of the plain column-by-column pass in
// a cheaper order; the comments at each fast path say why the bytes agree.
#include "render/columns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/numbers.h"
#include "common/screen.h"
#include "render/depth.h"
#include "world/textures.h"
#include "world/world.h"

namespace {

constexpr int32_t HorizonRow = CentreRow;
constexpr int32_t LastRow = ScreenHeight - 1;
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
        int64_t index = static_cast<int64_t>(ImageHeaderBytes) + u + row * width;
        if (index < static_cast<int64_t>(ImageHeaderBytes) || index >= imageEnd) return NearestPixel(row);
        return index;
    }
};

}  // namespace

void FillColumnSpan(uint8_t* FrameBuffer, int16_t c, int16_t first, int16_t last, uint8_t colour) {
    uint8_t* pixel = FrameBuffer + first * ScreenWidth + (c + CentreColumn);
    for (int32_t y = first; y <= last; ++y) {
        *pixel = colour;
        pixel += ScreenWidth;
    }
}

namespace {

// What the pass needs of one texture slot, worked out once per call.
struct SlotSampling {
    const uint8_t* data;  // null when the slot has no pixels to show
    uint32_t width;
    uint32_t height;
    float texScale;       // texture rows per 1.0 of wall height
    int64_t capacity;
    int64_t imageEnd;     // one past the last byte that may be read
    // When the whole image lies inside the slot's buffer, a column inside
    // the image shows texture row min(row, H - 1), at byte offset
    // rowOffset[row] from its top pixel.
    bool imageFits;
    uint32_t rowOffset[128];
};

void PrepareSlot(const TextureSet& textures, int slot, SlotSampling& sampling) {
    const TextureSlot& texture = textures.TextureTable[slot];
    sampling.width = texture.width;
    sampling.height = texture.height;
    sampling.texScale = Store(sampling.height / TextureWallHeight);
    sampling.data = (texture.data == nullptr || sampling.width == 0 || sampling.height == 0) ? nullptr : texture.data;
    sampling.capacity = TextureCapacity(slot);
    sampling.imageEnd =
        std::min<int64_t>(ImageHeaderBytes + static_cast<int64_t>(sampling.width) * sampling.height, sampling.capacity);
    sampling.imageFits =
        sampling.data != nullptr &&
        ImageHeaderBytes + static_cast<int64_t>(sampling.width) * sampling.height <= sampling.capacity;
    if (!sampling.imageFits) return;
    for (uint32_t row = 0; row < 128; ++row) {
        sampling.rowOffset[row] = std::min(row, sampling.height - 1) * sampling.width;
    }
}

// The floating-point set-up of columns c0 .. c0 + count - 1, all owned by
// wall w, whose first texture rows are tops[0 .. count - 1]: per column the
// texture column before rounding, the start of the vertical coordinate and
// its step, both times 512 before rounding. Each loop does the same double
// operations in the same order as the single-column formulas and rounds to
// float where they store a float, so every lane gives the bits that column
// would get on its own; written as plain loops over arrays, they run as
// vector code (IEEE division and rounding are exact there too).
constexpr int32_t MaxRun = 320;
struct RunValues {
    double u[MaxRun];
    double v[MaxRun];
    double step[MaxRun];
};

void SetUpRun(const World& world, const SceneState& scene, int32_t c0, int32_t count, int16_t w,
              const int16_t* tops, const SlotSampling& slot, RunValues& out) {
    const WallRecord& wall = world.WallTable[w];
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;
    const double texScale = slot.texScale;

    // The depth of the wall on each column: the constant-X line through
    // viewX2 when the clipped ends lie closer than 0.001 in view X,
    // otherwise the wall's line.
    float depth[MaxRun];
    WallDepths(wall, scene, std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001, c0, count, depth);

    // m, the size of one screen pixel at the hit point, and from it the
    // vertical coordinate's start and step and the view X of the hit.
    float hitX[MaxRun];
    for (int32_t n = 0; n < count; ++n) {
        const float m = Store((static_cast<double>(depth[n]) - viewerY) / focal);
        hitX[n] = Store(viewerX + (c0 + n) * static_cast<double>(m));
        const float vStart =
            Store((tops[n] - HorizonRow) * static_cast<double>(m) + eye - TextureWallHeight + TextureEyeBias);
        out.v[n] = static_cast<double>(vStart) * 512;
        out.step[n] = static_cast<double>(m) * texScale * 512;
    }

    // Texture column 0 lies at the wall's first endpoint and column W at its
    // second, measured on the whole wall even when it was clipped.
    if (std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001) {
        for (int32_t n = 0; n < count; ++n) out.u[n] = 0.0;
    } else {
        const double width = slot.width;
        const double start = wall.fullX1;
        const double span = static_cast<double>(wall.fullX2) - wall.fullX1;
        for (int32_t n = 0; n < count; ++n) out.u[n] = width * (static_cast<double>(hitX[n]) - start) / span;
    }
}

// A column on the usual path: inside an image that lies wholly in its
// slot's buffer, so that texture row r of the column is the byte at
// source[rowOffset[r]]. The vertical coordinate v is kept in the top 16 bits
// of a 32-bit value, so one addition wraps it modulo 2^16 and one shift
// gives its texture row (v >> 9).
struct UsualColumn {
    const uint8_t* source;  // null: the column is not on the usual path
    const uint32_t* rowOffset;
    uint32_t v32;
    uint32_t step32;
    int32_t top;
    int32_t rows;
};

uint8_t* PixelAt(uint8_t* FrameBuffer, int32_t x, int32_t y) { return FrameBuffer + y * ScreenWidth + x; }

// The next rows of one usual column, going down from pixel (the step is
// added before each sample). Unrolled, the loop keeps several samples in
// flight; as a one-sample loop it runs at half the speed or less.
// The column's fields are read into locals first: the byte stores could
// otherwise change them, as far as the compiler knows, and it would read
// them again for every pixel.
void SampleRows(uint8_t* pixel, int32_t rows, UsualColumn& column) {
    const uint8_t* const source = column.source;
    const uint32_t* const rowOffset = column.rowOffset;
    const uint32_t step32 = column.step32;
    uint32_t v32 = column.v32;
#pragma GCC unroll 4
    for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
        v32 += step32;
        *pixel = source[rowOffset[v32 >> 25]];
    }
    column.v32 = v32;
}

// The next rows of two neighbouring usual columns at once, the left one
// going down from pixel: two independent samples a row go faster than one.
void SampleRowPairs(uint8_t* pixel, int32_t rows, UsualColumn& left, UsualColumn& right) {
    const uint8_t* const leftSource = left.source;
    const uint8_t* const rightSource = right.source;
    const uint32_t* const leftOffset = left.rowOffset;
    const uint32_t* const rightOffset = right.rowOffset;
    const uint32_t leftStep = left.step32;
    const uint32_t rightStep = right.step32;
    uint32_t leftV = left.v32;
    uint32_t rightV = right.v32;
#pragma GCC unroll 2
    for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
        leftV += leftStep;
        rightV += rightStep;
        pixel[0] = leftSource[leftOffset[leftV >> 25]];
        pixel[1] = rightSource[rightOffset[rightV >> 25]];
    }
    left.v32 = leftV;
    right.v32 = rightV;
}

// Texture rows top .. top + rows - 1 of column c, sampled at texture column
// u from the vertical coordinate v (the step is added before each sample).
// A column on the usual path is only described in *usual when that is
// given, for the caller to sample; otherwise every column is sampled here.
void SampleColumn(uint8_t* FrameBuffer, int16_t c, int16_t top, int32_t rows, const SlotSampling& slot, int32_t u,
                  uint16_t v, uint16_t step, UsualColumn* usual) {
    uint8_t* pixel = PixelAt(FrameBuffer, c + CentreColumn, top);
    if (slot.data == nullptr) {
        for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) *pixel = 0;
        return;
    }
    const uint32_t width = slot.width;
    const int64_t firstIndex = static_cast<int64_t>(ImageHeaderBytes) + u;
    const bool insideImage = u >= 0 && static_cast<uint32_t>(u) < width && firstIndex < slot.imageEnd;

    if (insideImage && slot.imageFits) {
        UsualColumn column{slot.data + firstIndex, slot.rowOffset, static_cast<uint32_t>(v) << 16,
                           static_cast<uint32_t>(step) << 16, top, rows};
        if (usual != nullptr) {
            *usual = column;
        } else {
            SampleRows(pixel, rows, column);
        }
        return;
    }

    // A column inside an image cut short by its buffer: every row up to a
    // bound is read as it stands and rows past it take the bound's pixel.
    if (insideImage) {
        const uint8_t* source = slot.data + firstIndex;
        const uint32_t lastRow =
            static_cast<uint32_t>(std::min<int64_t>(slot.height - 1, (slot.imageEnd - 1 - firstIndex) / width));
        for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
            v = static_cast<uint16_t>(v + step);
            const uint32_t row = std::min<uint32_t>(v >> 9, lastRow);
            *pixel = source[row * width];
        }
        return;
    }

    // A column beside the image (the wall's ends): the index may fall into a
    // neighbouring image row, or outside the image.
    TextureColumn column;
    column.data = slot.data;
    column.width = width;
    column.height = slot.height;
    column.capacity = slot.capacity;
    column.imageEnd = slot.imageEnd;
    column.u = u;
    for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) {
        v = static_cast<uint16_t>(v + step);
        *pixel = slot.data[column.Index(v >> 9)];
    }
}

// The rounded texture column, vertical start and step of one set-up column.
void SampleSetUpColumn(uint8_t* FrameBuffer, int16_t c, int16_t top, int32_t rows, const SlotSampling& slot,
                       const RunValues& run, int32_t n, UsualColumn* usual) {
    const int32_t u = RoundToInt32(run.u[n]);
    const uint16_t v = static_cast<uint16_t>(Low16(RoundToInt32(run.v[n])));
    const uint16_t step = static_cast<uint16_t>(Low16(RoundToInt32(run.step[n])));
    SampleColumn(FrameBuffer, c, top, rows, slot, u, v, step, usual);
}

// Samples the usual columns of the screen, two neighbours at a time on the
// rows they share. Every column gets exactly the samples it would get on
// its own: the rows of each are visited in order, each step added once.
void SampleUsualColumns(uint8_t* FrameBuffer, UsualColumn* columns) {
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        UsualColumn& left = columns[x];
        if (left.source == nullptr) continue;
        const int32_t leftEnd = left.top + left.rows;
        if (x + 1 < ScreenWidth && columns[x + 1].source != nullptr) {
            UsualColumn& right = columns[x + 1];
            const int32_t rightEnd = right.top + right.rows;
            const int32_t shared = std::max(left.top, right.top);
            const int32_t sharedEnd = std::min(leftEnd, rightEnd);
            if (shared < sharedEnd) {
                SampleRows(PixelAt(FrameBuffer, x, left.top), shared - left.top, left);
                SampleRows(PixelAt(FrameBuffer, x + 1, right.top), shared - right.top, right);
                SampleRowPairs(PixelAt(FrameBuffer, x, shared), sharedEnd - shared, left, right);
                SampleRows(PixelAt(FrameBuffer, x, sharedEnd), leftEnd - sharedEnd, left);
                SampleRows(PixelAt(FrameBuffer, x + 1, sharedEnd), rightEnd - sharedEnd, right);
                ++x;
                continue;
            }
        }
        SampleRows(PixelAt(FrameBuffer, x, left.top), left.rows, left);
    }
}

int SlotOfWall(int16_t w) { return w % 6 + 1; }

}  // namespace

void DrawWallSpan(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const TextureSet& textures,
                  int16_t c, int16_t top, int16_t bottom, int16_t w) {
    SlotSampling slot;
    PrepareSlot(textures, SlotOfWall(w), slot);
    static RunValues run;
    SetUpRun(world, scene, c, 1, w, &top, slot, run);
    SampleSetUpColumn(FrameBuffer, c, top, bottom - top + 1, slot, run, 0, nullptr);
}

// Each column is, in effect, ceiling on rows 0 .. top - 1, texture on rows
// top .. bottom - 1 and floor on rows bottom .. 199 (an empty column: top =
// bottom = 100), since the three spans are written in that order and the
// later write wins on the rows they share. The same bytes are produced here
// in a cheaper order: first the whole background of an empty picture,
// ceiling rows 0 .. 99 and floor rows 100 .. 199, by whole rows; then per
// wall column only what differs from it: ceiling on rows 100 .. top - 1 when
// the wall starts below the horizon, floor on rows bottom .. 99 when it ends
// above it, and the texture on rows top .. bottom - 1. The texture sample
// that the plain order writes on row bottom is covered by the floor there,
// so it is never written. The texture set-up is done for each run of
// neighbouring columns of one wall at a time (SetUpRun).
void DrawColumns(uint8_t* FrameBuffer, const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures) {
    const WallRecord* const WallTable = world.WallTable;
    std::memset(FrameBuffer, CeilingColour, HorizonRow * ScreenWidth);
    std::memset(FrameBuffer + HorizonRow * ScreenWidth, FloorColour, (LastRow + 1 - HorizonRow) * ScreenWidth);

    SlotSampling slots[7];
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

    // Per screen column: the wall shown (0 for none), its first texture row
    // and how many texture rows it has.
    int16_t walls[ScreenWidth];
    int16_t tops[ScreenWidth];
    int32_t rows[ScreenWidth];
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        const int32_t c = x - CentreColumn;
        int16_t columnWall = DepthBuffer[x].wall;
        if (columnWall != 0 && WallTable[columnWall].behind) columnWall = 0;
        walls[x] = columnWall;
        tops[x] = 0;
        rows[x] = 0;
        if (columnWall == 0) continue;
        const WallRecord& wall = WallTable[columnWall];
        int64_t top = static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.topSlope) + wall.topOffset)) +
                      HorizonRow;
        int64_t bottom =
            static_cast<int64_t>(RoundToInt32(c * static_cast<double>(wall.bottomSlope) + wall.bottomOffset)) +
            HorizonRow;
        if (top > bottom) std::swap(top, bottom);
        const int16_t first = static_cast<int16_t>(ClampRow(top));
        const int16_t last = static_cast<int16_t>(ClampRow(bottom));
        if (first > HorizonRow) FillColumnSpan(FrameBuffer, static_cast<int16_t>(c), HorizonRow, first - 1, CeilingColour);
        if (last < HorizonRow) FillColumnSpan(FrameBuffer, static_cast<int16_t>(c), last, HorizonRow - 1, FloorColour);
        tops[x] = first;
        rows[x] = last - first;
    }

    static RunValues run;
    UsualColumn usual[ScreenWidth];
    for (int32_t x = 0; x < ScreenWidth;) {
        const int16_t w = walls[x];
        int32_t end = x + 1;
        while (end < ScreenWidth && walls[end] == w) ++end;
        for (int32_t n = x; n < end; ++n) usual[n].source = nullptr;
        if (w != 0) {
            const SlotSampling& slot = slots[SlotOfWall(w)];
            SetUpRun(world, scene, x - CentreColumn, end - x, w, tops + x, slot, run);
            for (int32_t n = 0; n < end - x; ++n) {
                if (rows[x + n] > 0) {
                    SampleSetUpColumn(FrameBuffer, static_cast<int16_t>(x + n - CentreColumn), tops[x + n], rows[x + n], slot, run,
                                      n, &usual[x + n]);
                }
            }
        }
        x = end;
    }
    SampleUsualColumns(FrameBuffer, usual);
}
