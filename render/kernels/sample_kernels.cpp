// The column pass's sampling on each vector target. A pair of neighbouring
// blocks (sixteen columns) is sampled in windows of W rows, W the bytes of
// the vector used (16, 32 or 64; the least that covers the pair's rows, or
// the widest): first each column on its own, its W texture rows worked out
// side by side from 16-bit coordinates and looked up with byte shuffles over
// its groups of 16 rows in TextureColumns (a group's shuffle gives 0 for
// rows before the group, and the groups' XORed rows cancel out to the row
// itself), then the window turned into rows of sixteen columns and written,
// each byte kept where its column does not show the row.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/kernels/sample_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "render/kernels/dispatch.h"
#include "render/kernels/fill_kernels.h"
#include "render/kernels/sample_kernels.h"
#include "render/reference/samples_reference.h"

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace {

using column_samples::SampleLanes;
using column_samples::SlotSampling;

#if HWY_TARGET == HWY_SCALAR

// The scalar target is the plain form.
void SampleBlocksKernel(uint8_t* FrameBuffer, const SampleLanes& lanes, const SlotSampling* slots) {
    column_samples::SampleBlocksReference(FrameBuffer, lanes, slots);
}

#else

namespace hn = hwy::HWY_NAMESPACE;
using column_samples::BackgroundFloorRow;
using column_samples::GroupBytes;
using column_samples::MostGroups;
using column_samples::NoSlot;
using column_samples::SampleBlockWidth;
using column_samples::SamplePairWidth;

constexpr int32_t WidestWindow = 64;
constexpr int32_t LastScreenRow = ScreenHeight - 1;

// What the pair path needs of the slots, once per call: where each slot's
// TextureColumns begin, the bytes from one of their columns to the next,
// the last texture row, and by slot its group count (1 .. 8), or NoColumns
// for a slot without them. The slot of columns not sampled counts 0 groups
// (its zero pixels may be read with any count up to 8) and reads its first
// pixel whatever the column's texture column.
constexpr uint8_t NoColumns = 0x80;
struct PairSlots {
    const uint8_t* columns[8] = {};
    int32_t columnBytes[8] = {};
    int32_t groups[8] = {};
    uint8_t lastRow[8] = {};
    alignas(16) uint8_t groupsBySlot[16] = {};
};

void PreparePairSlots(const SlotSampling* slots, PairSlots& pairSlots) {
    for (int32_t s = 0; s <= 6; ++s) {
        const SlotSampling& slot = slots[s];
        pairSlots.columns[s] = slot.columns;
        pairSlots.groups[s] = std::max<int32_t>(static_cast<int32_t>(slot.groups), 1);
        pairSlots.columnBytes[s] = s == NoSlot ? 0 : GroupBytes * static_cast<int32_t>(slot.groups);
        pairSlots.lastRow[s] = static_cast<uint8_t>(slot.lastRow);
        pairSlots.groupsBySlot[s] = slot.columns == nullptr ? NoColumns : static_cast<uint8_t>(slot.groups);
    }
    pairSlots.groupsBySlot[NoSlot] = 0;
}

// One pair of blocks as the windows read it: its lanes from the pair's
// first column on and the slots' columns; the rows any column shows (first .. last) and all
// of them show (sharedFirst .. sharedLast); and the group count every
// sampled column has, or 0 when they differ.
struct PairColumns {
    const int16_t* v = nullptr;
    const int16_t* step = nullptr;
    const int16_t* top = nullptr;
    const int16_t* bottom = nullptr;
    const int16_t* slot = nullptr;
    const int16_t* u = nullptr;
    const PairSlots* slots = nullptr;
    int32_t first = ScreenHeight;
    int32_t last = -1;
    int32_t sharedFirst = 0;
    int32_t sharedLast = LastScreenRow;
    int32_t commonGroups = 0;
    // By column: 0xFF where it is sampled, else 0; the row its texture
    // starts on and the row its floor starts on (both BackgroundFloorRow for
    // a column not sampled, which shows the background).
    alignas(16) uint8_t usual[SamplePairWidth] = {};
    alignas(16) int16_t textureRow[SamplePairWidth] = {};
    alignas(16) int16_t floorRow[SamplePairWidth] = {};
};

// The 16 bytes of a group looked up in every 128-bit block of the vector by
// the row less the group's first row: the byte at its low four bits, or 0
// where it is negative, as the x86 byte shuffle does. Elsewhere the row is
// first masked to those four bits and the sign (WebAssembly's swizzle gives
// 0 for every index past 15; the vector library's byte look-up of this
// version goes through memory a byte at a time there).
template <class D>
HWY_INLINE hn::Vec<D> LookUpGroup(D d, const uint8_t* group, hn::Vec<D> rows) {
    const hn::Vec<D> bytes = hn::LoadDup128(d, group);
#if HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128
    return hn::TableLookupBytesOr0(bytes, rows);
#elif HWY_TARGET == HWY_WASM
    return hn::Vec<D>{wasm_i8x16_swizzle(bytes.raw, hn::And(rows, hn::Set(d, uint8_t{0x8F})).raw)};
#else
    return hn::TableLookupBytesOr0(bytes, hn::And(rows, hn::Set(d, uint8_t{0x8F})));
#endif
}

// The rows of the pair at x0: false when no column shows one.
bool RowsOfPair(int32_t x0, const SampleLanes& lanes, PairColumns& pair) {
    const hn::FixedTag<int16_t, 8> d;
    const auto topsLeft = hn::Load(d, lanes.top + x0);
    const auto topsRight = hn::Load(d, lanes.top + x0 + SampleBlockWidth);
    const auto bottomsLeft = hn::Load(d, lanes.bottom + x0);
    const auto bottomsRight = hn::Load(d, lanes.bottom + x0 + SampleBlockWidth);
    pair.first = hn::GetLane(hn::MinOfLanes(d, hn::Min(topsLeft, topsRight)));
    pair.last = hn::GetLane(hn::MaxOfLanes(d, hn::Max(bottomsLeft, bottomsRight)));
    if (pair.first > pair.last) return false;
    pair.sharedFirst = hn::GetLane(hn::MaxOfLanes(d, hn::Max(topsLeft, topsRight)));
    pair.sharedLast = hn::GetLane(hn::MinOfLanes(d, hn::Min(bottomsLeft, bottomsRight)));
    return true;
}

// The pair at x0, false when one of its sampled columns has no
// TextureColumns.
bool GatherPair(int32_t x0, const SampleLanes& lanes, const PairSlots& pairSlots, PairColumns& pair) {
    const hn::FixedTag<uint8_t, 16> d;
    const hn::FixedTag<int8_t, 16> di;
    const hn::FixedTag<uint16_t, 8> du;
    const hn::FixedTag<int16_t, 8> d16;
    // The slots 0 .. 6 as bytes, and by them the group counts.
    const auto slotsLeft = hn::BitCast(d, hn::Load(du, reinterpret_cast<const uint16_t*>(lanes.slot + x0)));
    const auto slotsRight =
        hn::BitCast(d, hn::Load(du, reinterpret_cast<const uint16_t*>(lanes.slot + x0 + SampleBlockWidth)));
    const auto groups = LookUpGroup(d, pairSlots.groupsBySlot, hn::ConcatEven(d, slotsRight, slotsLeft));
    if (!hn::AllFalse(di, hn::Lt(hn::BitCast(di, groups), hn::Zero(di)))) return false;
    // The most and the least count of the sampled columns (0 for the others).
    const hn::Half<decltype(d)> dHalf;
    const auto left = hn::BitCast(d16, hn::PromoteTo(du, hn::LowerHalf(dHalf, groups)));
    const auto right = hn::BitCast(d16, hn::PromoteTo(du, hn::UpperHalf(dHalf, groups)));
    const auto most = hn::GetLane(hn::MaxOfLanes(d16, hn::Max(left, right)));
    const auto unsampled = hn::Set(d16, int16_t{MostGroups});
    const auto least =
        hn::GetLane(hn::MinOfLanes(d16, hn::Min(hn::IfThenElse(hn::Eq(left, hn::Zero(d16)), unsampled, left),
                                                hn::IfThenElse(hn::Eq(right, hn::Zero(d16)), unsampled, right))));
    pair.commonGroups = least == most ? most : 0;
    hn::Store(hn::VecFromMask(d, hn::Ne(groups, hn::Zero(d))), d, pair.usual);
    for (int32_t half = 0; half < SamplePairWidth; half += SampleBlockWidth) {
        const auto usual = hn::Ne(hn::Load(d16, lanes.slot + x0 + half), hn::Zero(d16));
        const auto background = hn::Set(d16, static_cast<int16_t>(BackgroundFloorRow));
        hn::Store(hn::IfThenElse(usual, hn::Load(d16, lanes.top + x0 + half), background), d16, pair.textureRow + half);
        hn::Store(hn::IfThenElse(usual, hn::Add(hn::Load(d16, lanes.bottom + x0 + half), hn::Set(d16, int16_t{1})),
                                 background),
                  d16, pair.floorRow + half);
    }
    pair.slot = lanes.slot + x0;
    pair.u = lanes.u + x0;
    pair.slots = &pairSlots;
    pair.v = lanes.v + x0;
    pair.step = lanes.step + x0;
    pair.top = lanes.top + x0;
    pair.bottom = lanes.bottom + x0;
    return true;
}

// The samples of one column at W rows, from the 16-bit coordinates of its
// even rows (lane i: row 2i; the odd rows' are one step more): the texture
// row of each coordinate, v >> 9, goes to the low byte of its lane for an
// even row and to the high byte for an odd one, which puts the rows in
// order. Groups is the count every column has, or 0 to take the column's
// own. Rows past the image's last one hold its pixels in TextureColumns up
// to the last of the groups, so a row held to the image's last row finds
// the same bytes.
template <class D, class V16>
HWY_INLINE hn::Vec<D> TextureRows(D d, V16 even, V16 steps, hn::Vec<D> lastRow) {
    const hn::Repartition<uint16_t, D> d16;
    const V16 odd = hn::Add(even, steps);
    const V16 both = hn::Or(hn::ShiftRight<9>(even), hn::And(hn::ShiftRight<1>(odd), hn::Set(d16, uint16_t{0xFF00})));
    return hn::Min(hn::BitCast(d, both), lastRow);
}

template <int Groups, class D, class V16>
HWY_INLINE void LookUpRows(D d, V16 even, V16 steps, const uint8_t* column, int32_t groups, hn::Vec<D> lastRow,
                           uint8_t* HWY_RESTRICT out) {
    auto rows = TextureRows(d, even, steps, lastRow);
    const int32_t count = Groups != 0 ? Groups : groups;
    auto samples = LookUpGroup(d, column, rows);
    for (int32_t g = 1; g < count; ++g) {
        rows = hn::Sub(rows, hn::Set(d, static_cast<uint8_t>(GroupBytes)));
        samples = hn::Xor(samples, LookUpGroup(d, column + g * GroupBytes, rows));
    }
    hn::Store(samples, d, out);
}

// What the windows of column k of the pair look up with: the step of its
// coordinate a row, the steps of a window's even rows from its first row
// and from one window to the next, its image's last row, and its
// TextureColumns column and group count.
template <class D>
struct ColumnWindows {
    hn::Repartition<uint16_t, D> d16;
    hn::Vec<hn::Repartition<uint16_t, D> > steps, evenSteps, windowSteps;
    hn::Vec<D> lastRow;
    const uint8_t* column = nullptr;
    int32_t groups = 0;
};

template <class D>
HWY_INLINE ColumnWindows<D> WindowsOfColumn(D d, const PairColumns& pair, int32_t k) {
    ColumnWindows<D> at;
    at.steps = hn::Set(at.d16, static_cast<uint16_t>(pair.step[k]));
    at.evenSteps = hn::Mul(hn::Add(hn::Iota(at.d16, 0), hn::Iota(at.d16, 0)), at.steps);
    at.windowSteps = hn::Mul(at.steps, hn::Set(at.d16, static_cast<uint16_t>(hn::Lanes(d))));
    const int16_t slot = pair.slot[k];
    at.lastRow = hn::Set(d, pair.slots->lastRow[slot]);
    at.column = pair.slots->columns[slot] + pair.u[k] * pair.slots->columnBytes[slot];
    at.groups = pair.slots->groups[slot];
    return at;
}

// Column k's windows of W rows, window n from byte n * 16 * W + k * W of
// tiles on: windows 0 .. count - 2 from the pair's first row on, one after
// the other, and the last one from row lastY0, the column's coordinates at
// those rows in starts (as StartsAt gives them).
template <int Groups, class D>
HWY_INLINE void LookUpColumn(D d, const PairColumns& pair, int32_t k, int32_t count, const uint16_t* starts,
                             uint8_t* HWY_RESTRICT tiles) {
    const size_t w = hn::Lanes(d);
    const ColumnWindows<D> at = WindowsOfColumn(d, pair, k);
    uint8_t* out = tiles + k * w;
    auto even = hn::Add(hn::Set(at.d16, starts[k]), at.evenSteps);
    for (int32_t n = 0; n < count - 1; ++n, out += SamplePairWidth * w) {
        LookUpRows<Groups>(d, even, at.steps, at.column, at.groups, at.lastRow, out);
        even = hn::Add(even, at.windowSteps);
    }
    LookUpRows<Groups>(d, hn::Add(hn::Set(at.d16, starts[SamplePairWidth + k]), at.evenSteps), at.steps, at.column,
                       at.groups, at.lastRow, out);
}

#if HWY_TARGET == HWY_AVX3_DL
// On the AVX-512 target with the 64-byte byte permute (which this version
// of the vector library does not offer), LookUpColumn for 64 rows and
// columns of one to four groups: the column's rows, worked out once from
// its groups, then one permute over them gives each window's samples (the
// rows lie below 16 * Groups, as each is held to its image's last row).
template <int Groups>
HWY_NOINLINE void LookUpColumnsByPermute(const PairColumns& pair, int32_t count, const uint16_t* starts,
                                         uint8_t* HWY_RESTRICT tiles) {
    static_assert(Groups >= 1 && Groups * GroupBytes <= WidestWindow);
    const hn::Full512<uint8_t> d;
    const hn::Full512<uint16_t> d16;
    constexpr int32_t w = WidestWindow;
    const __mmask64 groupBytes = Groups * GroupBytes == w ? ~__mmask64{0} : (__mmask64{1} << (Groups * GroupBytes)) - 1;
    const __m512i zero = _mm512_setzero_si512();
    for (int32_t k = 0; k < SamplePairWidth; ++k) {
        const auto at = WindowsOfColumn(d, pair, k);
        // Row 16g + i of the column is the XOR of byte i of its groups 0 .. g.
        const __m512i groups = _mm512_maskz_loadu_epi8(groupBytes, at.column);
        const __m512i twoGroups = _mm512_xor_si512(groups, _mm512_alignr_epi64(groups, zero, 6));
        const __m512i table = _mm512_xor_si512(twoGroups, _mm512_alignr_epi64(twoGroups, zero, 4));
        uint8_t* out = tiles + k * w;
        auto even = hn::Add(hn::Set(d16, starts[k]), at.evenSteps);
        for (int32_t n = 0; n < count - 1; ++n, out += SamplePairWidth * w) {
            _mm512_store_si512(out, _mm512_permutexvar_epi8(TextureRows(d, even, at.steps, at.lastRow).raw, table));
            even = hn::Add(even, at.windowSteps);
        }
        even = hn::Add(hn::Set(d16, starts[SamplePairWidth + k]), at.evenSteps);
        _mm512_store_si512(out, _mm512_permutexvar_epi8(TextureRows(d, even, at.steps, at.lastRow).raw, table));
    }
}
#endif

// Every column's windows, as LookUpColumn gives them.
template <int Groups, class D>
HWY_INLINE void LookUpColumns(D d, const PairColumns& pair, int32_t count, const uint16_t* starts,
                              uint8_t* HWY_RESTRICT tiles) {
#if HWY_TARGET == HWY_AVX3_DL
    if constexpr (Groups >= 1 && Groups * GroupBytes <= WidestWindow && hn::MaxLanes(D()) == WidestWindow) {
        return LookUpColumnsByPermute<Groups>(pair, count, starts, tiles);
    }
#endif
    for (int32_t k = 0; k < SamplePairWidth; ++k) LookUpColumn<Groups>(d, pair, k, count, starts, tiles);
}

// Each column's coordinate at the rows y0 and y1 of the pair, v + (y - top
// + 1) step modulo 2^16: column k's at y0 in starts[k], at y1 in
// starts[16 + k].
HWY_INLINE void StartsAt(const PairColumns& pair, int32_t y0, int32_t y1, uint16_t* HWY_RESTRICT starts) {
    const hn::FixedTag<uint16_t, 8> d;
    const auto* const v = reinterpret_cast<const uint16_t*>(pair.v);
    const auto* const step = reinterpret_cast<const uint16_t*>(pair.step);
    const auto* const top = reinterpret_cast<const uint16_t*>(pair.top);
    for (int32_t half = 0; half < SamplePairWidth; half += SampleBlockWidth) {
        const auto steps = hn::Load(d, step + half);
        const auto tops = hn::Load(d, top + half);
        const auto vs = hn::Load(d, v + half);
        const auto at = [&](int32_t y) { return hn::Sub(hn::Set(d, static_cast<uint16_t>(y + 1)), tops); };
        hn::Store(hn::Add(vs, hn::Mul(at(y0), steps)), d, starts + half);
        hn::Store(hn::Add(vs, hn::Mul(at(y1), steps)), d, starts + SamplePairWidth + half);
    }
}

// Eight columns of W rows (column k from byte k * W of tile on) to eight
// pairs of rows: in each 128-bit block b of pair p, row 16b + 2p of the
// eight columns in the low eight bytes and row 16b + 2p + 1 in the high.
template <class D>
HWY_INLINE void PairsOfRows(D d, const uint8_t* HWY_RESTRICT tile, hn::Vec<D>* pairs) {
    const hn::Repartition<uint16_t, D> d16;
    const hn::Repartition<uint32_t, D> d32;
    const size_t w = hn::Lanes(d);
    hn::Vec<D> c[SampleBlockWidth];
    for (int32_t k = 0; k < SampleBlockWidth; ++k) c[k] = hn::Load(d, tile + k * w);
    hn::Vec<decltype(d16)> a[SampleBlockWidth];
    for (int32_t k = 0; k < SampleBlockWidth; k += 2) {
        a[k] = hn::BitCast(d16, hn::InterleaveLower(d, c[k], c[k + 1]));
        a[k + 1] = hn::BitCast(d16, hn::InterleaveUpper(d, c[k], c[k + 1]));
    }
    // b[0 .. 3]: columns 0 .. 3 of rows 0-1, 2-3, 4-5, 6-7 (and +8 for the
    // upper halves); b[4 .. 7] the same of columns 4 .. 7.
    hn::Vec<decltype(d32)> b[SampleBlockWidth];
    for (int32_t half = 0; half < 2; ++half) {
        const int32_t n = 4 * half;
        b[n] = hn::BitCast(d32, hn::InterleaveLower(d16, a[n], a[n + 2]));
        b[n + 1] = hn::BitCast(d32, hn::InterleaveUpper(d16, a[n], a[n + 2]));
        b[n + 2] = hn::BitCast(d32, hn::InterleaveLower(d16, a[n + 1], a[n + 3]));
        b[n + 3] = hn::BitCast(d32, hn::InterleaveUpper(d16, a[n + 1], a[n + 3]));
    }
    for (int32_t n = 0; n < 4; ++n) {
        pairs[2 * n] = hn::BitCast(d, hn::InterleaveLower(d32, b[n], b[n + 4]));
        pairs[2 * n + 1] = hn::BitCast(d, hn::InterleaveUpper(d32, b[n], b[n + 4]));
    }
}

// The rows of a window of sixteen columns in v, row r + 16b in its 128-bit
// block b, each given to write with its row in the window.
template <class D, class Write>
HWY_INLINE void WriteBlocks(D d, hn::Vec<D> v, int32_t r, const Write& write) {
    if constexpr (hn::MaxLanes(D()) <= GroupBytes) {
        write(r, v);
    } else {
        const hn::Half<D> half;
        WriteBlocks(half, hn::LowerHalf(half, v), r, write);
        WriteBlocks(half, hn::UpperHalf(half, v), r + static_cast<int32_t>(hn::MaxLanes(half)), write);
    }
    static_cast<void>(d);
}

// The rows of the window at y0 from its tile (column k of the pair from
// byte k * W on) into the pair's sixteen columns from pixel: each byte
// its column's sample where it shows the row, else its ceiling or floor
// (the window lies within the screen). AllShown: every column shows every
// row of the window.
template <bool AllShown, class D>
HWY_INLINE void WriteWindow(D d, uint8_t* HWY_RESTRICT pixel, const PairColumns& pair, int32_t y0,
                            const uint8_t* HWY_RESTRICT tile) {
    const hn::Repartition<uint64_t, D> d64;
    const hn::FixedTag<uint8_t, 16> d16;
    const hn::FixedTag<int8_t, 16> di;
    // Each column's first row and last row plus one, from y0, held to
    // -128 .. 127: the same comparisons with the rows 0 .. 63 of a window.
    const hn::FixedTag<int16_t, 8> dRows;
    const hn::FixedTag<int8_t, 8> dHalf;
    const auto windowTop = hn::Set(dRows, static_cast<int16_t>(y0));
    const auto fromWindowTop = [&](const int16_t* rows) HWY_ATTR {
        return hn::Combine(di, hn::DemoteTo(dHalf, hn::Sub(hn::Load(dRows, rows + SampleBlockWidth), windowTop)),
                           hn::DemoteTo(dHalf, hn::Sub(hn::Load(dRows, rows), windowTop)));
    };
    const auto textureRows = fromWindowTop(pair.textureRow);
    const auto floorRows = fromWindowTop(pair.floorRow);
    const auto ceilingBytes = hn::Set(d16, CeilingColour);
    const auto floorBytes = hn::Set(d16, FloorColour);
    // The rows every column shows, sharedFirst .. sharedFirst + sharedRows
    // (none, far below the screen, when there are none).
    const bool anyShared = pair.sharedFirst <= pair.sharedLast;
    const int32_t sharedFirst = anyShared ? pair.sharedFirst : 2 * ScreenHeight;
    const uint32_t sharedRows = anyShared ? static_cast<uint32_t>(pair.sharedLast - pair.sharedFirst) : 0;
    const auto write = [&](int32_t r, hn::Vec<decltype(d16)> samples) HWY_ATTR {
        const int32_t y = y0 + r;
        uint8_t* const at = pixel + y * ScreenWidth;
        if constexpr (AllShown) {
            hn::StoreU(samples, d16, at);
        } else {
            // A row every column shows is written as it stands; one above
            // every column's texture rows (a last window moved up) was
            // written with the background rows.
            if (static_cast<uint32_t>(y - sharedFirst) <= sharedRows) return hn::StoreU(samples, d16, at);
            if (y < pair.first) return;
            const auto row = hn::Set(di, static_cast<int8_t>(r));
            const auto wall = hn::IfThenElse(hn::RebindMask(d16, hn::Gt(floorRows, row)), samples, floorBytes);
            hn::StoreU(hn::IfThenElse(hn::RebindMask(d16, hn::Gt(textureRows, row)), ceilingBytes, wall), d16, at);
        }
    };
    const size_t w = hn::Lanes(d);
    hn::Vec<D> left[SampleBlockWidth], right[SampleBlockWidth];
    PairsOfRows(d, tile, left);
    PairsOfRows(d, tile + SampleBlockWidth * w, right);
    for (int32_t p = 0; p < SampleBlockWidth; ++p) {
        const auto l = hn::BitCast(d64, left[p]);
        const auto r = hn::BitCast(d64, right[p]);
        WriteBlocks(d, hn::BitCast(d, hn::InterleaveLower(d64, l, r)), 2 * p, write);
        WriteBlocks(d, hn::BitCast(d, hn::InterleaveUpper(d64, l, r)), 2 * p + 1, write);
    }
}

// The pair at x0 in windows of W rows from the first row a column shows to
// the last, the last window moved up to end at the last row, or to start at
// row 0 (a row of two windows is written twice, the same bytes). Each
// column's coordinate before a window's row y0 is v + (y0 - top) step
// modulo 2^16; on rows a column does not show, that is only a look-up
// inside its column that is not written.
template <int Groups, class D>
void SamplePairWindows(D d, uint8_t* FrameBuffer, int32_t x0, const PairColumns& pair) {
    const int32_t w = static_cast<int32_t>(hn::Lanes(d));
    HWY_ALIGN uint8_t tiles[SamplePairWidth * (ScreenHeight + WidestWindow)];
    const int32_t count = (pair.last - pair.first) / w + 1;
    const int32_t lastY0 = std::max(0, pair.last - (w - 1));
    alignas(16) uint16_t starts[2 * SamplePairWidth];
    StartsAt(pair, pair.first, lastY0, starts);
    LookUpColumns<Groups>(d, pair, count, starts, tiles);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t y0 = n == count - 1 ? lastY0 : pair.first + n * w;
        const uint8_t* const tile = tiles + n * SamplePairWidth * w;
        if (y0 >= pair.sharedFirst && y0 + w - 1 <= pair.sharedLast) {
            WriteWindow<true>(d, FrameBuffer + x0, pair, y0, tile);
        } else {
            WriteWindow<false>(d, FrameBuffer + x0, pair, y0, tile);
        }
    }
}

// The windows of the least vector that covers the pair's rows, or of the
// widest.
template <int Groups>
void SamplePairBy(uint8_t* FrameBuffer, int32_t x0, const PairColumns& pair) {
    const int32_t span = pair.last - pair.first + 1;
    const hn::CappedTag<uint8_t, 16> d16;
    const hn::CappedTag<uint8_t, 32> d32;
    const hn::CappedTag<uint8_t, WidestWindow> widest;
    if (span <= 16 || hn::MaxLanes(widest) <= 16) return SamplePairWindows<Groups>(d16, FrameBuffer, x0, pair);
    if (span <= 32 || hn::MaxLanes(widest) <= 32) return SamplePairWindows<Groups>(d32, FrameBuffer, x0, pair);
    SamplePairWindows<Groups>(widest, FrameBuffer, x0, pair);
}

// Rows first .. last of the sixteen columns from pixel on, all on one side
// of the texture rows of the sampled columns (usual): above them when above
// is true, else below. A sampled column shows ceiling above its texture
// rows and floor below them, one not sampled ceiling above
// BackgroundFloorRow and floor from it on.
void WriteBackgroundRows(uint8_t* pixel, const uint8_t* usual, int32_t first, int32_t last, bool above) {
    const hn::FixedTag<uint8_t, 16> d;
    const auto ceilingBytes = hn::Set(d, CeilingColour);
    const auto floorBytes = hn::Set(d, FloorColour);
    const auto sampled = hn::MaskFromVec(hn::Load(d, usual));
    const auto mixed =
        above ? hn::IfThenElse(sampled, ceilingBytes, floorBytes) : hn::IfThenElse(sampled, floorBytes, ceilingBytes);
    const auto upper = above ? ceilingBytes : mixed;
    const auto lower = above ? mixed : floorBytes;
    const int32_t split = std::clamp(BackgroundFloorRow, first, std::max(first, last + 1));
    for (int32_t y = first; y < split; ++y) hn::StoreU(upper, d, pixel + y * ScreenWidth);
    for (int32_t y = split; y <= last; ++y) hn::StoreU(lower, d, pixel + y * ScreenWidth);
}

// The pair's rows bandFirst .. bandLast, its texture rows among them.
void SamplePair(uint8_t* FrameBuffer, int32_t x0, const PairColumns& pair, int32_t bandFirst, int32_t bandLast) {
    WriteBackgroundRows(FrameBuffer + x0, pair.usual, bandFirst, pair.first - 1, true);
    WriteBackgroundRows(FrameBuffer + x0, pair.usual, pair.last + 1, bandLast, false);
    switch (pair.commonGroups) {
    case 1: return SamplePairBy<1>(FrameBuffer, x0, pair);
    case 2: return SamplePairBy<2>(FrameBuffer, x0, pair);
    case 3: return SamplePairBy<3>(FrameBuffer, x0, pair);
    case 4: return SamplePairBy<4>(FrameBuffer, x0, pair);
    default: return SamplePairBy<0>(FrameBuffer, x0, pair);
    }
}

// Every byte of the frame: the rows above every pair's texture rows and
// above the background's floor are ceiling, and those below them and in
// the background's floor are floor, by whole rows; the band between them
// pair by pair.
void SampleBlocksKernel(uint8_t* FrameBuffer, const SampleLanes& lanes, const SlotSampling* slots) {
    constexpr int32_t Pairs = ScreenWidth / SamplePairWidth;
    PairSlots pairSlots;
    PreparePairSlots(slots, pairSlots);
    PairColumns pairs[Pairs];
    bool sampled[Pairs];
    int32_t bandFirst = BackgroundFloorRow;
    int32_t bandLast = BackgroundFloorRow - 1;
    for (int32_t p = 0; p < Pairs; ++p) {
        sampled[p] = RowsOfPair(p * SamplePairWidth, lanes, pairs[p]);
        if (!sampled[p]) continue;
        bandFirst = std::min(bandFirst, pairs[p].first);
        bandLast = std::max(bandLast, pairs[p].last);
    }
    FillBytes(FrameBuffer, CeilingColour, static_cast<size_t>(bandFirst) * ScreenWidth);
    FillBytes(FrameBuffer + (bandLast + 1) * ScreenWidth, FloorColour,
              static_cast<size_t>(LastScreenRow - bandLast) * ScreenWidth);
    alignas(16) const uint8_t noneSampled[SamplePairWidth] = {};
    for (int32_t p = 0; p < Pairs; ++p) {
        const int32_t x0 = p * SamplePairWidth;
        if (!sampled[p]) {
            WriteBackgroundRows(FrameBuffer + x0, noneSampled, bandFirst, bandLast, true);
        } else if (GatherPair(x0, lanes, pairSlots, pairs[p])) {
            SamplePair(FrameBuffer, x0, pairs[p], bandFirst, bandLast);
        } else {
            column_samples::SampleBlockReference(FrameBuffer, x0, lanes, slots);
            column_samples::SampleBlockReference(FrameBuffer, x0 + SampleBlockWidth, lanes, slots);
        }
    }
}

#endif

}  // namespace
}  // namespace wallview::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace wallview {

HWY_EXPORT(SampleBlocksKernel);

void SampleBlocksOnTarget(uint8_t* FrameBuffer, const column_samples::SampleLanes& lanes,
                          const column_samples::SlotSampling* slots) {
    WALLVIEW_KERNEL(SampleBlocksKernel)(FrameBuffer, lanes, slots);
}

}  // namespace wallview
#endif
