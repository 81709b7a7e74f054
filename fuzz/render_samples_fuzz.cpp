// Fuzz target: the column pass's sampling of blocks on every vector target
// this machine runs, each against the plain reference form, byte for byte,
// over six texture images and the lanes of 320 columns made from the input
// (any sizes within the slots' buffers, images whose TextureColumns were
// made from an earlier image, any coordinates, steps, texture columns, rows
// and slots). A difference, or a read or write outside a buffer, stops the
// run.
//
// Input, read from the front (missing bytes read as 0):
//   six times: width word (1 + mod 300), height byte (1 + value), pixel seed
//              byte, flags byte (bit 0: the image then shortened by half, its
//              TextureColumns made from the whole)
//   frame seed byte
//   per column, 320 times: a kind byte; 0: the column before it again, one
//     row lower or higher at both ends as bits 0..1 of its top say, its
//     coordinate on by its step; 1 mod 4: not sampled; else top byte
//     (mod 200), rows byte (1 + value, cut at the screen's foot), v word,
//     step word, texture column word (mod the width), slot byte (1 + mod 6)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/screen.h"
#include "common/vector_target.h"
#include "fuzz/harness.h"
#include "render/column_samples.h"
#include "render/reference/samples_reference.h"
#include "world/textures.h"

namespace {

using namespace column_samples;

uint8_t Scramble(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
}

struct Textures {
    TextureSet set;
    std::vector<uint8_t> buffers[7];
    SlotSampling slots[7];
};

void MakeTextures(fuzz::Reader& in, Textures& textures) {
    bool shorten[7] = {};
    for (int slot = 1; slot <= 6; ++slot) {
        const uint32_t width = 1 + in.Word() % 300;
        uint32_t height = 1 + in.Byte();
        uint32_t state = in.Byte();
        shorten[slot] = (in.Byte() & 1) != 0;
        // Within the slot's buffer: the sampling of blocks takes only images
        // that lie wholly in their buffers.
        while (4 + width * height > TextureCapacity(slot) && height > 1) --height;
        std::vector<uint8_t>& buffer = textures.buffers[slot];
        buffer.assign(TextureCapacity(slot), 0);
        for (uint8_t& byte : buffer) byte = Scramble(state);
        textures.set.TextureTable[slot] =
            TextureSlot{buffer.data(), static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    }
    MakeTextureColumns(textures.set);
    for (int slot = 1; slot <= 6; ++slot) {
        TextureSlot& texture = textures.set.TextureTable[slot];
        if (shorten[slot] && texture.height > 1) texture.height = static_cast<uint16_t>(texture.height / 2);
    }
    PrepareNoSlot(textures.slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures.set, slot, textures.slots[slot]);
}

// Column x as the one before it, moved by a row at either end.
void RepeatColumn(SampleLanes& lanes, int32_t x) {
    if (x == 0 || lanes.slot[x - 1] == NoSlot) return;
    const int32_t top = lanes.top[x - 1] + (lanes.top[x - 1] & 1 ? 1 : -1);
    const int32_t bottom = lanes.bottom[x - 1] + (lanes.top[x - 1] & 2 ? 1 : -1);
    if (top < 0 || bottom > ScreenHeight - 1 || top > bottom) return;
    lanes.top[x] = static_cast<int16_t>(top);
    lanes.bottom[x] = static_cast<int16_t>(bottom);
    lanes.v[x] = static_cast<int16_t>(lanes.v[x - 1] + lanes.step[x - 1]);
    lanes.step[x] = lanes.step[x - 1];
    lanes.u[x] = lanes.u[x - 1];
    lanes.slot[x] = lanes.slot[x - 1];
}

void MakeLanes(fuzz::Reader& in, const Textures& textures, SampleLanes& lanes) {
    ClearLanes(lanes);
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        const uint8_t kind = in.Byte();
        if (kind == 0) {
            RepeatColumn(lanes, x);
            continue;
        }
        if (kind % 4 == 1) continue;
        const int32_t top = in.Byte() % ScreenHeight;
        const int32_t bottom = std::min<int32_t>(ScreenHeight - 1, top + in.Byte());
        const uint16_t v = in.Word();
        const uint16_t step = in.Word();
        const uint16_t u = in.Word();
        const int16_t slot = static_cast<int16_t>(1 + in.Byte() % 6);
        const SlotSampling& sampling = textures.slots[slot];
        if (sampling.data == nullptr || !sampling.imageFits) continue;
        lanes.top[x] = static_cast<int16_t>(top);
        lanes.bottom[x] = static_cast<int16_t>(bottom);
        lanes.v[x] = static_cast<int16_t>(v);
        lanes.step[x] = static_cast<int16_t>(step);
        lanes.u[x] = static_cast<int16_t>(u % sampling.width);
        lanes.slot[x] = slot;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    static Textures textures;
    textures = Textures{};
    MakeTextures(in, textures);
    uint32_t state = in.Byte();
    static SampleLanes lanes;
    MakeLanes(in, textures, lanes);

    std::vector<uint8_t> frame(ScreenWidth * ScreenHeight);
    for (uint8_t& byte : frame) byte = Scramble(state);
    std::vector<uint8_t> expected = frame;
    SampleBlocksReference(expected.data(), lanes, textures.slots);
    for (const VectorTarget& target : AvailableVectorTargets()) {
        std::string error;
        if (!ChooseVectorTarget(target.name, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        std::vector<uint8_t> sampled = frame;
        SampleBlocks(sampled.data(), lanes, textures.slots);
        for (size_t i = 0; i < sampled.size(); ++i) {
            if (sampled[i] != expected[i]) {
                std::fprintf(stderr, "target %s: pixel (%zu, %zu) is %u, the reference gives %u\n", target.name.c_str(),
                             i % ScreenWidth, i / ScreenWidth, sampled[i], expected[i]);
                std::abort();
            }
        }
    }
    return 0;
}
