// The column rasteriser: every column of the off-screen frame gets ceiling,
// a vertical strip of its nearest wall's texture, and floor. All floating
// point happens once per column; per pixel there is a 16-bit fixed-point
// step (9 fraction bits), a shift and a look-up of the texture row: sixteen
// rows of a column at a time from the image kept by columns where the
// processor has byte shuffles, else eight neighbouring columns a row at a
// time. DrawColumns gives the picture of the plain column-by-column pass in
// a cheaper order; the comments at each fast path say why the bytes agree.
#include "render/columns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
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
    // Whether the whole image lies inside the slot's buffer.
    bool imageFits = false;
    // The image by columns (TextureColumns), when made from this image.
    const uint8_t* columns = nullptr;
    uint32_t groups = 0;
    // The image's last row, or 127 if that is less.
    int16_t lastRow = 0;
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
    const TextureColumns& columns = textures.columns[slot];
    const bool columnsMade = sampling.imageFits && !columns.bytes.empty() && columns.image == texture.data &&
                             columns.width == texture.width && columns.height == texture.height;
    sampling.columns = columnsMade ? columns.bytes.data() : nullptr;
    sampling.groups = columnsMade ? columns.groups : 0;
    sampling.lastRow = sampling.height == 0 ? 0 : static_cast<int16_t>(std::min<uint32_t>(sampling.height - 1, 127));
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

uint8_t* PixelAt(uint8_t* FrameBuffer, int32_t x, int32_t y) { return FrameBuffer + y * ScreenWidth + x; }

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

// The slot of columns not sampled in blocks: one image of one pixel, 0, by
// rows and by columns.
alignas(16) const uint8_t NoImage[ImageHeaderBytes + 16 * 8] = {};

void PrepareNoSlot(SlotSampling& sampling) {
    sampling = SlotSampling{NoImage, 1, 1, 0.0f, sizeof NoImage, ImageHeaderBytes + 1};
    sampling.imageFits = true;
    sampling.columns = NoImage + ImageHeaderBytes;
    sampling.groups = 1;
}

void ClearLanes(ColumnLanes& lanes) {
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        lanes.v[x] = 0;
        lanes.step[x] = 0;
        lanes.top[x] = NoRow;
        lanes.bottom[x] = -1;
        lanes.u[x] = 0;
        lanes.slot[x] = NoSlot;
    }
}

// The usual columns x0 .. x0 + 7 of one block of eight, sampled together
// from the first row any of them has to the last, one 8-byte write a row:
// each row's samples replace the frame's bytes on the columns whose texture
// rows include it and leave the others as they are. The vertical
// coordinates, texture rows and row offsets of the eight are worked out
// side by side in 16-bit lanes, a coordinate stepping only on its own
// column's rows, with the same wrap modulo 2^16 as one column's own steps;
// only the samples are read one by one. A column outside
// its rows reads a sample it does not show, always from within its image.
constexpr int32_t BlockColumns = 8;
constexpr int32_t GroupBytes = 16;

#if defined(__SSE2__) && defined(__x86_64__)
// Whether this processor has the byte shuffle of SSSE3.
bool HasByteShuffle() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// The block of SampleBlock when every usual column of it has its texture
// column in TextureColumns: the samples are looked up sixteen rows of one
// column at a time, with byte shuffles over the column's groups of 16 rows
// (a group's shuffle gives 0 for rows before it, as the row less the
// group's first row is then negative, and the groups' XORed rows cancel
// out to the row itself), then turned into rows of eight. Each column's
// coordinate at row y is v + (y - top + 1) step modulo 2^16, as its steps
// one a row give; on rows a column does not show, that value is only a
// look-up inside its column that is not written. Groups is the number of
// groups every column of the block has, or 0 when they differ.
template <int Groups>
__attribute__((target("ssse3"))) void SampleTiles(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes,
                                                    const SlotSampling* slots, int32_t first, int32_t last,
                                                    int32_t sharedFirst, int32_t sharedLast) {
    const __m128i tops = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.top + x0));
    const __m128i bottoms = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.bottom + x0));
    // Per column: the coordinates of the next sixteen rows, the step times
    // sixteen, the last row and the texture column.
    __m128i vLow[BlockColumns], vHigh[BlockColumns], sixteenSteps[BlockColumns], lastRows[BlockColumns];
    const __m128i* columns[BlockColumns];
    int32_t groups[BlockColumns];
    const __m128i oneToEight = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    for (int32_t k = 0; k < BlockColumns; ++k) {
        const int32_t x = x0 + k;
        const uint16_t step = static_cast<uint16_t>(lanes.step[x]);
        const uint16_t start = static_cast<uint16_t>(static_cast<uint16_t>(lanes.v[x]) +
                                                     static_cast<uint32_t>(first - lanes.top[x]) * step);
        const __m128i steps = _mm_mullo_epi16(_mm_set1_epi16(static_cast<int16_t>(step)), oneToEight);
        vLow[k] = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(start)), steps);
        vHigh[k] = _mm_add_epi16(vLow[k], _mm_slli_epi16(_mm_set1_epi16(static_cast<int16_t>(step)), 3));
        sixteenSteps[k] = _mm_slli_epi16(_mm_set1_epi16(static_cast<int16_t>(step)), 4);
        const SlotSampling& slot = slots[lanes.slot[x]];
        lastRows[k] = _mm_set1_epi8(static_cast<char>(slot.lastRow));
        columns[k] = reinterpret_cast<const __m128i*>(slot.columns + lanes.u[x] * GroupBytes * slot.groups);
        groups[k] = static_cast<int32_t>(slot.groups);
    }
    const __m128i groupStep = _mm_set1_epi8(GroupBytes);
    alignas(16) uint8_t tile[GroupBytes * BlockColumns];
    for (int32_t y0 = first; y0 <= last; y0 += GroupBytes) {
        __m128i samples[BlockColumns];
        for (int32_t k = 0; k < BlockColumns; ++k) {
            __m128i rows = _mm_packus_epi16(_mm_srli_epi16(vLow[k], 9), _mm_srli_epi16(vHigh[k], 9));
            rows = _mm_min_epu8(rows, lastRows[k]);
            vLow[k] = _mm_add_epi16(vLow[k], sixteenSteps[k]);
            vHigh[k] = _mm_add_epi16(vHigh[k], sixteenSteps[k]);
            const __m128i* const column = columns[k];
            __m128i sample = _mm_shuffle_epi8(_mm_loadu_si128(column), rows);
            const int32_t count = Groups != 0 ? Groups : groups[k];
            for (int32_t g = 1; g < count; ++g) {
                rows = _mm_sub_epi8(rows, groupStep);
                sample = _mm_xor_si128(sample, _mm_shuffle_epi8(_mm_loadu_si128(column + g), rows));
            }
            samples[k] = sample;
        }
        // Sixteen rows of column k in samples[k], to eight pairs of rows of
        // eight columns.
        const __m128i a0 = _mm_unpacklo_epi8(samples[0], samples[1]);
        const __m128i a1 = _mm_unpackhi_epi8(samples[0], samples[1]);
        const __m128i a2 = _mm_unpacklo_epi8(samples[2], samples[3]);
        const __m128i a3 = _mm_unpackhi_epi8(samples[2], samples[3]);
        const __m128i a4 = _mm_unpacklo_epi8(samples[4], samples[5]);
        const __m128i a5 = _mm_unpackhi_epi8(samples[4], samples[5]);
        const __m128i a6 = _mm_unpacklo_epi8(samples[6], samples[7]);
        const __m128i a7 = _mm_unpackhi_epi8(samples[6], samples[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a2);
        const __m128i b1 = _mm_unpackhi_epi16(a0, a2);
        const __m128i b2 = _mm_unpacklo_epi16(a1, a3);
        const __m128i b3 = _mm_unpackhi_epi16(a1, a3);
        const __m128i b4 = _mm_unpacklo_epi16(a4, a6);
        const __m128i b5 = _mm_unpackhi_epi16(a4, a6);
        const __m128i b6 = _mm_unpacklo_epi16(a5, a7);
        const __m128i b7 = _mm_unpackhi_epi16(a5, a7);
        const __m128i pairs[8] = {_mm_unpacklo_epi32(b0, b4), _mm_unpackhi_epi32(b0, b4), _mm_unpacklo_epi32(b1, b5),
                                  _mm_unpackhi_epi32(b1, b5), _mm_unpacklo_epi32(b2, b6), _mm_unpackhi_epi32(b2, b6),
                                  _mm_unpacklo_epi32(b3, b7), _mm_unpackhi_epi32(b3, b7)};

        uint8_t* pixel = PixelAt(FrameBuffer, x0, y0);
        if (y0 >= sharedFirst && y0 + GroupBytes - 1 <= sharedLast) {
            // All sixteen rows are shown by all eight columns.
            for (int32_t pair = 0; pair < 8; ++pair, pixel += 2 * ScreenWidth) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), pairs[pair]);
                _mm_storeh_pd(reinterpret_cast<double*>(pixel + ScreenWidth), _mm_castsi128_pd(pairs[pair]));
            }
            continue;
        }
        for (int32_t pair = 0; pair < 8; ++pair) _mm_store_si128(reinterpret_cast<__m128i*>(tile) + pair, pairs[pair]);
        const int32_t end = std::min(last, y0 + GroupBytes - 1);
        for (int32_t y = y0; y <= end; ++y, pixel += ScreenWidth) {
            uint64_t row;
            std::memcpy(&row, tile + (y - y0) * BlockColumns, sizeof row);
            if (y < sharedFirst || y > sharedLast) {
                // Kept where the column does not show the row.
                const __m128i at = _mm_set1_epi16(static_cast<int16_t>(y));
                const __m128i hidden = _mm_or_si128(_mm_cmplt_epi16(at, tops), _mm_cmpgt_epi16(at, bottoms));
                const uint64_t keep = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packs_epi16(hidden, hidden)));
                uint64_t bytes;
                std::memcpy(&bytes, pixel, sizeof bytes);
                row = (row & ~keep) | (bytes & keep);
            }
            std::memcpy(pixel, &row, sizeof row);
        }
    }
}

void SampleBlockByColumns(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots,
                          int32_t first, int32_t last, int32_t sharedFirst, int32_t sharedLast) {
    int32_t groups = 0;
    for (int32_t x = x0; x < x0 + BlockColumns; ++x) {
        if (lanes.slot[x] == NoSlot) continue;
        const int32_t slotGroups = static_cast<int32_t>(slots[lanes.slot[x]].groups);
        if (groups == 0) groups = slotGroups;
        if (slotGroups != groups) groups = -1;
    }
    switch (groups) {
    case 1: return SampleTiles<1>(FrameBuffer, x0, lanes, slots, first, last, sharedFirst, sharedLast);
    case 2: return SampleTiles<2>(FrameBuffer, x0, lanes, slots, first, last, sharedFirst, sharedLast);
    case 3: return SampleTiles<3>(FrameBuffer, x0, lanes, slots, first, last, sharedFirst, sharedLast);
    case 4: return SampleTiles<4>(FrameBuffer, x0, lanes, slots, first, last, sharedFirst, sharedLast);
    case 8: return SampleTiles<8>(FrameBuffer, x0, lanes, slots, first, last, sharedFirst, sharedLast);
    default: return SampleTiles<0>(FrameBuffer, x0, lanes, slots, first, last, sharedFirst, sharedLast);
    }
}
#endif

void SampleBlock(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots) {
    // The rows any of the columns shows, and those all of them show.
    int32_t first = NoRow;
    int32_t last = -1;
    int32_t sharedFirst = 0;
    int32_t sharedLast = LastRow;
    for (int32_t k = x0; k < x0 + BlockColumns; ++k) {
        first = std::min<int32_t>(first, lanes.top[k]);
        last = std::max<int32_t>(last, lanes.bottom[k]);
        sharedFirst = std::max<int32_t>(sharedFirst, lanes.top[k]);
        sharedLast = std::min<int32_t>(sharedLast, lanes.bottom[k]);
    }
    if (first > last) return;
#if defined(__SSE2__) && defined(__x86_64__)
    bool byColumns = HasByteShuffle();
    for (int32_t k = x0; k < x0 + BlockColumns; ++k) {
        if (slots[lanes.slot[k]].columns == nullptr) byColumns = false;
    }
    if (byColumns) {
        SampleBlockByColumns(FrameBuffer, x0, lanes, slots, first, last, sharedFirst, sharedLast);
        return;
    }
    const auto load = [x0](const int16_t* lanes) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + x0));
    };
    alignas(16) int16_t lastRow[BlockColumns], width[BlockColumns];
    const uint8_t* source[BlockColumns];
    for (int32_t k = 0; k < BlockColumns; ++k) {
        const SlotSampling& slot = slots[lanes.slot[x0 + k]];
        lastRow[k] = slot.lastRow;
        width[k] = static_cast<int16_t>(slot.width);
        source[k] = slot.data + ImageHeaderBytes + lanes.u[x0 + k];
    }
    __m128i vs = load(lanes.v);
    const __m128i steps = load(lanes.step);
    const __m128i lastRows = _mm_load_si128(reinterpret_cast<const __m128i*>(lastRow));
    const __m128i widths = _mm_load_si128(reinterpret_cast<const __m128i*>(width));
    const __m128i tops = load(lanes.top);
    const __m128i bottoms = load(lanes.bottom);
    const uint8_t* const s0 = source[0];
    const uint8_t* const s1 = source[1];
    const uint8_t* const s2 = source[2];
    const uint8_t* const s3 = source[3];
    const uint8_t* const s4 = source[4];
    const uint8_t* const s5 = source[5];
    const uint8_t* const s6 = source[6];
    const uint8_t* const s7 = source[7];
    // Rows from .. to - 1, each kept only where the column shows it; on the
    // rows that all eight columns show, nothing needs keeping.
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
    if (sharedFirst <= sharedLast) {
        rows(first, sharedFirst, std::true_type{});
        rows(sharedFirst, sharedLast + 1, std::false_type{});
        rows(sharedLast + 1, last + 1, std::true_type{});
    } else {
        rows(first, last + 1, std::true_type{});
    }
#else
    for (int32_t x = x0; x < x0 + BlockColumns; ++x) {
        const SlotSampling& slot = slots[lanes.slot[x]];
        const uint8_t* const source = slot.data + ImageHeaderBytes + lanes.u[x];
        uint16_t v = static_cast<uint16_t>(lanes.v[x]);
        const uint16_t step = static_cast<uint16_t>(lanes.step[x]);
        const uint32_t lastRow = static_cast<uint32_t>(slot.lastRow);
        for (int32_t y = lanes.top[x]; y <= lanes.bottom[x]; ++y) {
            v = static_cast<uint16_t>(v + step);
            *PixelAt(FrameBuffer, x, y) = source[std::min<uint32_t>(v >> 9, lastRow) * slot.width];
        }
    }
#endif
}

// Texture rows top .. top + rows - 1 of column c, sampled at texture column
// u from the vertical coordinate v (the step is added before each sample),
// one pixel at a time.
void SampleColumn(uint8_t* FrameBuffer, int16_t c, int16_t top, int32_t rows, const SlotSampling& slot, int32_t u,
                  uint16_t v, uint16_t step) {
    uint8_t* pixel = PixelAt(FrameBuffer, c + CentreColumn, top);
    if (slot.data == nullptr) {
        for (int32_t n = 0; n < rows; ++n, pixel += ScreenWidth) *pixel = 0;
        return;
    }
    const uint32_t width = slot.width;
    const int64_t firstIndex = static_cast<int64_t>(ImageHeaderBytes) + u;
    const bool insideImage = u >= 0 && static_cast<uint32_t>(u) < width && firstIndex < slot.imageEnd;

    // A column inside the image: every row up to a bound (the image's last
    // row, or the last one the slot's buffer holds whole) is read as it
    // stands and rows past it take the bound's pixel.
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
                       const RunValues& run, int32_t n) {
    const int32_t u = RoundToInt32(run.u[n]);
    const uint16_t v = static_cast<uint16_t>(Low16(RoundToInt32(run.v[n])));
    const uint16_t step = static_cast<uint16_t>(Low16(RoundToInt32(run.step[n])));
    SampleColumn(FrameBuffer, c, top, rows, slot, u, v, step);
}

int SlotOfWall(int16_t w) { return w % 6 + 1; }

}  // namespace

void DrawWallSpan(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const TextureSet& textures,
                  int16_t c, int16_t top, int16_t bottom, int16_t w) {
    SlotSampling slot;
    PrepareSlot(textures, SlotOfWall(w), slot);
    RunValues run;
    SetUpRun(world, scene, c, 1, w, &top, slot, run);
    SampleSetUpColumn(FrameBuffer, c, top, bottom - top + 1, slot, run, 0);
}

namespace {

// The row an edge of a wall falls on: RoundToInt32(edge) + 100, held to the
// screen's rows 0 .. 199.
inline int16_t EdgeRow(double edge) {
    return static_cast<int16_t>(std::clamp<int64_t>(int64_t{RoundToInt32(edge)} + HorizonRow, 0, LastRow));
}

#if defined(__SSE2__) && defined(__x86_64__)
// RoundToInt32 of two lanes held to low .. high, as doubles: inside the
// int32 limits the same sum of 1.5 x 2^52 and its removal; beyond them the
// sum still lies beyond the limit it passed, as rounding keeps the order of
// values, and is held there (so holding the rounded edge to -100 .. 99 and
// adding 100 gives EdgeRow). The minimum and maximum take the bound when the
// value is NaN, which is then masked to 0.
inline __m128d HeldRounded2(__m128d value, double low, double high) {
    constexpr double RoundingShifter = 6755399441055744.0;
    const __m128d shifter = _mm_set1_pd(RoundingShifter);
    __m128d rounded = _mm_sub_pd(_mm_add_pd(value, shifter), shifter);
    rounded = _mm_min_pd(_mm_max_pd(rounded, _mm_set1_pd(low)), _mm_set1_pd(high));
    return _mm_and_pd(rounded, _mm_cmpord_pd(value, value));
}

// The two int32 values of two lanes holding whole numbers within int32.
inline uint64_t Int32Pair(__m128d value) { return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_cvttpd_epi32(value))); }
#endif

// Columns x0 .. x0 + count - 1, all showing wall w: their edge rows, the
// ceiling or floor they show across the horizon, the texture set-up, and
// either their lanes for the block pass or, off the usual path, their
// samples at once.
void DrawWallRun(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const SlotSampling& slot,
                 int16_t slotNumber, int32_t x0, int32_t count, int16_t w, ColumnLanes& lanes) {
    const WallRecord& wall = world.WallTable[w];
    const int32_t c0 = x0 - CentreColumn;
    int16_t tops[MaxRun];
    int16_t bottoms[MaxRun];
    {
        const double topSlope = wall.topSlope;
        const double topOffset = wall.topOffset;
        const double bottomSlope = wall.bottomSlope;
        const double bottomOffset = wall.bottomOffset;
        int32_t n = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        for (; n + 2 <= count; n += 2) {
            const __m128d c = _mm_set_pd(c0 + n + 1, c0 + n);
            const __m128d top = HeldRounded2(_mm_add_pd(_mm_mul_pd(c, _mm_set1_pd(topSlope)), _mm_set1_pd(topOffset)),
                                             -HorizonRow, LastRow - HorizonRow);
            const __m128d bottom =
                HeldRounded2(_mm_add_pd(_mm_mul_pd(c, _mm_set1_pd(bottomSlope)), _mm_set1_pd(bottomOffset)), -HorizonRow,
                             LastRow - HorizonRow);
            const __m128d horizon = _mm_set1_pd(HorizonRow);
            const uint64_t firsts = Int32Pair(_mm_add_pd(_mm_min_pd(top, bottom), horizon));
            const uint64_t lasts = Int32Pair(_mm_add_pd(_mm_max_pd(top, bottom), horizon));
            tops[n] = static_cast<int16_t>(firsts);
            tops[n + 1] = static_cast<int16_t>(firsts >> 32);
            bottoms[n] = static_cast<int16_t>(lasts);
            bottoms[n + 1] = static_cast<int16_t>(lasts >> 32);
        }
#endif
        for (; n < count; ++n) {
            const double c = c0 + n;
            const int16_t top = EdgeRow(c * topSlope + topOffset);
            const int16_t bottom = EdgeRow(c * bottomSlope + bottomOffset);
            tops[n] = std::min(top, bottom);
            bottoms[n] = std::max(top, bottom);
        }
    }
    for (int32_t n = 0; n < count; ++n) {
        const int16_t c = static_cast<int16_t>(c0 + n);
        if (tops[n] > HorizonRow) FillColumnSpan(FrameBuffer, c, HorizonRow, tops[n] - 1, CeilingColour);
        if (bottoms[n] < HorizonRow) FillColumnSpan(FrameBuffer, c, bottoms[n], HorizonRow - 1, FloorColour);
    }

    RunValues run;
    SetUpRun(world, scene, c0, count, w, tops, slot, run);
    int32_t us[MaxRun];
    int16_t vs[MaxRun];
    int16_t steps[MaxRun];
    {
        int32_t n = 0;
#if defined(__SSE2__) && defined(__x86_64__)
        for (; n + 2 <= count; n += 2) {
            const uint64_t uPair = Int32Pair(HeldRounded2(_mm_loadu_pd(run.u + n), -2147483648.0, 2147483647.0));
            const uint64_t vPair = Int32Pair(HeldRounded2(_mm_loadu_pd(run.v + n), -2147483648.0, 2147483647.0));
            const uint64_t stepPair = Int32Pair(HeldRounded2(_mm_loadu_pd(run.step + n), -2147483648.0, 2147483647.0));
            us[n] = static_cast<int32_t>(static_cast<uint32_t>(uPair));
            us[n + 1] = static_cast<int32_t>(static_cast<uint32_t>(uPair >> 32));
            vs[n] = static_cast<int16_t>(vPair);
            vs[n + 1] = static_cast<int16_t>(vPair >> 32);
            steps[n] = static_cast<int16_t>(stepPair);
            steps[n + 1] = static_cast<int16_t>(stepPair >> 32);
        }
#endif
        for (; n < count; ++n) {
            us[n] = RoundToInt32(run.u[n]);
            vs[n] = Low16(RoundToInt32(run.v[n]));
            steps[n] = Low16(RoundToInt32(run.step[n]));
        }
    }

    // On the usual path a column's texture column lies inside an image
    // that lies wholly inside its slot's buffer.
    const int64_t usualEnd = slot.imageFits ? std::min<int64_t>(slot.width, slot.imageEnd - ImageHeaderBytes) : 0;
    int32_t n = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    {
        const __m128i noRow = _mm_set1_epi16(NoRow);
        const __m128i one = _mm_set1_epi16(1);
        const __m128i slotLanes = _mm_set1_epi16(slotNumber);
        const __m128i ends = _mm_set1_epi32(static_cast<int32_t>(usualEnd));
        const __m128i zero = _mm_setzero_si128();
        const auto inside = [&](__m128i u) {
            return _mm_andnot_si128(_mm_cmplt_epi32(u, zero), _mm_cmplt_epi32(u, ends));
        };
        const auto load = [](const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); };
        const auto store = [](int16_t* to, __m128i lanes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), lanes); };
        for (; n + 8 <= count; n += 8) {
            const int32_t x = x0 + n;
            const __m128i top = load(tops + n);
            const __m128i bottom = load(bottoms + n);
            const __m128i uLow = load(us + n);
            const __m128i uHigh = load(us + n + 4);
            // Texture columns of usual columns are below 2^15 and saturate
            // to themselves; the others are 0, NoSlot's only column.
            const __m128i usual = _mm_and_si128(_mm_cmpgt_epi16(bottom, top), _mm_packs_epi32(inside(uLow), inside(uHigh)));
            store(lanes.top + x, _mm_or_si128(_mm_and_si128(usual, top), _mm_andnot_si128(usual, noRow)));
            store(lanes.bottom + x, _mm_or_si128(_mm_sub_epi16(bottom, one), _mm_andnot_si128(usual, _mm_set1_epi16(-1))));
            store(lanes.v + x, load(vs + n));
            store(lanes.step + x, load(steps + n));
            store(lanes.u + x, _mm_and_si128(usual, _mm_packs_epi32(uLow, uHigh)));
            store(lanes.slot + x, _mm_and_si128(usual, slotLanes));
        }
    }
#endif
    for (; n < count; ++n) {
        const int32_t x = x0 + n;
        const bool usual = bottoms[n] > tops[n] && us[n] >= 0 && us[n] < usualEnd;
        lanes.top[x] = usual ? tops[n] : NoRow;
        lanes.bottom[x] = usual ? static_cast<int16_t>(bottoms[n] - 1) : -1;
        lanes.v[x] = vs[n];
        lanes.step[x] = steps[n];
        lanes.u[x] = usual ? static_cast<int16_t>(us[n]) : 0;
        lanes.slot[x] = usual ? slotNumber : NoSlot;
    }
    for (int32_t n = 0; n < count; ++n) {
        const int32_t rows = bottoms[n] - tops[n];
        if (rows > 0 && lanes.slot[x0 + n] == NoSlot) {
            SampleColumn(FrameBuffer, static_cast<int16_t>(c0 + n), tops[n], rows, slot, us[n],
                         static_cast<uint16_t>(vs[n]), static_cast<uint16_t>(steps[n]));
        }
    }
}

}  // namespace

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
// so it is never written. The set-up is done for each run of neighbouring
// columns of one wall at a time (DrawWallRun), as loops over the run's
// columns; the columns inside their images are sampled last, in blocks of
// eight (SampleBlock).
void DrawColumns(uint8_t* FrameBuffer, const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures) {
    const WallRecord* const WallTable = world.WallTable;
    std::memset(FrameBuffer, CeilingColour, HorizonRow * ScreenWidth);
    std::memset(FrameBuffer + HorizonRow * ScreenWidth, FloorColour, (LastRow + 1 - HorizonRow) * ScreenWidth);

    // Per screen column the wall shown (0 for none). A picture without
    // walls is the background alone.
    int16_t anyWall = 0;
    for (const DepthEntry& entry : DepthBuffer.entries) anyWall |= entry.wall;
    if (anyWall == 0) return;
    int16_t walls[ScreenWidth];
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        const int16_t w = DepthBuffer[x].wall;
        walls[x] = w != 0 && WallTable[w].behind ? 0 : w;
    }

    SlotSampling slots[7];
    PrepareNoSlot(slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);

    ColumnLanes lanes;
    ClearLanes(lanes);
    for (int32_t x = 0; x < ScreenWidth;) {
        const int16_t w = walls[x];
        int32_t end = x + 1;
        while (end < ScreenWidth && walls[end] == w) ++end;
        if (w != 0) {
            const int16_t slot = static_cast<int16_t>(SlotOfWall(w));
            DrawWallRun(FrameBuffer, world, scene, slots[slot], slot, x, end - x, w, lanes);
        }
        x = end;
    }
    for (int32_t x = 0; x < ScreenWidth; x += BlockColumns) SampleBlock(FrameBuffer, x, lanes, slots);
}
