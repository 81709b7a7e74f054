// The plain form of the column pass's sampling.
#include "render/reference/samples_reference.h"

#include <algorithm>
#include <cstring>

namespace column_samples {

namespace {

void FillRows(uint8_t* FrameBuffer, int32_t x, int32_t first, int32_t end, uint8_t colour) {
    for (int32_t y = first; y < end; ++y) *PixelAt(FrameBuffer, x, y) = colour;
}

// Column x: its texture rows' samples, ceiling on rows ceilingFrom .. up to
// its first texture row and floor from the row after its last up to
// floorEnd; a column not sampled has no texture rows and meets the
// background's floor at BackgroundFloorRow.
void DrawColumn(uint8_t* FrameBuffer, int32_t x, const SampleLanes& lanes, const SlotSampling* slots,
                int32_t ceilingFrom, int32_t floorEnd) {
    const bool usual = lanes.slot[x] != NoSlot;
    const int32_t top = usual ? lanes.top[x] : BackgroundFloorRow;
    const int32_t bottom = usual ? lanes.bottom[x] : BackgroundFloorRow - 1;
    FillRows(FrameBuffer, x, ceilingFrom, top, CeilingColour);
    const SlotSampling& slot = slots[lanes.slot[x]];
    const uint8_t* const source = slot.data + ImageHeaderBytes + lanes.u[x];
    uint16_t v = static_cast<uint16_t>(lanes.v[x]);
    const uint16_t step = static_cast<uint16_t>(lanes.step[x]);
    const uint32_t lastRow = static_cast<uint32_t>(slot.lastRow);
    for (int32_t y = top; y <= bottom; ++y) {
        v = static_cast<uint16_t>(v + step);
        *PixelAt(FrameBuffer, x, y) = source[std::min<uint32_t>(v >> 9, lastRow) * slot.width];
    }
    FillRows(FrameBuffer, x, bottom + 1, floorEnd, FloorColour);
}

}  // namespace

void SampleBlockReference(uint8_t* FrameBuffer, int32_t x0, const SampleLanes& lanes, const SlotSampling* slots) {
    for (int32_t x = x0; x < x0 + SampleBlockWidth; ++x) DrawColumn(FrameBuffer, x, lanes, slots, 0, ScreenHeight);
}

// The same bytes as SampleBlockReference on every block: the background by
// whole rows first, then per column only what differs from it.
void SampleBlocksReference(uint8_t* FrameBuffer, const SampleLanes& lanes, const SlotSampling* slots) {
    std::memset(FrameBuffer, CeilingColour, static_cast<size_t>(BackgroundFloorRow) * ScreenWidth);
    std::memset(PixelAt(FrameBuffer, 0, BackgroundFloorRow), FloorColour,
                static_cast<size_t>(ScreenHeight - BackgroundFloorRow) * ScreenWidth);
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        DrawColumn(FrameBuffer, x, lanes, slots, BackgroundFloorRow, BackgroundFloorRow);
    }
}

}  // namespace column_samples
