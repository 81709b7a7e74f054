// The orders of vector lanes that bring a set of them to the front, for
// the kernels that pack the chosen lanes of a vector together (the vector
// library's own packing copies a table of its own to the stack on every
// call on some targets).
#pragma once
#include <cstdint>

namespace wallview {

// For each set of up to eight lanes (bit i for lane i), the lanes of the
// set in order, then the others: the order that brings the set to the
// front. The first n entries of a set of lanes below n are all below n.
struct LaneOrders {
    uint8_t of[256][8] = {};
    constexpr LaneOrders() {
        for (int32_t set = 0; set < 256; ++set) {
            int32_t n = 0;
            for (int32_t lane = 0; lane < 8; ++lane) {
                if ((set >> lane) & 1) of[set][n++] = static_cast<uint8_t>(lane);
            }
            for (int32_t lane = 0; lane < 8; ++lane) {
                if (!((set >> lane) & 1)) of[set][n++] = static_cast<uint8_t>(lane);
            }
        }
    }
};
// In static storage: a table the compiler would otherwise copy to the
// stack on every use.
inline constexpr LaneOrders Orders;

}  // namespace wallview
