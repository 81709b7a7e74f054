// The six texture images "r1".."r6", read once at start-up into buffers of
// fixed size (12000 bytes for slot 3, 10000 for the others). Each file is two
// little-endian words, width - 1 and height - 1, then the pixels row by row.
// A slot whose file cannot be opened, is empty or too short for the size
// words is left zero-filled (a 1 x 1 image of colour 0); a file longer than
// its buffer is cut to the buffer's size. A file that reads shorter than its
// size says (cut while it is read, a special file) is such a short file:
// what it delivered is loaded, the rest stays 0.
#include "display/textures.h"

#include <cstring>

#include "display/text.h"
#include "platform/pc.h"

namespace {

constexpr uint32_t HeaderBytes = 4;

uint16_t WordAt(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

void LoadFileToBuffer(const char* name, uint8_t* buffer, uint16_t capacity) {
    std::memset(buffer, 0, capacity);

    DosFile file;
    uint16_t result = FileOpen(file, name, 1);
    if (result != 0) {
        char message[256];
        std::strcpy(message, "HATA (");
        std::strcat(message, NumberText(static_cast<float>(result & 0xFF)).text);
        std::strcat(message, ")");
        DrawTextAtCurrentPosition(message);
        return;
    }

    uint32_t size = 0;
    result = FileSize(file, size);
    if (result != 0) RunError(static_cast<uint8_t>(result));
    uint32_t count = size < capacity ? size : capacity;
    uint32_t delivered = 0;
    result = FileRead(file, buffer, count, capacity, &delivered);
    if (result != 0) RunError(static_cast<uint8_t>(result));
    result = FileClose(file);
    if (result != 0) RunError(static_cast<uint8_t>(result));

    // Without both size words there is no image: keep the slot blank.
    if (delivered < HeaderBytes) std::memset(buffer, 0, capacity);
}

void LoadTextures(TextureSet& textures) {
    for (int s = 1; s <= 6; ++s) {
        TextureSlot& slot = textures.TextureTable[s];
        uint16_t capacity = TextureCapacity(s);
        slot.data = static_cast<uint8_t*>(GetMem(capacity));

        char name[256];
        std::strcpy(name, "r");
        std::strcat(name, NumberText(static_cast<float>(s)).text);
        LoadFileToBuffer(name, slot.data, capacity);

        slot.width = static_cast<uint16_t>(WordAt(slot.data) + 1);
        slot.height = static_cast<uint16_t>(WordAt(slot.data + 2) + 1);
    }
    MakeTextureColumns(textures);
}
