// The plain set-up of a run's columns. Every value is rounded to its float
// (or integer) type when it is stored and later steps read the stored one;
// the arithmetic in between is double.
#include "render/reference/column_setup_reference.h"

#include <algorithm>

#include "common/numbers.h"
#include "render/reference/view_constants.h"

namespace {

constexpr int32_t HorizonRow = CentreRow;
constexpr int32_t LastRow = ScreenHeight - 1;
constexpr double FixedPointOne = 1 << TextureFractionBits;

// Leaves edges.others alone, so a gap's columns keep whatever bits the caller put there.
void SetUpGap(const WallRun& run, int32_t end, const SampledLaneArrays& lanes, ColumnEdges& edges) {
    for (int32_t x = run.x0; x < end; ++x) {
        lanes.top[x] = SetUpNoRow;
        lanes.bottom[x] = -1;
        lanes.v[x] = lanes.step[x] = lanes.u[x] = 0;
        lanes.slot[x] = SetUpNoSlot;
        edges.top[x] = edges.bottom[x] = 0;
        edges.u[x] = 0;
    }
}

}  // namespace

// Gathers the walls with OR instead of testing each one: the result is nonzero exactly when some
// entry is.
bool EntryWallsReference(const int16_t* entries, int16_t* walls) {
    int16_t any = 0;
    for (int32_t x = 0; x < ScreenWidth; ++x) {
        walls[x] = entries[x * DepthEntryFields + DepthEntryWallField];
        any = static_cast<int16_t>(any | walls[x]);
    }
    return any != 0;
}

// Bits of edges.others are only ever set here, so they must be clear before a frame's first run.
// Neighbouring runs can share a byte of it.
void SetUpRunReference(const ColumnSetUpInput& input, const WallRun& run, int32_t end, const SampledLaneArrays& lanes,
                       ColumnEdges& edges) {
    if (run.w == 0) {
        SetUpGap(run, end, lanes, edges);
        return;
    }
    const WallRecord& wall = input.walls[run.w];
    const SceneState& scene = *input.scene;
    const int16_t slotNumber = SlotOfWall(run.w);
    const SlotColumns& slot = input.slots[slotNumber];
    const bool along = TextureColumnsAlong(wall);
    const double viewerX = scene.playerX;
    const double viewerY = scene.playerY;
    const double focal = scene.focalLength;
    const double eye = scene.eyeHeight;

    for (int32_t x = run.x0; x < end; ++x) {
        const int32_t c = x - CentreColumn;
        // The stored float, not the double quotient, feeds the hit, the vertical start and the
        // step. A depth 50 ahead of the viewer with focal length 200 gives 0.25.
        const float m = Store((static_cast<double>(input.depths[x]) - viewerY) / focal);
        int32_t u = 0;
        if (along) {
            // Texture column 0 lies at the wall's first endpoint and column
            // W at its second, measured on the whole wall even when clipped.
            const float hitX = Store(viewerX + c * static_cast<double>(m));
            // With width 64 and whole ends at X 10 and 30, a hit at 15 gives column 16. Rounding
            // or a hit past an end can put u outside the texture; it is kept unclamped and tested
            // below.
            u = RoundToInt32(slot.width * (static_cast<double>(hitX) - wall.fullX1) /
                             (static_cast<double>(wall.fullX2) - wall.fullX1));
        }
        // Held in 64 bits so that adding HorizonRow cannot overflow when the rounded row is near
        // the 32-bit limits.
        int64_t top = RoundToInt32(c * static_cast<double>(wall.topSlope) + wall.topOffset);
        int64_t bottom = RoundToInt32(c * static_cast<double>(wall.bottomSlope) + wall.bottomOffset);
        if (top > bottom) std::swap(top, bottom);
        top = std::clamp<int64_t>(top + HorizonRow, 0, LastRow);
        bottom = std::clamp<int64_t>(bottom + HorizonRow, 0, LastRow);
        // Uses the clamped top, so a wall reaching above the screen starts at the texture
        // coordinate of its first visible row.
        const float vStart =
            Store((top - HorizonRow) * static_cast<double>(m) + eye - input.wallHeight + input.eyeBias);
        const int16_t v = Low16(RoundToInt32(static_cast<double>(vStart) * FixedPointOne));
        const int16_t step = Low16(RoundToInt32(static_cast<double>(m) * slot.texScale512));

        // A span wholly off the screen clamps to top == bottom and fails here, as does every
        // column when usualEnd is 0.
        const bool usual = bottom > top && u >= 0 && u < slot.usualEnd;
        lanes.top[x] = static_cast<int16_t>(usual ? top : SetUpNoRow);
        // The lane holds the last row itself, the edges the row after it: edge rows 40 and 160
        // become lane rows 40 to 159.
        lanes.bottom[x] = static_cast<int16_t>(usual ? bottom - 1 : -1);
        lanes.v[x] = v;
        lanes.step[x] = step;
        lanes.u[x] = static_cast<int16_t>(usual ? u : 0);
        lanes.slot[x] = usual ? slotNumber : SetUpNoSlot;
        edges.top[x] = static_cast<int16_t>(top);
        edges.bottom[x] = static_cast<int16_t>(bottom);
        edges.u[x] = u;
        const bool other = !usual || top > HorizonRow || bottom < HorizonRow;
        // Column 10 sets bit 2 of others[1].
        edges.others[x / 8] = static_cast<uint8_t>(edges.others[x / 8] | other << (x % 8));
    }
}
