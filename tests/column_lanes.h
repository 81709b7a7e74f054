// Filling the column pass's sampling lanes by hand, for the tests that
// compare the sampling paths with the plain form.
#pragma once
#include <cstdint>

#include "render/column_samples.h"

// Column x sampled from slot at texture column u on rows top .. bottom,
// from the vertical coordinate v with step.
inline void SetSampledColumn(column_samples::SampleLanes& lanes, int32_t x, int top, int bottom, uint16_t v, int step,
                             int u, int16_t slot) {
    lanes.top[x] = static_cast<int16_t>(top);
    lanes.bottom[x] = static_cast<int16_t>(bottom);
    lanes.v[x] = static_cast<int16_t>(v);
    lanes.step[x] = static_cast<int16_t>(step);
    lanes.u[x] = static_cast<int16_t>(u);
    lanes.slot[x] = slot;
}
