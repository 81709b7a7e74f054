// The set-up of the wall columns: for every screen column of a run of one
// wall, the rows its wall spans, the vertical texture coordinate and its
// step, and the texture column, written into the sampling's lanes (for the
// columns sampled in blocks) and beside them (for the others). The plain
// form here sets up one column at a time; the kernels give the same bytes.
#pragma once
#include <cmath>
#include <cstdint>

#include "common/screen.h"
#include "world/world.h"

// Neighbouring columns that show one wall w, or none (w = 0: no wall, or
// one behind the viewer). A run ends where the next one starts; the last
// is followed by an end mark at ScreenWidth.
struct WallRun {
    int32_t x0 = 0;
    int16_t w = 0;
};

struct ColumnRuns {
    WallRun runs[ScreenWidth + 1] = {};
    int32_t count = 0;
    bool anyWall = false;
};

// The depth buffer's entries as the set-up reads them: DepthEntryFields
// 16-bit fields each, the entry's wall in field DepthEntryWallField.
constexpr int32_t DepthEntryFields = 4;
constexpr int32_t DepthEntryWallField = 2;

// The wall of each of the ScreenWidth entries from entries on, into walls;
// gives whether any of them is a wall (not 0).
bool EntryWallsReference(const int16_t* entries, int16_t* walls);

// The texture slot wall w shows.
inline int16_t SlotOfWall(int16_t w) { return static_cast<int16_t>(w % 6 + 1); }

// Whether the depths of the wall's columns lie on the constant-X line
// through viewX2: when the clipped ends lie closer than 0.001 in view X.
inline bool ConstantXDepths(const WallRecord& wall) {
    return std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) < 0.001;
}

// Whether the depth buffer's entries of the wall hold the depths the
// set-up needs: the depth fill chooses the constant-X formula by the
// sentinel slope, and where that choice is the set-up's it works out the
// same depth of the same wall and column, so the same bits.
inline bool EnteredDepthsServe(const WallRecord& wall) {
    return ConstantXDepths(wall) == (wall.lineSlope == SentinelSlope);
}

// Whether the wall's texture columns run along it: not when its whole ends
// lie within 0.0001 in view X, where every column is texture column 0.
inline bool TextureColumnsAlong(const WallRecord& wall) {
    return !(std::fabs(static_cast<double>(wall.fullX2) - wall.fullX1) <= 0.0001);
}

// What the set-up reads of a texture slot: its width in texture columns,
// its texture rows per unit of wall height times 512 (exact: a float times
// a power of two), and the end of the texture columns sampled in blocks (0
// when none is).
struct SlotColumns {
    double width = 0.0;
    double texScale512 = 0.0;
    int32_t usualEnd = 0;
};

// The first row and the last-row mark of a column not sampled in blocks,
// and its slot there.
constexpr int16_t SetUpNoRow = INT16_MAX;
constexpr int16_t SetUpNoSlot = 0;

// Room after the last screen column in the depths the set-up reads.
constexpr int32_t SetUpDepthPadding = 16;

// Everything the set-up reads: the prepared walls, the viewer, the slots
// 0 .. 6 by number, the depth of every wall column by screen column (with
// SetUpDepthPadding entries after the last), and the vertical coordinate's
// wall height and eye bias.
struct ColumnSetUpInput {
    const WallRecord* walls = nullptr;
    const SceneState* scene = nullptr;
    const SlotColumns* slots = nullptr;
    const float* depths = nullptr;
    double wallHeight = 0.0;
    double eyeBias = 0.0;
};

// The sampling's lanes the set-up writes, ScreenWidth entries each: per
// column the vertical coordinate and its step (times 512, modulo 2^16),
// and for a column sampled in blocks its first and last texture rows,
// texture column and slot (SetUpNoRow, -1, 0 and SetUpNoSlot for the
// others).
struct SampledLaneArrays {
    int16_t* v = nullptr;
    int16_t* step = nullptr;
    int16_t* top = nullptr;
    int16_t* bottom = nullptr;
    int16_t* u = nullptr;
    int16_t* slot = nullptr;
};

// What the set-up leaves beside the lanes for the wall columns that are
// sampled one by one or filled across the horizon: the first texture row
// and the row after the last (the edge rows, the lesser first) and the
// texture column of each column (all 0 for a column without a wall), and
// bit x % 8 of others[x / 8] set where column x is a wall column that is
// not sampled in blocks or shows ceiling or floor across the horizon.
struct ColumnEdges {
    alignas(64) int16_t top[ScreenWidth];
    alignas(64) int16_t bottom[ScreenWidth];
    alignas(64) int32_t u[ScreenWidth];
    alignas(64) uint8_t others[ScreenWidth / 8] = {};
};

// The set-up of the columns run.x0 .. end - 1, one column at a time, each
// with the operations of one column in their order: its m (the size of a
// screen pixel at the wall), the texture column at the hit, the edge rows
// and the vertical coordinate's start and step.
void SetUpRunReference(const ColumnSetUpInput& input, const WallRun& run, int32_t end, const SampledLaneArrays& lanes,
                       ColumnEdges& edges);
