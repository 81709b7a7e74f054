// Reading the six texture images.
#pragma once
#include <cstdint>

#include "world/textures.h"

// Fills slots 1..6 from the files "r1".."r6" (buffers from the heap).
void LoadTextures(TextureSet& textures);
// Reads the whole file (at most capacity bytes) into buffer.
void LoadFileToBuffer(const char* name, uint8_t* buffer, uint16_t capacity);
