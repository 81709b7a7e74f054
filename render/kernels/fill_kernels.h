// A run of bytes set to one value on the chosen vector target: the same
// bytes as std::memset, written in whole vectors from the first vector
// boundary on, which is faster for a picture's rows than the library's.
#pragma once
#include <cstddef>
#include <cstdint>

void FillBytes(uint8_t* to, uint8_t value, std::size_t count);
