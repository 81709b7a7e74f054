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
#include <type_traits>
#include <utility>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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
    bool imageFits = false;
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
    // rowOffset[r] is min(r, lastRow) * width for the texture rows r of
    // 0 .. 127 (lastRow is the image's last row, or 127 if that is less),
    // below 2^16 since the image fits in its slot's buffer.
    uint16_t lastRow;
    uint16_t width;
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

// The usual columns x0 .. x0 + 7 of one block of eight (a column that is
// not usual has a null source), sampled together from the first row any
// of them has to the last, one 8-byte write a row: each row's samples
// replace the frame's bytes on the columns whose texture rows include it
// and leave the others as they are. The vertical coordinates, texture rows
// and row offsets of the eight are worked out side by side in 16-bit
// lanes, a coordinate stepping only on its own column's rows, with the same
// wrap modulo 2^16 and the same offsets as the row table holds; only the
// samples are read one by one. A column outside its rows reads a sample it
// does not show, always from within its image.
constexpr int32_t BlockColumns = 8;

void SampleBlock(uint8_t* FrameBuffer, int32_t x0, UsualColumn* columns) {
    // The rows any of the columns shows, and those all of them show.
    int32_t first = LastRow + 1;
    int32_t end = 0;
    int32_t sharedFirst = 0;
    int32_t sharedEnd = LastRow + 1;
    for (int32_t k = 0; k < BlockColumns; ++k) {
        if (columns[k].source == nullptr) {
            sharedEnd = 0;
            continue;
        }
        first = std::min(first, columns[k].top);
        end = std::max(end, columns[k].top + columns[k].rows);
        sharedFirst = std::max(sharedFirst, columns[k].top);
        sharedEnd = std::min(sharedEnd, columns[k].top + columns[k].rows);
    }
    if (first >= end) return;
#if defined(__SSE2__) && defined(__x86_64__)
    static const uint8_t nothing = 0;
    alignas(16) int16_t v[BlockColumns], step[BlockColumns], lastRow[BlockColumns], width[BlockColumns],
        top[BlockColumns], bottom[BlockColumns];
    const uint8_t* source[BlockColumns];
    for (int32_t k = 0; k < BlockColumns; ++k) {
        const UsualColumn& column = columns[k];
        const bool usual = column.source != nullptr;
        v[k] = usual ? static_cast<int16_t>(column.v32 >> 16) : 0;
        step[k] = usual ? static_cast<int16_t>(column.step32 >> 16) : 0;
        lastRow[k] = usual ? static_cast<int16_t>(column.lastRow) : 0;
        width[k] = usual ? static_cast<int16_t>(column.width) : 0;
        // Rows top .. bottom of the column are sampled (none when not usual).
        top[k] = static_cast<int16_t>(usual ? column.top : 1);
        bottom[k] = static_cast<int16_t>(usual ? column.top + column.rows - 1 : 0);
        source[k] = usual ? column.source : &nothing;
    }
    const auto load = [](const int16_t* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); };
    __m128i vs = load(v);
    const __m128i steps = load(step);
    const __m128i lastRows = load(lastRow);
    const __m128i widths = load(width);
    const __m128i tops = load(top);
    const __m128i bottoms = load(bottom);
    const uint8_t* const s0 = source[0];
    const uint8_t* const s1 = source[1];
    const uint8_t* const s2 = source[2];
    const uint8_t* const s3 = source[3];
    const uint8_t* const s4 = source[4];
    const uint8_t* const s5 = source[5];
    const uint8_t* const s6 = source[6];
    const uint8_t* const s7 = source[7];
    // Rows from first to end, each kept only where the column shows it;
    // on the rows that all eight columns show, nothing needs keeping.
    const auto rows = [&](int32_t from, int32_t to, auto masked) {
        uint8_t* pixel = PixelAt(FrameBuffer, x0, from);
        __m128i row = _mm_set1_epi16(static_cast<int16_t>(from));
        const __m128i one = _mm_set1_epi16(1);
        for (int32_t y = from; y < to; ++y, pixel += ScreenWidth) {
            __m128i shown = _mm_set1_epi16(-1);
            if constexpr (masked.value) {
                shown = _mm_andnot_si128(_mm_or_si128(_mm_cmplt_epi16(row, tops), _mm_cmpgt_epi16(row, bottoms)), shown);
                row = _mm_add_epi16(row, one);
                vs = _mm_add_epi16(vs, _mm_and_si128(steps, shown));
            } else {
                vs = _mm_add_epi16(vs, steps);
            }
            // Texture rows and last rows are 0 .. 127, so the signed
            // minimum is the unsigned one.
            const __m128i textureRows = _mm_min_epi16(_mm_srli_epi16(vs, 9), lastRows);
            const __m128i offsets = _mm_mullo_epi16(textureRows, widths);
            const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(offsets));
            const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(offsets, offsets)));
            uint64_t samples =
                static_cast<uint64_t>(s0[low & 0xFFFF]) | static_cast<uint64_t>(s1[(low >> 16) & 0xFFFF]) << 8 |
                static_cast<uint64_t>(s2[(low >> 32) & 0xFFFF]) << 16 | static_cast<uint64_t>(s3[low >> 48]) << 24 |
                static_cast<uint64_t>(s4[high & 0xFFFF]) << 32 | static_cast<uint64_t>(s5[(high >> 16) & 0xFFFF]) << 40 |
                static_cast<uint64_t>(s6[(high >> 32) & 0xFFFF]) << 48 | static_cast<uint64_t>(s7[high >> 48]) << 56;
            if constexpr (masked.value) {
                const uint64_t mask = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packs_epi16(shown, shown)));
                uint64_t bytes;
                std::memcpy(&bytes, pixel, sizeof bytes);
                samples = (samples & mask) | (bytes & ~mask);
            }
            std::memcpy(pixel, &samples, sizeof samples);
        }
    };
    if (sharedFirst < sharedEnd) {
        rows(first, sharedFirst, std::true_type{});
        rows(sharedFirst, sharedEnd, std::false_type{});
        rows(sharedEnd, end, std::true_type{});
    } else {
        rows(first, end, std::true_type{});
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(v), vs);
    for (int32_t k = 0; k < BlockColumns; ++k) {
        if (columns[k].source != nullptr) columns[k].v32 = static_cast<uint32_t>(static_cast<uint16_t>(v[k])) << 16;
    }
#else
    for (int32_t k = 0; k < BlockColumns; ++k) {
        UsualColumn& column = columns[k];
        if (column.source != nullptr) SampleRows(PixelAt(FrameBuffer, x0 + k, column.top), column.rows, column);
    }
#endif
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
        UsualColumn column{slot.data + firstIndex,
                           slot.rowOffset,
                           static_cast<uint32_t>(v) << 16,
                           static_cast<uint32_t>(step) << 16,
                           top,
                           rows,
                           static_cast<uint16_t>(std::min<uint32_t>(slot.height - 1, 127)),
                           static_cast<uint16_t>(width)};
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

// Samples the usual columns of the screen, a block of eight neighbours at a
// time. Every column gets exactly the samples it would get on its own: its
// rows are visited in order, each step added once.
void SampleUsualColumns(uint8_t* FrameBuffer, UsualColumn* columns) {
    for (int32_t x = 0; x < ScreenWidth; x += BlockColumns) SampleBlock(FrameBuffer, x, columns + x);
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
// neighbouring columns of one wall at a time (SetUpRun); the columns inside
// their images are sampled last, in blocks of eight (SampleBlock).
void DrawColumns(uint8_t* FrameBuffer, const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures) {
    const WallRecord* const WallTable = world.WallTable;
    std::memset(FrameBuffer, CeilingColour, HorizonRow * ScreenWidth);
    std::memset(FrameBuffer + HorizonRow * ScreenWidth, FloorColour, (LastRow + 1 - HorizonRow) * ScreenWidth);

    // Per screen column: the wall shown (0 for none), its first texture row
    // and how many texture rows it has. A picture without walls is the
    // background alone.
    int16_t walls[ScreenWidth];
    int16_t tops[ScreenWidth];
    int32_t rows[ScreenWidth];
    int16_t anyWall = 0;
    for (const DepthEntry& entry : DepthBuffer.entries) anyWall |= entry.wall;
    if (anyWall == 0) return;

    SlotSampling slots[7];
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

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
