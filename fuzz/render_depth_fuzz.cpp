// Fuzz target: the depth fill on every vector target this machine runs,
// in both orders and the one the frame picks, against the plain fill
// (ClearDepthBuffer, then FillDepthForWall for every wall): any difference
// in a depth's bits or a column's wall aborts. Walls come from map points
// prepared for the viewer, and any of their fields may then be overwritten
// with raw bits (NaN, infinities, the constant-X slope, spans anywhere in
// the 16-bit range). The map points prepared all at once on every target
// must give the records PrepareWall gives wall by wall, to the byte.
//
// Input, read from the front (missing bytes read as 0):
//   playerX, playerY (sign byte + word each, within 400), focalLength
//   (word, within 4000), view angle word (mod 361), wall count word
//   (mod 251), then for each wall: four bytes of map points
//   (times 1.25) and an override byte: bit 0 screenX1 and bit 1 screenX2
//   from a word each, bit 2 depthBase, bit 3 depthStep, bit 4 lineSlope
//   (bit 7 set: the constant-X slope, no bits read), bit 5 viewX2 from four
//   bytes of raw float bits each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/vector_target.h"
#include "fuzz/harness.h"
#include "render/depth.h"
#include "render/prepare.h"
#include "world/world.h"

namespace {

World world;
SceneState scene;
// The walls' map points, and the records PrepareWall makes of them.
World mapPoints;
World prepared;

float RawFloat(fuzz::Reader& in) {
    uint32_t bits = in.Word();
    bits |= static_cast<uint32_t>(in.Word()) << 16;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ReadWall(fuzz::Reader& in, WallRecord& wall) {
    wall = WallRecord{};
    wall.mapX1 = 1.25f * in.Byte();
    wall.mapY1 = 1.25f * in.Byte();
    wall.mapX2 = 1.25f * in.Byte();
    wall.mapY2 = 1.25f * in.Byte();
    const int16_t w = static_cast<int16_t>(&wall - world.WallTable);
    mapPoints.WallTable[w] = wall;
    PrepareWall(wall, scene);
    prepared.WallTable[w] = wall;
    const uint8_t overrides = in.Byte();
    if (overrides & 1) wall.screenX1 = static_cast<int16_t>(in.Word());
    if (overrides & 2) wall.screenX2 = static_cast<int16_t>(in.Word());
    if (overrides & 4) wall.depthBase = RawFloat(in);
    if (overrides & 8) wall.depthStep = RawFloat(in);
    if (overrides & 16) wall.lineSlope = (overrides & 128) ? SentinelSlope : RawFloat(in);
    if (overrides & 32) wall.viewX2 = RawFloat(in);
}

// Every record PrepareWalls leaves on the chosen target, from the map
// points alone, as PrepareWall leaves it.
void ExpectPreparedAsOneByOne(const std::string& target) {
    World all = mapPoints;
    PrepareWalls(all, scene);
    for (int16_t w = 1; w <= all.wallCount; ++w) {
        if (std::memcmp(&all.WallTable[w], &prepared.WallTable[w], sizeof(WallRecord)) != 0) {
            std::fprintf(stderr, "%s: wall %d of %d prepared all at once differs from the plain preparation\n",
                         target.c_str(), w, all.wallCount);
            std::abort();
        }
    }
}

void ExpectSame(const DepthBuffer& filled, const DepthBuffer& expected, const std::string& what) {
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        if (std::memcmp(&filled[x].depth, &expected[x].depth, sizeof(float)) != 0 ||
            filled[x].wall != expected[x].wall) {
            std::fprintf(stderr, "%s: column %d holds wall %d at %a, the plain fill wall %d at %a\n", what.c_str(),
                         x - CentreColumn, filled[x].wall, filled[x].depth, expected[x].wall, expected[x].depth);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader in(data, size);
    scene = SceneState{};
    scene.playerX = static_cast<float>(in.Signed(400.0));
    scene.playerY = static_cast<float>(in.Signed(400.0));
    scene.focalLength = static_cast<float>(in.Magnitude(4000.0));
    scene.viewAngle = static_cast<int16_t>(in.Word() % 361);
    world.wallCount = static_cast<int16_t>(in.Word() % (MaxWalls + 1));
    mapPoints.wallCount = world.wallCount;
    for (int16_t w = 1; w <= world.wallCount; ++w) ReadWall(in, world.WallTable[w]);

    DepthBuffer expected;
    FillDepthBufferReference(expected, world, scene);
    DepthSpans spans;
    for (const VectorTarget& target : AvailableVectorTargets()) {
        std::string error;
        if (!ChooseVectorTarget(target.name, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        ExpectPreparedAsOneByOne(target.name);
        DepthBuffer filled;
        FillDepthBuffer(filled, world, scene);
        ExpectSame(filled, expected, target.name + ", the frame's fill");
        SplitSpans(world, spans);
        FillDepthInIndexOrder(filled, world, scene, spans);
        ExpectSame(filled, expected, target.name + ", index order");
        FillDepthNearestFirst(filled, world, scene, spans);
        ExpectSame(filled, expected, target.name + ", nearest first");
    }
    return 0;
}
