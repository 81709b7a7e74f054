// Filling the column pass's sampling lanes by hand, for the tests that
// compare the sampling paths with the plain form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

// Where a sampled frame differs from the expected one: "" when nowhere,
// else how many pixels and the first of them.
inline std::string FrameDifference(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& expected) {
    int differing = 0, first = -1;
    for (int i = 0; i < static_cast<int>(frame.size()); ++i) {
        if (frame[i] != expected[i]) {
            if (first < 0) first = i;
            ++differing;
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " pixels differ, the first at (" + std::to_string(first % 320) + ", " +
           std::to_string(first / 320) + ")";
}
