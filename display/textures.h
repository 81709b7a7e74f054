// The six texture images and their sizes.
#pragma once
#include <cstdint>

struct TextureSlot {
    uint8_t* data;
    uint16_t width;
    uint16_t height;
};

// Slots 1..6; [0] unused.
extern TextureSlot TextureTable[7];

// Bytes of each slot's buffer.
inline uint16_t TextureCapacity(int slot) { return slot == 3 ? 12000 : 10000; }

void LoadTextures();
// Reads the whole file (at most capacity bytes) into buffer.
void LoadFileToBuffer(const char* name, uint8_t* buffer, uint16_t capacity);
