// The plain form of the column pass's sampling.
#include "render/reference/samples_reference.h"

#include <algorithm>

namespace column_samples {

void SampleBlockReference(uint8_t* FrameBuffer, int32_t x0, const SampleLanes& lanes, const SlotSampling* slots) {
    for (int32_t x = x0; x < x0 + SampleBlockWidth; ++x) {
        const bool usual = lanes.slot[x] != NoSlot;
        const int32_t top = usual ? lanes.top[x] : BackgroundFloorRow;
        const int32_t bottom = usual ? lanes.bottom[x] : BackgroundFloorRow - 1;
        for (int32_t y = 0; y < top; ++y) *PixelAt(FrameBuffer, x, y) = CeilingColour;
        const SlotSampling& slot = slots[lanes.slot[x]];
        const uint8_t* const source = slot.data + ImageHeaderBytes + lanes.u[x];
        uint16_t v = static_cast<uint16_t>(lanes.v[x]);
        const uint16_t step = static_cast<uint16_t>(lanes.step[x]);
        const uint32_t lastRow = static_cast<uint32_t>(slot.lastRow);
        for (int32_t y = top; y <= bottom; ++y) {
            v = static_cast<uint16_t>(v + step);
            *PixelAt(FrameBuffer, x, y) = source[std::min<uint32_t>(v >> 9, lastRow) * slot.width];
        }
        for (int32_t y = bottom + 1; y < ScreenHeight; ++y) *PixelAt(FrameBuffer, x, y) = FloorColour;
    }
}

void SampleBlocksReference(uint8_t* FrameBuffer, const SampleLanes& lanes, const SlotSampling* slots) {
    for (int32_t x0 = 0; x0 < ScreenWidth; x0 += SampleBlockWidth) {
        SampleBlockReference(FrameBuffer, x0, lanes, slots);
    }
}

}  // namespace column_samples
