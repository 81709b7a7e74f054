// The column pass's texture sampling. Texture row r of a column lies
// r * width bytes on from its top pixel; the comments at each fast path say
// why its bytes are those of one column sampled on its own.
#include "render/column_samples.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

#include "common/numbers.h"
#include "common/processor.h"

namespace column_samples {

namespace {

// How one column of one texture slot is sampled. Byte index 4 + row * W + u
// is read as it stands while it lies inside the image and the slot's buffer;
// a sample outside them takes the nearest image pixel within the buffer.
struct TextureColumn {
    const uint8_t* data;
    int64_t width;
    int64_t height;
    int64_t imageEnd;  // one past the last byte that may be read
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

void PrepareSlot(const TextureSet& textures, int slot, SlotSampling& sampling) {
    const TextureSlot& texture = textures.TextureTable[slot];
    sampling.width = texture.width;
    sampling.height = texture.height;
    sampling.texScale = Store(sampling.height / TextureWallHeight);
    sampling.data = (texture.data == nullptr || sampling.width == 0 || sampling.height == 0) ? nullptr : texture.data;
    sampling.capacity = TextureCapacity(slot);
    sampling.imageEnd =
        std::min<int64_t>(ImageHeaderBytes + static_cast<int64_t>(sampling.width) * sampling.height, sampling.capacity);
    sampling.imageFits = sampling.data != nullptr &&
                         ImageHeaderBytes + static_cast<int64_t>(sampling.width) * sampling.height <= sampling.capacity;
    const TextureColumns& columns = textures.columns[slot];
    const bool columnsMade = sampling.imageFits && !columns.bytes.empty() && columns.image == texture.data &&
                             columns.width == texture.width && columns.height == texture.height;
    sampling.columns = columnsMade ? columns.bytes.data() : nullptr;
    sampling.groups = columnsMade ? columns.groups : 0;
    sampling.lastRow = sampling.height == 0 ? 0 : static_cast<int16_t>(std::min<uint32_t>(sampling.height - 1, 127));
}

namespace {

alignas(16) const uint8_t NoImage[ImageHeaderBytes + 16 * 8] = {};

}  // namespace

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

namespace {

// One column after the other, one pixel at a time: the form every other
// path gives the bytes of.
void SamplePlainBlock(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots) {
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
}

#if defined(__SSE2__) && defined(__x86_64__)
constexpr int32_t LastRow = ScreenHeight - 1;
constexpr int32_t GroupBytes = 16;

// The rows any of the block's columns shows (first .. last, empty when
// first > last), and those all of them show (sharedFirst .. sharedLast).
struct BlockRows {
    int32_t first = NoRow;
    int32_t last = -1;
    int32_t sharedFirst = 0;
    int32_t sharedLast = LastRow;
};

BlockRows RowsOfBlock(int32_t x0, const ColumnLanes& lanes) {
    BlockRows rows;
    for (int32_t k = x0; k < x0 + BlockColumns; ++k) {
        rows.first = std::min<int32_t>(rows.first, lanes.top[k]);
        rows.last = std::max<int32_t>(rows.last, lanes.bottom[k]);
        rows.sharedFirst = std::max<int32_t>(rows.sharedFirst, lanes.top[k]);
        rows.sharedLast = std::min<int32_t>(rows.sharedLast, lanes.bottom[k]);
    }
    return rows;
}

// Whether every column of the block has its texture column in
// TextureColumns.
bool ByColumns(int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots) {
    for (int32_t k = x0; k < x0 + BlockColumns; ++k) {
        if (slots[lanes.slot[k]].columns == nullptr) return false;
    }
    return true;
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
                                                  const SlotSampling* slots, const BlockRows& block) {
    const int32_t first = block.first;
    const int32_t last = block.last;
    const int32_t sharedFirst = block.sharedFirst;
    const int32_t sharedLast = block.sharedLast;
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

void SampleTilesOfBlock(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots,
                        const BlockRows& block) {
    int32_t groups = 0;
    for (int32_t x = x0; x < x0 + BlockColumns; ++x) {
        if (lanes.slot[x] == NoSlot) continue;
        const int32_t slotGroups = static_cast<int32_t>(slots[lanes.slot[x]].groups);
        if (groups == 0) groups = slotGroups;
        if (slotGroups != groups) groups = -1;
    }
    switch (groups) {
    case 1: return SampleTiles<1>(FrameBuffer, x0, lanes, slots, block);
    case 2: return SampleTiles<2>(FrameBuffer, x0, lanes, slots, block);
    case 3: return SampleTiles<3>(FrameBuffer, x0, lanes, slots, block);
    case 4: return SampleTiles<4>(FrameBuffer, x0, lanes, slots, block);
    case 8: return SampleTiles<8>(FrameBuffer, x0, lanes, slots, block);
    default: return SampleTiles<0>(FrameBuffer, x0, lanes, slots, block);
    }
}

// The wide form of SampleTiles, 32 rows at a time: each column on its own
// first, the coordinates of rows n .. n + 15 in the low half of a register
// and those of rows n + 16 .. n + 31 in its high half, the same looked up
// in each half as SampleTiles looks up sixteen rows (the 32-byte shuffle
// and the unpacks keep to their halves), into a tile of the block's rows by
// columns; then the tile, 32 rows of the eight columns at a time, turned
// into rows of eight. A last run of at most sixteen rows takes the 16-byte
// forms, and rows that not all eight columns show are merged with the
// frame's bytes two rows at a time.
constexpr int32_t WideRows = 32;
constexpr int32_t WideTileRows = (ScreenHeight + WideRows - 1) / WideRows * WideRows;

// Texture rows to samples, 32 of one column at a time: vLow holds the coordinates of rows 0 .. 7 and 16 .. 23,
// vHigh those of rows 8 .. 15 and 24 .. 31. Every texture row from the
// image's last one to the end of the column's groups holds the last row's
// pixels in TextureColumns, so holding the rows to the last of the groups
// (groups * 16 - 1) gives the samples of the image's last row.
template <int Groups>
__attribute__((target("avx2"), always_inline)) inline __m256i SamplesOfRows(__m256i vLow, __m256i vHigh,
                                                                            const uint8_t* column, int32_t groups) {
    const int32_t count = Groups != 0 ? Groups : groups;
    __m256i textureRows = _mm256_packus_epi16(_mm256_srli_epi16(vLow, 9), _mm256_srli_epi16(vHigh, 9));
    if (count < 8) textureRows = _mm256_min_epu8(textureRows, _mm256_set1_epi8(static_cast<char>(count * 16 - 1)));
    const __m128i* const groupRows = reinterpret_cast<const __m128i*>(column);
    __m256i samples = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(groupRows)), textureRows);
    for (int32_t g = 1; g < count; ++g) {
        textureRows = _mm256_sub_epi8(textureRows, _mm256_set1_epi8(GroupBytes));
        samples = _mm256_xor_si256(
            samples, _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(groupRows + g)), textureRows));
    }
    return samples;
}

template <int Groups>
__attribute__((target("avx2"))) void SampleWideColumn(uint8_t* tile, int32_t rows, uint16_t start, uint16_t step,
                                                      const uint8_t* column, int32_t groups) {
    const __m256i steps = _mm256_set1_epi16(static_cast<int16_t>(step));
    const __m256i vStart = _mm256_set1_epi16(static_cast<int16_t>(start));
    __m256i vLow = _mm256_add_epi16(
        vStart, _mm256_mullo_epi16(steps, _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 20, 21, 22, 23, 24)));
    __m256i vHigh = _mm256_add_epi16(vLow, _mm256_slli_epi16(steps, 3));
    const __m256i wideSteps = _mm256_slli_epi16(steps, 5);
    const int32_t count = Groups != 0 ? Groups : groups;
    const __m128i* const groupRows = reinterpret_cast<const __m128i*>(column);
    int32_t n = 0;
    for (; n + GroupBytes < rows; n += WideRows) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(tile + n), SamplesOfRows<Groups>(vLow, vHigh, column, groups));
        vLow = _mm256_add_epi16(vLow, wideSteps);
        vHigh = _mm256_add_epi16(vHigh, wideSteps);
    }
    if (n < rows) {
        // At most sixteen rows left: the low halves alone, held as
        // SamplesOfRows holds them.
        __m128i textureRows = _mm_packus_epi16(_mm_srli_epi16(_mm256_castsi256_si128(vLow), 9),
                                               _mm_srli_epi16(_mm256_castsi256_si128(vHigh), 9));
        if (count < 8) textureRows = _mm_min_epu8(textureRows, _mm_set1_epi8(static_cast<char>(count * 16 - 1)));
        __m128i sample = _mm_shuffle_epi8(_mm_loadu_si128(groupRows), textureRows);
        for (int32_t g = 1; g < count; ++g) {
            textureRows = _mm_sub_epi8(textureRows, _mm_set1_epi8(GroupBytes));
            sample = _mm_xor_si128(sample, _mm_shuffle_epi8(_mm_loadu_si128(groupRows + g), textureRows));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(tile + n), sample);
    }
}

// Sixteen rows of column k in columns[k], to eight pairs of rows of eight
// columns: pair p holds row 2p in its low eight bytes and row 2p + 1 in its
// high eight. The 32-byte form does the same in each half.
// The byte, 16-bit and 32-bit interleaves of 16-byte and 32-byte
// registers, for the one transpose of both widths.
struct Interleave16 {
    using Register = __m128i;
    __attribute__((target("avx2"), always_inline)) static Register Low8(Register a, Register b) {
        return _mm_unpacklo_epi8(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register High8(Register a, Register b) {
        return _mm_unpackhi_epi8(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register Low16(Register a, Register b) {
        return _mm_unpacklo_epi16(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register High16(Register a, Register b) {
        return _mm_unpackhi_epi16(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register Low32(Register a, Register b) {
        return _mm_unpacklo_epi32(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register High32(Register a, Register b) {
        return _mm_unpackhi_epi32(a, b);
    }
};
struct Interleave32 {
    using Register = __m256i;
    __attribute__((target("avx2"), always_inline)) static Register Low8(Register a, Register b) {
        return _mm256_unpacklo_epi8(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register High8(Register a, Register b) {
        return _mm256_unpackhi_epi8(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register Low16(Register a, Register b) {
        return _mm256_unpacklo_epi16(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register High16(Register a, Register b) {
        return _mm256_unpackhi_epi16(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register Low32(Register a, Register b) {
        return _mm256_unpacklo_epi32(a, b);
    }
    __attribute__((target("avx2"), always_inline)) static Register High32(Register a, Register b) {
        return _mm256_unpackhi_epi32(a, b);
    }
};

template <class I>
__attribute__((target("avx2"), always_inline)) inline void PairsOfRowsBy(const typename I::Register* columns,
                                                                         typename I::Register* pairs) {
    using R = typename I::Register;
    const R a0 = I::Low8(columns[0], columns[1]);
    const R a1 = I::High8(columns[0], columns[1]);
    const R a2 = I::Low8(columns[2], columns[3]);
    const R a3 = I::High8(columns[2], columns[3]);
    const R a4 = I::Low8(columns[4], columns[5]);
    const R a5 = I::High8(columns[4], columns[5]);
    const R a6 = I::Low8(columns[6], columns[7]);
    const R a7 = I::High8(columns[6], columns[7]);
    const R b0 = I::Low16(a0, a2);
    const R b1 = I::High16(a0, a2);
    const R b2 = I::Low16(a1, a3);
    const R b3 = I::High16(a1, a3);
    const R b4 = I::Low16(a4, a6);
    const R b5 = I::High16(a4, a6);
    const R b6 = I::Low16(a5, a7);
    const R b7 = I::High16(a5, a7);
    pairs[0] = I::Low32(b0, b4);
    pairs[1] = I::High32(b0, b4);
    pairs[2] = I::Low32(b1, b5);
    pairs[3] = I::High32(b1, b5);
    pairs[4] = I::Low32(b2, b6);
    pairs[5] = I::High32(b2, b6);
    pairs[6] = I::Low32(b3, b7);
    pairs[7] = I::High32(b3, b7);
}

__attribute__((target("avx2"), always_inline)) inline void PairsOfRows(const __m128i* columns, __m128i* pairs) {
    PairsOfRowsBy<Interleave16>(columns, pairs);
}
__attribute__((target("avx2"), always_inline)) inline void PairsOfRows(const __m256i* columns, __m256i* pairs) {
    PairsOfRowsBy<Interleave32>(columns, pairs);
}

// Rows y0 .. end of the block (at most sixteen) from pairs of rows, as
// PairsOfRows gives them, into the frame from pixel (row y0, the block's
// first column) on: where all eight columns show every one of the rows as
// they stand, otherwise each byte kept where its column does not show the
// row (top and bottom hold the columns' first and last rows).
__attribute__((target("avx2"), always_inline)) inline void WriteRows(uint8_t* pixel, const __m128i* pairs, int32_t y0,
                                                                     int32_t end, const BlockRows& block, __m128i tops,
                                                                     __m128i bottoms) {
    const bool shared = y0 >= block.sharedFirst && end <= block.sharedLast;
    if (shared && end == y0 + GroupBytes - 1) {
        for (int32_t pair = 0; pair < 8; ++pair, pixel += 2 * ScreenWidth) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), pairs[pair]);
            _mm_storeh_pd(reinterpret_cast<double*>(pixel + ScreenWidth), _mm_castsi128_pd(pairs[pair]));
        }
        return;
    }
    const __m128i one = _mm_set1_epi16(1);
    __m128i at = _mm_set1_epi16(static_cast<int16_t>(y0));
    for (int32_t y = y0, pair = 0; y <= end; y += 2, ++pair, pixel += 2 * ScreenWidth) {
        __m128i rows = pairs[pair];
        const bool second = y + 1 <= end;
        if (!shared) {
            const __m128i next = _mm_add_epi16(at, one);
            const __m128i keep =
                _mm_packs_epi16(_mm_or_si128(_mm_cmpgt_epi16(tops, at), _mm_cmpgt_epi16(at, bottoms)),
                                _mm_or_si128(_mm_cmpgt_epi16(tops, next), _mm_cmpgt_epi16(next, bottoms)));
            __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel));
            if (second) {
                bytes = _mm_castpd_si128(
                    _mm_loadh_pd(_mm_castsi128_pd(bytes), reinterpret_cast<const double*>(pixel + ScreenWidth)));
            }
            rows = _mm_blendv_epi8(rows, bytes, keep);
            at = _mm_add_epi16(next, one);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), rows);
        if (second) _mm_storeh_pd(reinterpret_cast<double*>(pixel + ScreenWidth), _mm_castsi128_pd(rows));
    }
}

// The wide tile of one block: rows first .. first + rows - 1 of its
// columns, column k from byte k * WideTileRows on (0 for a column not
// sampled here).
using WideTile = uint8_t[BlockColumns][WideTileRows];

__attribute__((target("avx2"))) void FillWideTile(WideTile& tile, int32_t x0, const ColumnLanes& lanes,
                                                  const SlotSampling* slots, int32_t first, int32_t rows) {
    for (int32_t k = 0; k < BlockColumns; ++k) {
        const int32_t x = x0 + k;
        if (lanes.slot[x] == NoSlot) {
            std::memset(tile[k], 0, sizeof tile[k]);
            continue;
        }
        const SlotSampling& slot = slots[lanes.slot[x]];
        const uint16_t step = static_cast<uint16_t>(lanes.step[x]);
        const uint16_t start = static_cast<uint16_t>(static_cast<uint16_t>(lanes.v[x]) +
                                                     static_cast<uint32_t>(first - lanes.top[x]) * step);
        const uint8_t* const column = slot.columns + lanes.u[x] * GroupBytes * slot.groups;
        const int32_t groups = static_cast<int32_t>(slot.groups);
        switch (groups) {
        case 1: SampleWideColumn<1>(tile[k], rows, start, step, column, groups); break;
        case 2: SampleWideColumn<2>(tile[k], rows, start, step, column, groups); break;
        case 3: SampleWideColumn<3>(tile[k], rows, start, step, column, groups); break;
        case 4: SampleWideColumn<4>(tile[k], rows, start, step, column, groups); break;
        default: SampleWideColumn<0>(tile[k], rows, start, step, column, groups); break;
        }
    }
}

// Rows y0 .. min(last, y0 + 31) of the block at x0 from its tile, whose
// row 0 is the frame's row first; block gives the rows its columns show.
__attribute__((target("avx2"), always_inline)) inline void WriteWideRows(uint8_t* FrameBuffer, int32_t x0,
                                                                         const WideTile& tile, int32_t first,
                                                                         int32_t y0, int32_t last,
                                                                         const ColumnLanes& lanes,
                                                                         const BlockRows& block) {
    const __m128i tops = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.top + x0));
    const __m128i bottoms = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.bottom + x0));
    const int32_t n = y0 - first;
    uint8_t* const pixel = PixelAt(FrameBuffer, x0, y0);
    __m128i low[8];
    if (last - y0 < GroupBytes) {
        __m128i columns[BlockColumns];
        for (int32_t k = 0; k < BlockColumns; ++k) {
            columns[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(tile[k] + n));
        }
        PairsOfRows(columns, low);
        WriteRows(pixel, low, y0, last, block, tops, bottoms);
        return;
    }
    __m256i columns[BlockColumns];
    for (int32_t k = 0; k < BlockColumns; ++k) {
        columns[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tile[k] + n));
    }
    __m256i pairs[8];
    PairsOfRows(columns, pairs);
    if (y0 >= block.sharedFirst && y0 + WideRows - 1 <= block.sharedLast) {
        // All 32 rows are shown by all eight columns.
        for (int32_t pair = 0; pair < 8; ++pair) {
            const __m128i lowPair = _mm256_castsi256_si128(pairs[pair]);
            const __m128i highPair = _mm256_extracti128_si256(pairs[pair], 1);
            uint8_t* const at = pixel + 2 * pair * ScreenWidth;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at), lowPair);
            _mm_storeh_pd(reinterpret_cast<double*>(at + ScreenWidth), _mm_castsi128_pd(lowPair));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at + GroupBytes * ScreenWidth), highPair);
            _mm_storeh_pd(reinterpret_cast<double*>(at + (GroupBytes + 1) * ScreenWidth), _mm_castsi128_pd(highPair));
        }
        return;
    }
    __m128i high[8];
    for (int32_t pair = 0; pair < 8; ++pair) {
        low[pair] = _mm256_castsi256_si128(pairs[pair]);
        high[pair] = _mm256_extracti128_si256(pairs[pair], 1);
    }
    WriteRows(pixel, low, y0, y0 + GroupBytes - 1, block, tops, bottoms);
    WriteRows(pixel + GroupBytes * ScreenWidth, high, y0 + GroupBytes, std::min(last, y0 + WideRows - 1), block, tops,
              bottoms);
}

__attribute__((target("avx2"))) void SampleWideTiles(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes,
                                                     const SlotSampling* slots, const BlockRows& block) {
    alignas(32) WideTile tile;
    FillWideTile(tile, x0, lanes, slots, block.first, block.last - block.first + 1);
    for (int32_t y0 = block.first; y0 <= block.last; y0 += WideRows) {
        WriteWideRows(FrameBuffer, x0, tile, block.first, y0, block.last, lanes, block);
    }
}

// The rows the sixteen columns of the blocks at x0 and x0 + 8 show: any of
// them (first .. last) and all of them (sharedFirst .. sharedLast); false
// when every column of a block has its first row after its last. First rows are 0 .. 199 or NoRow, last rows -1 .. 199,
// so each bound is the least of sixteen unsigned 16-bit values.
__attribute__((target("avx2"), always_inline)) inline int32_t LeastOfLanes(__m256i lanes) {
    const __m128i least = _mm_min_epu16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    return _mm_cvtsi128_si32(_mm_minpos_epu16(least)) & 0xFFFF;
}

__attribute__((target("avx2"), always_inline)) inline bool RowsOfPair(int32_t x0, const ColumnLanes& lanes,
                                                                      BlockRows& rows) {
    const __m256i tops = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.top + x0));
    const __m256i bottoms = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.bottom + x0));
    const uint32_t empty = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(tops, bottoms)));
    if ((empty & 0xFFFF) == 0xFFFF || (empty >> 16) == 0xFFFF) return false;
    const __m256i most = _mm256_set1_epi16(INT16_MAX);
    rows.first = LeastOfLanes(tops);
    rows.last = INT16_MAX - LeastOfLanes(_mm256_sub_epi16(most, bottoms));
    rows.sharedFirst = INT16_MAX - LeastOfLanes(_mm256_sub_epi16(most, tops));
    rows.sharedLast = LeastOfLanes(_mm256_sub_epi16(bottoms, _mm256_set1_epi16(-1))) - 1;
    return true;
}

// What the pair path needs of the slots, once per SampleBlocks: where each
// slot's TextureColumns begin, and by slot its group count (1 .. 8), or
// NoColumns for a slot without them; the slot of columns not sampled counts
// 0 groups, as its zero pixels may be read with any count up to 8.
constexpr uint8_t NoColumns = 0x80;
struct PairSlots {
    const uint8_t* columns[8] = {};
    uint32_t groups[8] = {};
    alignas(16) uint8_t groupsBySlot[16] = {};
};

void PreparePairSlots(const SlotSampling* slots, PairSlots& pairSlots) {
    for (int32_t s = 0; s <= 6; ++s) {
        pairSlots.columns[s] = slots[s].columns;
        pairSlots.groups[s] = slots[s].groups;
        pairSlots.groupsBySlot[s] = slots[s].columns == nullptr ? NoColumns : static_cast<uint8_t>(slots[s].groups);
    }
    pairSlots.groupsBySlot[NoSlot] = 0;
}

// The coordinates of rows 1 .. 8 and 17 .. 24 after start, with step and
// eight steps, which come as 32-bit words holding the 16-bit value twice.
__attribute__((target("avx2"), always_inline)) inline __m256i LowCoordinates(const int32_t& start,
                                                                             const int32_t& step) {
    return _mm256_add_epi16(_mm256_set1_epi32(start),
                            _mm256_mullo_epi16(_mm256_set1_epi32(step), _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 17,
                                                                                          18, 19, 20, 21, 22, 23, 24)));
}

// Windows 0 .. count - 1 of 32 rows of one column, one after the other
// from the coordinate before the first window's first row, into window[]:
// rows y .. y + 15 in the low half, y + 16 .. y + 31 in the high half.
constexpr int32_t MostWindows = (ScreenHeight + WideRows - 1) / WideRows;
using ColumnWindows = uint8_t[MostWindows][WideRows];

template <int Groups>
__attribute__((target("avx2"), always_inline)) inline void SampleColumnWindows(ColumnWindows& window, int32_t count,
                                                                               const uint8_t* column, int32_t groups,
                                                                               const int32_t& start,
                                                                               const int32_t& step,
                                                                               const int32_t& eightSteps) {
    const __m256i eight = _mm256_set1_epi32(eightSteps);
    const __m256i windowSteps = _mm256_slli_epi16(eight, 2);
    __m256i vLow = LowCoordinates(start, step);
    __m256i vHigh = _mm256_add_epi16(vLow, eight);
    for (int32_t w = 0; w < count; ++w) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(window[w]), SamplesOfRows<Groups>(vLow, vHigh, column, groups));
        vLow = _mm256_add_epi16(vLow, windowSteps);
        vHigh = _mm256_add_epi16(vHigh, windowSteps);
    }
}

// Sixteen 16-bit lanes as 32-bit words holding each lane twice, in order.
__attribute__((target("avx2"), always_inline)) inline void StoreDoubled(int32_t* words, __m256i lanes) {
    const __m256i low = _mm256_unpacklo_epi16(lanes, lanes);
    const __m256i high = _mm256_unpackhi_epi16(lanes, lanes);
    _mm256_store_si256(reinterpret_cast<__m256i*>(words), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i*>(words + 8), _mm256_permute2x128_si256(low, high, 0x31));
}

__attribute__((target("avx2"), always_inline)) inline __m256i LoadPairLanes(const int16_t* lanes, int32_t x0) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + x0));
}

// By n, the row of a window that the low half of the n-th register of rows
// holds, in each of its bytes, and the row its high half holds, in each of
// those: rows n and n + 16 of a window of 32 rows (Apart 16), or rows 2n
// and 2n + 1 of one of sixteen rows (Apart 1).
template <int Apart>
struct WindowRowTable {
    alignas(32) int8_t rows[GroupBytes][WideRows];
    constexpr WindowRowTable() : rows{} {
        for (int32_t n = 0; n < GroupBytes; ++n) {
            const int32_t row = Apart == 1 ? 2 * n : n;
            for (int32_t b = 0; b < WideRows; ++b) rows[n][b] = static_cast<int8_t>(b < GroupBytes ? row : row + Apart);
        }
    }
};
constexpr WindowRowTable<GroupBytes> WindowRows;
constexpr WindowRowTable<1> HalfWindowRows;

// Two rows of sixteen columns, in the low and high half of samples, merged
// with the frame's bytes from row and below on: each byte written where its
// column shows its row, and kept elsewhere. At holds the rows in each half,
// tops the columns' first rows and ends their last rows plus one, all
// relative to the same row.
__attribute__((target("avx2"), always_inline)) inline void MergeRows(uint8_t* row, uint8_t* below, __m256i samples,
                                                                     const int8_t* at, __m256i tops, __m256i ends) {
    const __m256i rows = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i shown = _mm256_andnot_si256(_mm256_cmpgt_epi8(tops, rows), _mm256_cmpgt_epi8(ends, rows));
    const __m256i bytes =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(below), reinterpret_cast<const __m128i*>(row));
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(below), reinterpret_cast<__m128i*>(row),
                         _mm256_blendv_epi8(bytes, samples, shown));
}

// The first rows and the last rows plus one of sixteen columns, relative to
// row y0, as bytes held to -128 .. 127 in both halves of a register: a last
// row of 127 or more becomes 127, still past every row 0 .. 31 from y0.
__attribute__((target("avx2"), always_inline)) inline void WindowBounds(__m256i tops, __m256i bottoms, int32_t y0,
                                                                        __m256i& topBytes, __m256i& endBytes) {
    const __m256i from = _mm256_set1_epi16(static_cast<int16_t>(y0));
    const __m256i windowTops = _mm256_sub_epi16(tops, from);
    const __m256i windowBottoms = _mm256_sub_epi16(bottoms, from);
    topBytes = _mm256_broadcastsi128_si256(
        _mm_packs_epi16(_mm256_castsi256_si128(windowTops), _mm256_extracti128_si256(windowTops, 1)));
    endBytes = _mm256_adds_epi8(_mm256_broadcastsi128_si256(_mm_packs_epi16(
                                    _mm256_castsi256_si128(windowBottoms), _mm256_extracti128_si256(windowBottoms, 1))),
                                _mm256_set1_epi8(1));
}

// The 32-bit words of columns k and k + 8, each in every word of its half.
__attribute__((target("avx2"), always_inline)) inline __m256i BothHalves(const int32_t* words, int32_t k) {
    return _mm256_setr_m128i(_mm_set1_epi32(words[k]), _mm_set1_epi32(words[k + BlockColumns]));
}

// Rows y0 .. y0 + 15 of the sixteen columns from x0 on, two columns to a
// register (column k in the low half, k + 8 in the high half, looked up as
// SamplesOfRows looks them up), turned into rows of sixteen bytes, two
// neighbouring rows to a register, and written as the windows of 32 rows
// are. Groups is the count every column has.
template <int Groups>
__attribute__((target("avx2"), always_inline)) inline void SampleHalfWindow(
    uint8_t* FrameBuffer, int32_t x0, int32_t y0, const uint8_t* const* columns, const int32_t* startWords,
    const int32_t* stepWords, const int32_t* eightStepWords, __m256i tops, __m256i bottoms, bool shared) {
    static_assert(Groups != 0);
    __m256i samples[BlockColumns];
    for (int32_t k = 0; k < BlockColumns; ++k) {
        const __m256i vLow =
            _mm256_add_epi16(BothHalves(startWords, k),
                             _mm256_mullo_epi16(BothHalves(stepWords, k),
                                                _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8)));
        const __m256i vHigh = _mm256_add_epi16(vLow, BothHalves(eightStepWords, k));
        __m256i textureRows = _mm256_packus_epi16(_mm256_srli_epi16(vLow, 9), _mm256_srli_epi16(vHigh, 9));
        if (Groups < 8)
            textureRows = _mm256_min_epu8(textureRows, _mm256_set1_epi8(static_cast<char>(Groups * 16 - 1)));
        const __m128i* const low = reinterpret_cast<const __m128i*>(columns[k]);
        const __m128i* const high = reinterpret_cast<const __m128i*>(columns[k + BlockColumns]);
        __m256i sample = _mm256_shuffle_epi8(_mm256_loadu2_m128i(high, low), textureRows);
        for (int32_t g = 1; g < Groups; ++g) {
            textureRows = _mm256_sub_epi8(textureRows, _mm256_set1_epi8(GroupBytes));
            sample = _mm256_xor_si256(sample, _mm256_shuffle_epi8(_mm256_loadu2_m128i(high + g, low + g), textureRows));
        }
        samples[k] = sample;
    }
    // Pair p: rows 2p and 2p + 1 of columns 0 .. 7 in the low half, of
    // columns 8 .. 15 in the high half; then row 2p in the low half and
    // 2p + 1 in the high half.
    __m256i pairs[8];
    PairsOfRows(samples, pairs);
    uint8_t* const pixel = PixelAt(FrameBuffer, x0, y0);
    if (shared) {
        for (int32_t pair = 0; pair < 8; ++pair) {
            const __m256i rows = _mm256_permute4x64_epi64(pairs[pair], 0xD8);
            uint8_t* const at = pixel + 2 * pair * ScreenWidth;
            _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(at + ScreenWidth), reinterpret_cast<__m128i*>(at), rows);
        }
        return;
    }
    __m256i topBytes, endBytes;
    WindowBounds(tops, bottoms, y0, topBytes, endBytes);
    for (int32_t pair = 0; pair < 8; ++pair) {
        uint8_t* const at = pixel + 2 * pair * ScreenWidth;
        MergeRows(at, at + ScreenWidth, _mm256_permute4x64_epi64(pairs[pair], 0xD8), HalfWindowRows.rows[pair],
                  topBytes, endBytes);
    }
}

// Two neighbouring blocks whose columns all have TextureColumns, Groups
// groups each (0: each its own count), in windows of 32 rows from the first
// row either block shows to the last, the last window moved up to end at
// the last row, or to start at row 0 (a row of two windows is written
// twice, the same bytes; a window's rows that no column shows are kept as
// they are). The windows' samples are looked up column by column, then
// each window is turned into 32 rows of sixteen bytes and written: at once
// where all sixteen columns show all 32 rows, otherwise merged with the
// frame's bytes, kept where a column does not show the row. The columns'
// first and last rows are taken relative to the window as bytes, held to
// -128 .. 127, which keeps every comparison with a row 0 .. 31 of it as it
// was. Each column's coordinate before a window's row y0 is
// v + (y0 - top) step modulo 2^16, as its steps one a row give.
template <int Groups>
__attribute__((target("avx2"))) void SamplePairWindows(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes,
                                                       const PairSlots& pairSlots, int32_t first, int32_t last,
                                                       int32_t sharedFirst, int32_t sharedLast) {
    constexpr int32_t PairColumns = 2 * BlockColumns;
    const __m256i vs = LoadPairLanes(lanes.v, x0);
    const __m256i steps = LoadPairLanes(lanes.step, x0);
    const __m256i tops = LoadPairLanes(lanes.top, x0);
    const __m256i bottoms = LoadPairLanes(lanes.bottom, x0);
    const int32_t count = (last - first) / WideRows + 1;
    // A last window of at most sixteen rows takes half the registers, where
    // every column has the same group count.
    const bool halfLast = Groups != 0 && last - first - (count - 1) * WideRows < GroupBytes;
    const int32_t fullWindows = halfLast ? count - 1 : count;
    const int32_t lastY0 = std::max(0, last - ((halfLast ? GroupBytes : WideRows) - 1));
    // Where each column's groups begin; a column not sampled reads the
    // first of its slot's.
    const uint8_t* columns[PairColumns];
    int32_t groups[PairColumns];
    {
        const __m256i slots = LoadPairLanes(lanes.slot, x0);
        const __m256i sampled =
            _mm256_xor_si256(_mm256_cmpeq_epi16(slots, _mm256_setzero_si256()), _mm256_set1_epi16(-1));
        alignas(32) int16_t us[PairColumns];
        _mm256_store_si256(reinterpret_cast<__m256i*>(us), _mm256_and_si256(LoadPairLanes(lanes.u, x0), sampled));
        for (int32_t k = 0; k < PairColumns; ++k) {
            const int16_t slot = lanes.slot[x0 + k];
            groups[k] = Groups != 0 ? Groups : static_cast<int32_t>(std::max<uint32_t>(pairSlots.groups[slot], 1));
            columns[k] = pairSlots.columns[slot] + static_cast<uint16_t>(us[k]) * GroupBytes * groups[k];
        }
    }
    alignas(32) int32_t stepWords[PairColumns], eightStepWords[PairColumns];
    alignas(32) int32_t startWords[PairColumns], lastStartWords[PairColumns];
    StoreDoubled(stepWords, steps);
    StoreDoubled(eightStepWords, _mm256_slli_epi16(steps, 3));
    const auto startAt = [&](int32_t y0) __attribute__((target("avx2"), always_inline)) {
        return _mm256_add_epi16(vs, _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(y0), tops), steps));
    };
    alignas(32) ColumnWindows windows[PairColumns];
    if (count > 1) {
        StoreDoubled(startWords, startAt(first));
        for (int32_t k = 0; k < PairColumns; ++k) {
            SampleColumnWindows<Groups>(windows[k], count - 1, columns[k], groups[k], startWords[k], stepWords[k],
                                        eightStepWords[k]);
        }
    }
    StoreDoubled(lastStartWords, startAt(lastY0));
    if (!halfLast) {
        for (int32_t k = 0; k < PairColumns; ++k) {
            const __m256i vLow = LowCoordinates(lastStartWords[k], stepWords[k]);
            const __m256i vHigh = _mm256_add_epi16(vLow, _mm256_set1_epi32(eightStepWords[k]));
            _mm256_store_si256(reinterpret_cast<__m256i*>(windows[k][count - 1]),
                               SamplesOfRows<Groups>(vLow, vHigh, columns[k], groups[k]));
        }
    }
    for (int32_t w = 0; w < fullWindows; ++w) {
        const int32_t y0 = w == count - 1 ? lastY0 : first + w * WideRows;
        __m256i samples[PairColumns];
        for (int32_t k = 0; k < PairColumns; ++k) {
            samples[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(windows[k][w]));
        }
        __m256i pairs[2][8];
        PairsOfRows(samples, pairs[0]);
        PairsOfRows(samples + BlockColumns, pairs[1]);
        uint8_t* const pixel = PixelAt(FrameBuffer, x0, y0);
        if (y0 >= sharedFirst && y0 + WideRows - 1 <= sharedLast) {
            for (int32_t pair = 0; pair < 8; ++pair) {
                // Rows 2p and 16 + 2p, and 2p + 1 and 17 + 2p, of both blocks.
                const __m256i even = _mm256_unpacklo_epi64(pairs[0][pair], pairs[1][pair]);
                const __m256i odd = _mm256_unpackhi_epi64(pairs[0][pair], pairs[1][pair]);
                uint8_t* const at = pixel + 2 * pair * ScreenWidth;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(even));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + ScreenWidth), _mm256_castsi256_si128(odd));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + GroupBytes * ScreenWidth),
                                 _mm256_extracti128_si256(even, 1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + (GroupBytes + 1) * ScreenWidth),
                                 _mm256_extracti128_si256(odd, 1));
            }
            continue;
        }
        __m256i topBytes, endBytes;
        WindowBounds(tops, bottoms, y0, topBytes, endBytes);
        for (int32_t pair = 0; pair < 8; ++pair) {
            uint8_t* const row = pixel + 2 * pair * ScreenWidth;
            MergeRows(row, row + GroupBytes * ScreenWidth, _mm256_unpacklo_epi64(pairs[0][pair], pairs[1][pair]),
                      WindowRows.rows[2 * pair], topBytes, endBytes);
            MergeRows(row + ScreenWidth, row + (GroupBytes + 1) * ScreenWidth,
                      _mm256_unpackhi_epi64(pairs[0][pair], pairs[1][pair]), WindowRows.rows[2 * pair + 1], topBytes,
                      endBytes);
        }
    }
    if constexpr (Groups != 0) {
        if (halfLast) {
            SampleHalfWindow<Groups>(FrameBuffer, x0, lastY0, columns, lastStartWords, stepWords, eightStepWords, tops,
                                     bottoms, lastY0 >= sharedFirst && lastY0 + GroupBytes - 1 <= sharedLast);
        }
    }
}

// The pair of blocks at x0 by SamplePairWindows, when every column of both
// has TextureColumns: the specialised form for the group count all their
// sampled columns share, or the one that takes each column's own count.
// False when a column has none.
__attribute__((target("avx2"), always_inline)) inline bool SamplePair(uint8_t* FrameBuffer, int32_t x0,
                                                                      const ColumnLanes& lanes,
                                                                      const PairSlots& pairSlots,
                                                                      const BlockRows& rows) {
    const __m256i slots = LoadPairLanes(lanes.slot, x0);
    const __m128i slotBytes = _mm_packus_epi16(_mm256_castsi256_si128(slots), _mm256_extracti128_si256(slots, 1));
    const __m128i groups =
        _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(pairSlots.groupsBySlot)), slotBytes);
    if (_mm_movemask_epi8(groups) != 0) return false;
    __m128i most = _mm_max_epu8(groups, _mm_shuffle_epi32(groups, 0x4E));
    most = _mm_max_epu8(most, _mm_shuffle_epi32(most, 0xB1));
    most = _mm_max_epu8(most, _mm_srli_epi32(most, 16));
    most = _mm_max_epu8(most, _mm_srli_epi16(most, 8));
    most = _mm_shuffle_epi8(most, _mm_setzero_si128());
    const bool shared = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(groups, most),
                                                       _mm_cmpeq_epi8(groups, _mm_setzero_si128()))) == 0xFFFF;
    const int32_t count = shared ? _mm_cvtsi128_si32(most) & 0xFF : 0;
    const int32_t first = rows.first;
    const int32_t last = rows.last;
    const int32_t sharedFirst = rows.sharedFirst;
    const int32_t sharedLast = rows.sharedLast;
    switch (count) {
    case 1: SamplePairWindows<1>(FrameBuffer, x0, lanes, pairSlots, first, last, sharedFirst, sharedLast); break;
    case 2: SamplePairWindows<2>(FrameBuffer, x0, lanes, pairSlots, first, last, sharedFirst, sharedLast); break;
    case 3: SamplePairWindows<3>(FrameBuffer, x0, lanes, pairSlots, first, last, sharedFirst, sharedLast); break;
    case 4: SamplePairWindows<4>(FrameBuffer, x0, lanes, pairSlots, first, last, sharedFirst, sharedLast); break;
    default: SamplePairWindows<0>(FrameBuffer, x0, lanes, pairSlots, first, last, sharedFirst, sharedLast); break;
    }
    return true;
}

// Every pair of blocks of the screen by SamplePair where it can take them,
// and block by block where a block shows no row or a column has no
// TextureColumns.
__attribute__((target("avx2"))) void SampleWidePairs(uint8_t* FrameBuffer, const ColumnLanes& lanes,
                                                     const SlotSampling* slots) {
    PairSlots pairSlots;
    PreparePairSlots(slots, pairSlots);
    for (int32_t x0 = 0; x0 < ScreenWidth; x0 += 2 * BlockColumns) {
        BlockRows rows;
        if (!RowsOfPair(x0, lanes, rows) || !SamplePair(FrameBuffer, x0, lanes, pairSlots, rows)) {
            SampleBlock(FrameBuffer, x0, lanes, slots);
            SampleBlock(FrameBuffer, x0 + BlockColumns, lanes, slots);
        }
    }
}

// The block row by row, the eight coordinates side by side and the samples
// read one by one.
void SampleRows(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots,
                const BlockRows& block) {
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
                shown =
                    _mm_andnot_si128(_mm_or_si128(_mm_cmplt_epi16(row, tops), _mm_cmpgt_epi16(row, bottoms)), shown);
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
                static_cast<uint64_t>(s4[high & 0xFFFF]) << 32 |
                static_cast<uint64_t>(s5[(high >> 16) & 0xFFFF]) << 40 |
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
    if (block.sharedFirst <= block.sharedLast) {
        rows(block.first, block.sharedFirst, std::true_type{});
        rows(block.sharedFirst, block.sharedLast + 1, std::false_type{});
        rows(block.sharedLast + 1, block.last + 1, std::true_type{});
    } else {
        rows(block.first, block.last + 1, std::true_type{});
    }
}
#endif

}  // namespace

bool HasSamplingPath(SamplingPath path) {
    switch (path) {
    case SamplingPath::Plain: return true;
#if defined(__SSE2__) && defined(__x86_64__)
    case SamplingPath::Rows: return true;
    case SamplingPath::Tiles: return ProcessorHasSsse3();
    case SamplingPath::WideTiles: return ProcessorHasAvx2();
#endif
    default: return false;
    }
}

void SampleBlockBy(SamplingPath path, uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes,
                   const SlotSampling* slots) {
#if defined(__SSE2__) && defined(__x86_64__)
    if (path == SamplingPath::Plain) return SamplePlainBlock(FrameBuffer, x0, lanes, slots);
    const BlockRows block = RowsOfBlock(x0, lanes);
    if (block.first > block.last) return;
    if (path != SamplingPath::Rows && ByColumns(x0, lanes, slots)) {
        if (path == SamplingPath::WideTiles && ProcessorHasAvx2()) {
            return SampleWideTiles(FrameBuffer, x0, lanes, slots, block);
        }
        if (ProcessorHasSsse3()) return SampleTilesOfBlock(FrameBuffer, x0, lanes, slots, block);
    }
    SampleRows(FrameBuffer, x0, lanes, slots, block);
#else
    static_cast<void>(path);
    SamplePlainBlock(FrameBuffer, x0, lanes, slots);
#endif
}

void SampleBlock(uint8_t* FrameBuffer, int32_t x0, const ColumnLanes& lanes, const SlotSampling* slots) {
    SampleBlockBy(SamplingPath::WideTiles, FrameBuffer, x0, lanes, slots);
}

void SampleBlocks(uint8_t* FrameBuffer, const ColumnLanes& lanes, const SlotSampling* slots) {
#if defined(__SSE2__) && defined(__x86_64__)
    if (ProcessorHasAvx2()) {
        return SampleWidePairs(FrameBuffer, lanes, slots);
    }
#endif
    for (int32_t x0 = 0; x0 < ScreenWidth; x0 += BlockColumns) SampleBlock(FrameBuffer, x0, lanes, slots);
}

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

}  // namespace column_samples
