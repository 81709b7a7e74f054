// The column pass's texture sampling, as the frame calls it: each texture
// slot prepared once per call, the usual columns sampled in blocks of eight
// on the chosen vector target, and the columns sampled one by one. The
// lanes and slots are those of render/reference/samples_reference.h.
#pragma once
#include <cstdint>

#include "common/screen.h"
#include "render/reference/samples_reference.h"
#include "world/textures.h"

namespace column_samples {

void PrepareSlot(const TextureSet& textures, int slot, SlotSampling& sampling);
// The slot of columns not sampled in blocks: one image of one pixel, 0, by
// rows and by columns.
void PrepareNoSlot(SlotSampling& sampling);

// Every column not sampled.
void ClearLanes(SampleLanes& lanes);

// Every block of the screen (x0 = 0, 8, .. 312), sampled from the first row
// any of its columns has to the last: each row's samples replace the frame's
// bytes on the columns whose texture rows include it and leave the others as
// they are, the bytes of SampleBlocksReference on every target.
void SampleBlocks(uint8_t* FrameBuffer, const SampleLanes& lanes, const SlotSampling* slots);

// Texture rows top .. top + rows - 1 of column c, sampled at texture column
// u from the vertical coordinate v (the step is added before each sample),
// one pixel at a time.
void SampleColumn(uint8_t* FrameBuffer, int16_t c, int16_t top, int32_t rows, const SlotSampling& slot, int32_t u,
                  uint16_t v, uint16_t step);

}  // namespace column_samples
