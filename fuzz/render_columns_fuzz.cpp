// Fuzz target: random walls and viewers, prepared on every vector target
// against the plain preparation, then the column set-up of random runs of
// those walls (with any edge lines, whole ends, depths and slots) on every
// target against the plain set-up. Any difference traps.
//
// Input, read from the front (missing bytes read as 0):
//   wall count word (mod 251), then four bytes a wall (grid points)
//   playerX, playerY, eyeHeight (sign byte + word each), focalLength (word),
//   heading word (mod 361)
//   odd fields: a count byte (mod 16), then each: wall word, field byte
//     (one of the float fields the set-up reads), four bytes of float bits
//   slots 1 .. 6: width word, texScale float bits, usual end word (mod 2^15)
//   runs: a count byte, then each: length byte (1 + mod 64), wall word (mod
//     wall count + 1); then a wall word for the run up to the screen's end
//   depths: a byte (odd: the float bits of every column follow, four bytes
//     each; even: worked out from the walls as the column pass does)
#include <algorithm>
#include <cstring>
#include <string>

#include "common/screen.h"
#include "common/vector_target.h"
#include "fuzz/harness.h"
#include "render/depth.h"
#include "render/kernels/column_setup_kernels.h"
#include "render/prepare.h"
#include "render/reference/column_setup_reference.h"
#include "world/world.h"

namespace {

World world;
World prepared;
SceneState scene;

float FloatOf(fuzz::Reader& in) {
    uint32_t bits = in.Byte();
    for (int shift = 8; shift < 32; shift += 8) bits |= static_cast<uint32_t>(in.Byte()) << shift;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ReadScene(fuzz::Reader& in) {
    world = World{};
    fuzz::ReadGridWalls(in, world);
    scene = SceneState{};
    fuzz::ReadViewer(in, scene);
}

// Every target prepares the table as the plain form does, to the bit.
void CheckPreparation() {
    prepared = world;
    for (int16_t i = 1; i <= prepared.wallCount; ++i) PrepareWall(prepared.WallTable[i], scene);
    for (const VectorTarget& target : AvailableVectorTargets()) {
        std::string error;
        if (!ChooseVectorTarget(target.name, error)) __builtin_trap();
        World table = world;
        PrepareWalls(table, scene);
        if (std::memcmp(&table, &prepared, sizeof table) != 0) __builtin_trap();
    }
}

void ReadOddFields(fuzz::Reader& in) {
    for (int n = in.Byte() % 16; n > 0; --n) {
        WallRecord& wall = prepared.WallTable[in.Word() % (MaxWalls + 1)];
        float* const fields[] = {&wall.topSlope, &wall.topOffset, &wall.bottomSlope, &wall.bottomOffset,
                                 &wall.fullX1,   &wall.fullX2,    &wall.viewX1,      &wall.viewX2};
        *fields[in.Byte() % 8] = FloatOf(in);
    }
}

struct SetUpOutput {
    int16_t v[ScreenWidth], step[ScreenWidth], top[ScreenWidth], bottom[ScreenWidth], u[ScreenWidth], slot[ScreenWidth];
    ColumnEdges edges;

    SampledLaneArrays Lanes() { return SampledLaneArrays{v, step, top, bottom, u, slot}; }
    bool operator==(const SetUpOutput& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};

SetUpOutput expected, got;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    ReadScene(in);
    const std::string before = ChosenVectorTarget().name;
    CheckPreparation();
    ReadOddFields(in);

    SlotColumns slots[7];
    for (int s = 1; s <= 6; ++s) {
        slots[s].width = in.Word();
        slots[s].texScale512 = static_cast<double>(FloatOf(in)) * 512;
        slots[s].usualEnd = in.Word() % 32768;
    }
    ColumnRuns runs;
    for (int n = in.Byte(), x = 0; x < ScreenWidth; --n) {
        const int length = n > 0 ? 1 + in.Byte() % 64 : ScreenWidth;  // the last reaches the end
        const int16_t w = static_cast<int16_t>(in.Word() % (prepared.wallCount + 1));
        runs.runs[runs.count++] = WallRun{x, w};
        x = std::min(x + length, ScreenWidth);
    }
    runs.runs[runs.count] = WallRun{ScreenWidth, 0};

    float depths[ScreenWidth + SetUpDepthPadding] = {};
    const bool rawDepths = (in.Byte() & 1) != 0;
    for (int32_t r = 0; r < runs.count; ++r) {
        const WallRun& run = runs.runs[r];
        const int32_t end = runs.runs[r + 1].x0;
        if (rawDepths) {
            for (int32_t x = run.x0; x < end; ++x) depths[x] = FloatOf(in);
        } else if (run.w != 0) {
            const WallRecord& wall = prepared.WallTable[run.w];
            WallDepths(wall, scene, ConstantXDepths(wall), run.x0 - CentreColumn, end - run.x0, depths + run.x0);
        }
    }

    ColumnSetUpInput input;
    input.walls = prepared.WallTable;
    input.scene = &scene;
    input.slots = slots;
    input.depths = depths;
    input.wallHeight = 13.6;
    input.eyeBias = 8.5;
    std::memset(&expected, 0, sizeof expected);
    for (int32_t r = 0; r < runs.count; ++r) {
        SetUpRunReference(input, runs.runs[r], runs.runs[r + 1].x0, expected.Lanes(), expected.edges);
    }
    for (const VectorTarget& target : AvailableVectorTargets()) {
        std::string error;
        if (!ChooseVectorTarget(target.name, error)) __builtin_trap();
        std::memset(&got, 0, sizeof got);
        SetUpColumns(input, runs, got.Lanes(), got.edges);
        if (!(got == expected)) __builtin_trap();
    }
    std::string error;
    if (!ChooseVectorTarget(before, error)) __builtin_trap();
    return 0;
}
