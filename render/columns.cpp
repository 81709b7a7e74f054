// The column rasteriser: every column of the off-screen frame gets ceiling,
// a vertical strip of its nearest wall's texture, and floor. All floating
// point happens once per column, in the set-up (render/kernels/
// column_setup_kernels); per pixel there is a 16-bit fixed-point step (9
// fraction bits), a shift and a look-up of the texture row
// (render/column_samples). DrawColumns gives the picture of the plain
// column-by-column pass in a cheaper order, said at DrawColumns.
#include "render/columns.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/numbers.h"
#include "common/screen.h"
#include "render/column_samples.h"
#include "render/depth.h"
#include "render/kernels/column_setup_kernels.h"
#include "render/kernels/fill_kernels.h"
#include "render/reference/column_setup_reference.h"
#include "render/reference/view_constants.h"
#include "world/textures.h"
#include "world/world.h"

namespace {

constexpr int32_t HorizonRow = CentreRow;
constexpr int32_t LastRow = ScreenHeight - 1;

using namespace column_samples;

}  // namespace

void FillColumnSpan(uint8_t* FrameBuffer, int16_t c, int16_t first, int16_t last, uint8_t colour) {
    uint8_t* pixel = FrameBuffer + first * ScreenWidth + (c + CentreColumn);
    for (int32_t y = first; y <= last; ++y) {
        *pixel = colour;
        pixel += ScreenWidth;
    }
}

namespace {

// The set-up of column c of wall w on its own, whose first texture row is
// top: the texture column, the vertical coordinate's start and its step
// (both times 512), rounded. DrawColumns sets columns up many at a time with
// the same operations in the same order.
struct ColumnValues {
    int32_t u = 0;
    uint16_t v = 0;
    uint16_t step = 0;
};

ColumnValues SetUpColumn(const World& world, const SceneState& scene, int16_t c, int16_t top, int16_t w,
                         const SlotSampling& slot) {
    const WallRecord& wall = world.WallTable[w];
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;

    // The depth of the wall on the column: the constant-X line through
    // viewX2 when the clipped ends lie closer than 0.001 in view X,
    // otherwise the wall's line.
    float depth;
    WallDepths(wall, scene, ConstantXDepths(wall), c, 1, &depth);

    // m, the size of one screen pixel at the hit point, and from it the
    // vertical coordinate's start and step and the view X of the hit.
    const float m = Store((static_cast<double>(depth) - viewerY) / focal);
    const float hitX = Store(viewerX + c * static_cast<double>(m));
    const float vStart = Store((top - HorizonRow) * static_cast<double>(m) + eye - TextureWallHeight + TextureEyeBias);
    ColumnValues values;
    values.v = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(vStart) * 512)));
    values.step = static_cast<uint16_t>(Low16(RoundToInt32(static_cast<double>(m) * slot.texScale * 512)));

    // Texture column 0 lies at the wall's first endpoint and column W at its
    // second, measured on the whole wall even when it was clipped.
    if (TextureColumnsAlong(wall)) {
        values.u = RoundToInt32(slot.width * (static_cast<double>(hitX) - wall.fullX1) /
                                (static_cast<double>(wall.fullX2) - wall.fullX1));
    }
    return values;
}

}  // namespace

void DrawWallSpan(uint8_t* FrameBuffer, const World& world, const SceneState& scene, const TextureSet& textures,
                  int16_t c, int16_t top, int16_t bottom, int16_t w) {
    SlotSampling slot;
    PrepareSlot(textures, SlotOfWall(w), slot);
    const ColumnValues values = SetUpColumn(world, scene, c, top, w, slot);
    SampleColumn(FrameBuffer, c, top, bottom - top + 1, slot, values.u, values.v, values.step);
}

namespace {

static_assert(SetUpNoRow == NoRow && SetUpNoSlot == NoSlot, "the set-up marks columns as the sampling reads them");

static_assert(sizeof(DepthEntry) == DepthEntryFields * sizeof(int16_t) &&
                  offsetof(DepthEntry, wall) == DepthEntryWallField * sizeof(int16_t),
              "the set-up reads the entries' walls as 16-bit fields");

// The first column after x whose entry's wall is not column x's, or
// ScreenWidth: four columns at a time while all four are the ones before
// them again, then one by one.
int32_t NextEntryChange(const int16_t* entryWall, int32_t x) {
    const int16_t entry = entryWall[x];
    ++x;
    while (x + 4 <= ScreenWidth) {
        uint64_t four, before;
        std::memcpy(&four, entryWall + x, sizeof four);
        std::memcpy(&before, entryWall + x - 1, sizeof before);
        if (four != before) break;
        x += 4;
    }
    while (x < ScreenWidth && entryWall[x] == entry) ++x;
    return x;
}

// The runs of the buffer's walls, neighbouring runs of no wall joined. The
// walls are gathered first, so that a buffer without walls, one run of
// none, is known at once.
void FindRuns(const DepthBuffer& DepthBuffer, const WallRecord* WallTable, ColumnRuns& out) {
    alignas(64) int16_t entryWall[ScreenWidth];
    const bool anyWall = GatherEntryWalls(reinterpret_cast<const int16_t*>(DepthBuffer.entries), entryWall);
    out.count = 0;
    out.anyWall = false;
    if (!anyWall) {
        out.runs[out.count++] = WallRun{0, 0};
        out.runs[out.count] = WallRun{ScreenWidth, 0};
        return;
    }
    for (int32_t x = 0; x < ScreenWidth;) {
        const int16_t entry = entryWall[x];
        const int16_t w = WallTable[entry].behind ? 0 : entry;
        if (out.count == 0 || out.runs[out.count - 1].w != w) {
            out.runs[out.count++] = WallRun{x, w};
            out.anyWall |= w != 0;
        }
        x = NextEntryChange(entryWall, x);
    }
    out.runs[out.count] = WallRun{ScreenWidth, 0};
}

// A column inside its image is usual; the others (no wall, no rows, or a
// texture column beside the image) are left out of the blocks. The end of
// the usual texture columns lies within the slot's buffer, so below 2^15.
SlotColumns ColumnsOfSlot(const SlotSampling& slot) {
    SlotColumns columns;
    columns.width = slot.width;
    columns.texScale512 = static_cast<double>(slot.texScale) * (1 << TextureFractionBits);
    columns.usualEnd =
        slot.imageFits ? static_cast<int32_t>(std::min<int64_t>(slot.width, slot.imageEnd - ImageHeaderBytes)) : 0;
    return columns;
}

// The depth of every wall column, by screen column: the entered one where
// the buffer is to be read and its entries serve (EnteredDepthsServe),
// otherwise worked out from the wall.
void DepthsOfRuns(const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene, const ColumnRuns& runs,
                  bool fromBuffer, float* depths) {
    for (int32_t r = 0; r < runs.count; ++r) {
        const WallRun& run = runs.runs[r];
        const int32_t end = runs.runs[r + 1].x0;
        if (run.w == 0) continue;
        const WallRecord& wall = world.WallTable[run.w];
        if (fromBuffer && EnteredDepthsServe(wall)) {
            for (int32_t x = run.x0; x < end; ++x) depths[x] = DepthBuffer[x].depth;
        } else {
            WallDepths(wall, scene, ConstantXDepths(wall), run.x0 - CentreColumn, end - run.x0, depths + run.x0);
        }
    }
}

}  // namespace

// Each column is, in effect, ceiling on rows 0 .. top - 1, texture on rows
// top .. bottom - 1 and floor on rows bottom .. 199 (an empty column: top =
// bottom = 100), since the three spans are written in that order and the
// later write wins on the rows they share. The same bytes are produced here
// in a cheaper order. The columns are set up by runs of neighbouring
// columns of one wall. The columns inside their images are sampled in
// blocks of eight (SampleBlocks), which write every byte of the picture
// once: those columns' ceiling, texture and floor, and the background of
// an empty picture on the others (ceiling on rows 0 .. 99, floor on rows
// 100 .. 199). Then each wall column left out of the blocks gets only what
// differs from it: ceiling on rows 100 .. top - 1 when the wall starts
// below the horizon, floor on rows bottom .. 99 when it ends above it, and
// the texture on rows top .. bottom - 1. The texture sample that the plain
// order writes on row bottom is covered by the floor there, so it is never
// written.
void DrawColumns(uint8_t* FrameBuffer, const DepthBuffer& DepthBuffer, const World& world, const SceneState& scene,
                 const TextureSet& textures, ColumnOptions options) {
    // A picture without walls is the background alone.
    ColumnRuns runs;
    FindRuns(DepthBuffer, world.WallTable, runs);
    if (!runs.anyWall) {
        FillBytes(FrameBuffer, CeilingColour, HorizonRow * ScreenWidth);
        FillBytes(FrameBuffer + HorizonRow * ScreenWidth, FloorColour, (LastRow + 1 - HorizonRow) * ScreenWidth);
        return;
    }

    SlotSampling slots[7];
    SlotColumns slotColumns[7];
    PrepareNoSlot(slots[NoSlot]);
    for (int slot = 1; slot <= 6; ++slot) PrepareSlot(textures, slot, slots[slot]);
    for (int slot = 0; slot <= 6; ++slot) slotColumns[slot] = ColumnsOfSlot(slots[slot]);

    float depths[ScreenWidth + SetUpDepthPadding] = {};
    DepthsOfRuns(DepthBuffer, world, scene, runs, options.depths == ColumnDepths::FromBuffer, depths);
    ColumnSetUpInput input;
    input.walls = world.WallTable;
    input.scene = &scene;
    input.slots = slotColumns;
    input.depths = depths;
    input.wallHeight = TextureWallHeight;
    input.eyeBias = TextureEyeBias;
    SampleLanes lanes;
    ColumnEdges setUp;
    SetUpColumns(input, runs, SampledLaneArrays{lanes.v, lanes.step, lanes.top, lanes.bottom, lanes.u, lanes.slot},
                 setUp);
    SampleBlocks(FrameBuffer, lanes, slots);

    // The wall columns left out of the blocks are sampled one by one, and
    // the ceiling or floor rows they show across the horizon are filled in
    // (the blocks wrote those of their own columns).
    for (int32_t block = 0; block < ScreenWidth / 8; ++block) {
        for (uint32_t bits = setUp.others[block]; bits != 0; bits &= bits - 1) {
            const int32_t x = block * 8 + std::countr_zero(bits);
            if (lanes.slot[x] != NoSlot) continue;
            const int16_t c = static_cast<int16_t>(x - CentreColumn);
            const int16_t top = setUp.top[x];
            const int16_t bottom = setUp.bottom[x];
            if (top > HorizonRow) FillColumnSpan(FrameBuffer, c, HorizonRow, top - 1, CeilingColour);
            if (bottom < HorizonRow) FillColumnSpan(FrameBuffer, c, bottom, HorizonRow - 1, FloorColour);
            if (bottom > top) {
                SampleColumn(FrameBuffer, c, top, bottom - top, slots[SlotOfWall(DepthBuffer[x].wall)], setUp.u[x],
                             static_cast<uint16_t>(lanes.v[x]), static_cast<uint16_t>(lanes.step[x]));
            }
        }
    }
}
