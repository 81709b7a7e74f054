// The column pass's sampling kernels, one per vector target, behind the
// target chosen for the process.
#pragma once
#include <cstdint>

#include "render/reference/samples_reference.h"

namespace wallview {

// Every block of the screen, the bytes SampleBlocksReference gives, on the
// chosen target: pairs of neighbouring blocks whose columns all have their
// TextureColumns are looked up by byte shuffles, as many rows of a column
// at a time as a vector has bytes, and written sixteen bytes a row; other
// pairs take the plain form.
void SampleBlocksOnTarget(uint8_t* FrameBuffer, const column_samples::SampleLanes& lanes,
                          const column_samples::SlotSampling* slots);

}  // namespace wallview
