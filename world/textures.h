// The six texture images: slot s (1..6) holds image file "rs" in a buffer
// of TextureCapacity(s) bytes, two size words and then the pixels.
#pragma once
#include <cstdint>

struct TextureSlot {
    uint8_t* data = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
};

struct TextureSet {
    TextureSlot TextureTable[7] = {};  // slots 1..6; [0] unused
};

// Bytes of each slot's buffer.
inline uint16_t TextureCapacity(int slot) { return slot == 3 ? 12000 : 10000; }
