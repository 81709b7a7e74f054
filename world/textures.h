// The six texture images: slot s (1..6) holds image file "rs" in a buffer
// of TextureCapacity(s) bytes, two size words and then the pixels.
#pragma once
#include <cstdint>
#include <vector>

struct TextureSlot {
    uint8_t* data = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
};

// A slot's image by columns, for the column pass to look texture rows up
// sixteen at a time: per texture column, groups of 16 rows covering rows
// 0 .. lastRow (the image's last row, or 127 if that is less), row r holding
// image row min(r, height - 1), each group stored XORed with the one before
// it (the first as it stands), so that the groups a row lies in and beyond
// cancel out in a look-up. Made for an image of at most 256 columns that
// lies wholly inside its slot's buffer; empty otherwise. It belongs to the
// image it was made from (image, width, height), and must be made again
// when those pixels change.
struct TextureColumns {
    const uint8_t* image = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t groups = 0;         // groups of 16 rows a column has
    std::vector<uint8_t> bytes;  // column u from byte u * 16 * groups
};

struct TextureSet {
    TextureSlot TextureTable[7] = {};  // slots 1..6; [0] unused
    TextureColumns columns[7] = {};    // made from TextureTable by MakeTextureColumns
};

// The columns of every slot from its present image.
void MakeTextureColumns(TextureSet& textures);

// Bytes of each slot's buffer.
inline uint16_t TextureCapacity(int slot) { return slot == 3 ? 12000 : 10000; }
