// Each slot's image by columns, made once its pixels are read.
#include "world/textures.h"

#include <algorithm>

namespace {

constexpr uint32_t ImageHeaderBytes = 4;
constexpr uint32_t MostColumns = 256;
constexpr uint32_t GroupRows = 16;

void MakeSlotColumns(const TextureSlot& slot, uint16_t capacity, TextureColumns& columns) {
    // Cleared before the checks, so a slot that fails one is left empty and not with an earlier
    // image's columns.
    columns = TextureColumns{};
    const uint32_t width = slot.width;
    const uint32_t height = slot.height;
    if (slot.data == nullptr || width == 0 || height == 0 || width > MostColumns) return;
    // In 32 bits the sum cannot wrap: it is at most 256 * 65535 plus the header.
    if (ImageHeaderBytes + width * height > capacity) return;
    const uint32_t lastRow = std::min<uint32_t>(height - 1, 127);
    // A height of 100 gives lastRow 99 and 7 groups, so 112 rows, of which 100 to 111 repeat row
    // 99.
    const uint32_t groups = lastRow / GroupRows + 1;
    columns.image = slot.data;
    columns.width = slot.width;
    columns.height = slot.height;
    columns.groups = static_cast<uint16_t>(groups);
    columns.bytes.assign(static_cast<size_t>(width) * groups * GroupRows, 0);
    const uint8_t* const pixels = slot.data + ImageHeaderBytes;
    for (uint32_t u = 0; u < width; ++u) {
        uint8_t* const column = columns.bytes.data() + static_cast<size_t>(u) * groups * GroupRows;
        for (uint32_t r = 0; r < groups * GroupRows; ++r) {
            const uint8_t pixel = pixels[std::min(r, height - 1) * width + u];
            // Taken from the image, not from the stored bytes, so column bytes 35, 19 and 3 XORed
            // together give back row 35.
            const uint8_t above = r >= GroupRows ? pixels[std::min(r - GroupRows, height - 1) * width + u] : 0;
            column[r] = static_cast<uint8_t>(pixel ^ above);
        }
    }
}

}  // namespace

void MakeTextureColumns(TextureSet& textures) {
    for (int s = 1; s <= 6; ++s) MakeSlotColumns(textures.TextureTable[s], TextureCapacity(s), textures.columns[s]);
}
