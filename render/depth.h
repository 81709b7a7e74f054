// The column depth buffer: the nearest wall of each of the 320 columns.
#pragma once
#include <cstdint>

#include "common/screen.h"
#include "world/world.h"

constexpr float EmptyDepth = 1e10f;

struct DepthEntry {
    float depth = EmptyDepth;
    int16_t wall = 0;
};

// Indexed by relative column c + 160 (c = -160 .. 159).
struct alignas(64) DepthBuffer {
    DepthEntry entries[ScreenWidth] = {};

    DepthEntry& operator[](int32_t x) { return entries[x]; }
    const DepthEntry& operator[](int32_t x) const { return entries[x]; }
    DepthEntry* begin() { return entries; }
    DepthEntry* end() { return entries + ScreenWidth; }
};

void ClearDepthBuffer(DepthBuffer& DepthBuffer);
// Enters wall w (prepared this frame or not) over the span it projects to.
void FillDepthForWall(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, int16_t w);
// The vector lanes FillDepthBuffer works in: the widest this machine has,
// or the 128-bit ones every machine it runs on has. Both give the same
// entries.
enum class DepthLanes { Widest, Narrow };
// The order FillDepthBuffer enters the walls in: index order, straight
// over every span, or nearest walls first, leaving out what is hidden
// already; Chosen takes index order when the spans are few columns in all.
// Every order gives the same entries.
enum class DepthOrder { Chosen, Index, NearestFirst };
// The same entries as ClearDepthBuffer and then FillDepthForWall for
// w = 1 .. wallCount.
void FillDepthBuffer(DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                     DepthLanes choice = DepthLanes::Widest, DepthOrder order = DepthOrder::Chosen);

// The depth in view Y at which relative columns c0 .. c0 + count - 1 meet
// the wall: on the constant-X line through viewX2 when constantX, else on
// the wall's supporting line.
void WallDepths(const WallRecord& wall, const SceneState& scene, bool constantX, int32_t c0, int32_t count,
                float* depths);
