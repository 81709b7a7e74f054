// Per-frame wall preparation. Each wall's map segment is turned about the
// viewer into view space (the viewer looks along +Y), its supporting line is
// worked out, it is clipped at the near line one unit ahead, and what is left
// is projected to screen offsets from the centre (160, 100) with the straight
// lines its top and foot make across the screen.
//
// Every field is rounded to its float (or 16-bit) type when it is stored and
// later steps read the stored value; the arithmetic in between is double.
#include "render/prepare.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/numbers.h"
#include "world/angles.h"

namespace {

// Rotated endpoints closer than this in view X make a line of constant X.
constexpr double ConstantXThreshold = 0.001;
// Keeps the edge-line division defined when both ends share a column.
constexpr double SpanBias = 0.01;

// Screen values beyond the 16-bit range are held at its limits, which keeps
// them on the correct side of the screen for the column clamps.
int16_t ScreenValue(double value) { return Saturate16(RoundToInt32(value)); }

void ComputeEdgeLines(WallRecord& wall) {
    // The difference of two 16-bit fields is exact in 32 bits.
    int32_t columns = static_cast<int32_t>(wall.screenX2) - wall.screenX1;
    float wallSpan = Store(columns + SpanBias);
    wall.topSlope = Store(static_cast<double>(static_cast<int32_t>(wall.topY2) - wall.topY1) / wallSpan);
    wall.topOffset = Store(wall.topY1 - static_cast<double>(wall.screenX1) * wall.topSlope);
    wall.bottomSlope = Store(static_cast<double>(static_cast<int32_t>(wall.bottomY2) - wall.bottomY1) / wallSpan);
    wall.bottomOffset = Store(wall.bottomY1 - static_cast<double>(wall.screenX1) * wall.bottomSlope);
}

}  // namespace

void ComputeWallLine(WallRecord& wall, const SceneState& scene) {
    const float playerX = scene.playerX;
    const float playerY = scene.playerY;
    const float focalLength = scene.focalLength;
    if (std::fabs(static_cast<double>(wall.viewX2) - wall.viewX1) <= ConstantXThreshold) {
        wall.lineSlope = SentinelSlope;
        wall.lineOffset = -SentinelSlope;
    } else {
        // A level wall entered right to left gets -0 here, not the sentinel.
        wall.lineSlope =
            Store((static_cast<double>(wall.viewY2) - wall.viewY1) / (static_cast<double>(wall.viewX2) - wall.viewX1));
        wall.lineOffset = Store(wall.viewY1 - static_cast<double>(wall.lineSlope) * wall.viewX1);
    }
    wall.depthBase = Store((static_cast<double>(wall.lineSlope) * playerX + wall.lineOffset) * focalLength);
    wall.depthStep = Store(static_cast<double>(playerY) * wall.lineSlope);
}

// An endpoint exactly on the near line is neither beyond nor before it, and a
// wall with such an endpoint is not drawn this frame.
void ClipWallAtNearLine(WallRecord& wall, const SceneState& scene) {
    const float playerY = scene.playerY;
    wall.fullX1 = wall.viewX1;
    wall.fullX2 = wall.viewX2;
    wall.behind = false;

    double nearY = static_cast<double>(playerY) + NearDistance;
    bool beyond1 = wall.viewY1 > nearY;
    bool beyond2 = wall.viewY2 > nearY;
    bool before1 = wall.viewY1 < nearY;
    bool before2 = wall.viewY2 < nearY;

    if (beyond1 && beyond2) return;
    if (before1 && beyond2) {
        wall.viewY1 = Store(nearY);
        if (wall.lineSlope != SentinelSlope) {
            wall.viewX1 = Store((static_cast<double>(wall.viewY1) - wall.lineOffset) / wall.lineSlope);
        }
        return;
    }
    if (beyond1 && before2) {
        wall.viewY2 = Store(nearY);
        if (wall.lineSlope != SentinelSlope) {
            wall.viewX2 = Store((static_cast<double>(wall.viewY2) - wall.lineOffset) / wall.lineSlope);
        }
        return;
    }
    wall.behind = true;
}

void ProjectCorner(const SceneState& scene, float x, float height, float y, int16_t& column, int16_t& row) {
    const float playerX = scene.playerX;
    const float playerY = scene.playerY;
    const float eyeHeight = scene.eyeHeight;
    const float focalLength = scene.focalLength;
    float t = Store(focalLength / (static_cast<double>(y) - playerY));
    column = ScreenValue((static_cast<double>(x) - playerX) * t);
    row = ScreenValue((static_cast<double>(eyeHeight) - height) * t);
}

namespace {

// The two corners over one endpoint, the top at the wall height and the foot
// on the floor: what ProjectCorner gives for each of them, with the column
// and the scale they share worked out once.
void ProjectEndpoint(const SceneState& scene, float x, float y, int16_t& column, int16_t& topRow, int16_t& footRow) {
    const float playerX = scene.playerX;
    const float playerY = scene.playerY;
    const float eyeHeight = scene.eyeHeight;
    const float focalLength = scene.focalLength;
    float t = Store(focalLength / (static_cast<double>(y) - playerY));
    column = ScreenValue((static_cast<double>(x) - playerX) * t);
    topRow = ScreenValue((static_cast<double>(eyeHeight) - WallHeight) * t);
    footRow = ScreenValue((static_cast<double>(eyeHeight) - 0.0f) * t);
}

}  // namespace

namespace {

// The map segment turned about the viewer into view space.
void TurnIntoView(WallRecord& wall, const SceneState& scene) {
    wall.viewX1 = wall.mapX1;
    wall.viewX2 = wall.mapX2;
    wall.viewY1 = wall.mapY1;
    wall.viewY2 = wall.mapY2;
    RotatePoint(wall.viewX1, wall.viewY1, scene.playerX, scene.playerY, scene.viewAngle);
    RotatePoint(wall.viewX2, wall.viewY2, scene.playerX, scene.playerY, scene.viewAngle);
}

// Both ends of a wall not behind the viewer projected to the screen.
void ProjectEnds(WallRecord& wall, const SceneState& scene) {
    ProjectEndpoint(scene, wall.viewX1, wall.viewY1, wall.screenX1, wall.topY1, wall.bottomY1);
    ProjectEndpoint(scene, wall.viewX2, wall.viewY2, wall.screenX2, wall.topY2, wall.bottomY2);
}

}  // namespace

void PrepareWall(WallRecord& wall, const SceneState& scene) {
    TurnIntoView(wall, scene);
    ComputeWallLine(wall, scene);
    ClipWallAtNearLine(wall, scene);
    if (wall.behind) return;
    ProjectEnds(wall, scene);
    ComputeEdgeLines(wall);
}

#if defined(__SSE2__)

namespace {

// Four or two adjacent float fields from the given one on, in the low lanes.
__m128 LoadFour(const WallRecord& wall, size_t offset) {
    return _mm_loadu_ps(reinterpret_cast<const float*>(reinterpret_cast<const char*>(&wall) + offset));
}
void StoreFour(WallRecord& wall, size_t offset, __m128 values) {
    _mm_storeu_ps(reinterpret_cast<float*>(reinterpret_cast<char*>(&wall) + offset), values);
}
__m128 LoadTwo(const WallRecord& wall, size_t offset) {
    return _mm_castsi128_ps(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(&wall) + offset)));
}
void StoreTwo(WallRecord& wall, size_t offset, __m128 values) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(reinterpret_cast<char*>(&wall) + offset), _mm_castps_si128(values));
}

// The viewer's values every wall of the frame reads, worked out once.
struct ViewConstants {
    __m128 player;  // playerX, playerX, playerY, playerY
    __m128d cosine;
    __m128d sine;
    __m128d playerX;
    __m128d playerY;
    __m128 playerYFloat;
    __m128d focalLength;
    __m128d nearY;       // the near line in double
    __m128 nearYStored;  // and as a float, in every lane
    __m128d nearYStoredDouble;
    __m128d topHeight;  // eye height above the wall top, and above the floor
    __m128d footHeight;
};

ViewConstants ViewConstantsOf(const SceneState& scene) {
    const AngleTables& tables = Angles();
    ViewConstants v;
    v.player = _mm_setr_ps(scene.playerX, scene.playerX, scene.playerY, scene.playerY);
    v.cosine = _mm_set1_pd(tables.CosTable[scene.viewAngle]);
    v.sine = _mm_set1_pd(tables.SinTable[scene.viewAngle]);
    v.playerX = _mm_set1_pd(scene.playerX);
    v.playerY = _mm_set1_pd(scene.playerY);
    v.playerYFloat = _mm_set1_ps(scene.playerY);
    v.focalLength = _mm_set1_pd(scene.focalLength);
    const double nearY = static_cast<double>(scene.playerY) + NearDistance;
    v.nearY = _mm_set1_pd(nearY);
    v.nearYStored = _mm_set1_ps(Store(nearY));
    v.nearYStoredDouble = _mm_set1_pd(static_cast<double>(Store(nearY)));
    v.topHeight = _mm_set1_pd(static_cast<double>(scene.eyeHeight) - WallHeight);
    v.footHeight = _mm_set1_pd(static_cast<double>(scene.eyeHeight) - 0.0f);
    return v;
}

// Both lanes rounded as ScreenValue rounds them: held within the 16-bit
// range first (which gives the same as holding the rounded value there),
// NaN as 0. The rounded values as doubles, and in the low 32 bits of each
// lane of *bits as integers.
__m128d ScreenValues(__m128d value, __m128d& bits) {
    constexpr double Shifter = 6755399441055744.0;
    value = _mm_and_pd(value, _mm_cmpord_pd(value, value));
    value = _mm_min_pd(_mm_max_pd(value, _mm_set1_pd(INT16_MIN)), _mm_set1_pd(INT16_MAX));
    bits = _mm_add_pd(value, _mm_set1_pd(Shifter));
    return _mm_sub_pd(bits, _mm_set1_pd(Shifter));
}

// Each pass below is one short step for every wall (or every drawn wall):
// the steps of one wall wait on each other, the walls do not, and a short
// step lets the processor keep many walls' steps in flight at once.
//
// A float difference, sum or product of two floats worked out in double and
// stored is the float operation itself (double has more than twice the
// digits plus two), so such steps are done in float.

// TurnIntoView, and ClipWallAtNearLine's copy of the view X values: the two
// ends in the two lanes.
void Turn(WallRecord& wall, const ViewConstants& v) {
    const __m128 map = LoadFour(wall, offsetof(WallRecord, mapX1));
    const __m128 moved = _mm_sub_ps(map, v.player);
    const __m128d x = _mm_cvtps_pd(moved);
    const __m128d y = _mm_cvtps_pd(_mm_movehl_ps(moved, moved));
    const __m128d turnedX = _mm_sub_pd(_mm_mul_pd(x, v.cosine), _mm_mul_pd(y, v.sine));
    const __m128d turnedY = _mm_add_pd(_mm_mul_pd(x, v.sine), _mm_mul_pd(y, v.cosine));
    const __m128 view = _mm_add_ps(_mm_movelh_ps(_mm_cvtpd_ps(turnedX), _mm_cvtpd_ps(turnedY)), v.player);
    StoreFour(wall, offsetof(WallRecord, viewX1), view);
    StoreTwo(wall, offsetof(WallRecord, fullX1), view);
}

// ComputeWallLine's slope and offset for two walls at once, a in lane 0
// and b in lane 1 (a wall may be given as both).
void Lines(WallRecord& a, WallRecord& b) {
    const __m128 viewA = LoadFour(a, offsetof(WallRecord, viewX1));
    const __m128 viewB = LoadFour(b, offsetof(WallRecord, viewX1));
    const __m128 x = _mm_unpacklo_ps(viewA, viewB);  // a.viewX1, b.viewX1, a.viewX2, b.viewX2
    const __m128 y = _mm_unpackhi_ps(viewA, viewB);
    const __m128d x1 = _mm_cvtps_pd(x);
    const __m128d y1 = _mm_cvtps_pd(y);
    const __m128d spanX = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), x1);
    const __m128d spanY = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(y, y)), y1);
    const __m128d levelBoth = _mm_cmple_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), spanX), _mm_set1_pd(ConstantXThreshold));
    const __m128 level = _mm_shuffle_ps(_mm_castpd_ps(levelBoth), _mm_castpd_ps(levelBoth), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 quotient = _mm_cvtpd_ps(_mm_div_pd(spanY, spanX));
    const __m128 offset = _mm_cvtpd_ps(_mm_sub_pd(y1, _mm_mul_pd(_mm_cvtps_pd(quotient), x1)));
    const __m128 lineSlope = _mm_or_ps(_mm_and_ps(level, _mm_set1_ps(SentinelSlope)), _mm_andnot_ps(level, quotient));
    const __m128 lineOffset = _mm_or_ps(_mm_and_ps(level, _mm_set1_ps(-SentinelSlope)), _mm_andnot_ps(level, offset));
    const __m128 both = _mm_unpacklo_ps(lineSlope, lineOffset);
    StoreTwo(a, offsetof(WallRecord, lineSlope), both);
    StoreTwo(b, offsetof(WallRecord, lineSlope), _mm_movehl_ps(both, both));
}

// ComputeWallLine's depth values and ClipWallAtNearLine for two walls at
// once, a in lane 0 and b in lane 1 (a wall may be given as both: every
// field is read before any is written). An end is moved onto the near line
// when it lies before it and the other end beyond it; its X slides along
// the line unless the slope is the sentinel (the same X for either end).
// Gives whether a is drawn in bit 0, whether b is in bit 1.
int DepthsAndClips(WallRecord& a, WallRecord& b, const ViewConstants& v) {
    const __m128 lines =
        _mm_unpacklo_ps(LoadTwo(a, offsetof(WallRecord, lineSlope)), LoadTwo(b, offsetof(WallRecord, lineSlope)));
    const __m128 viewA = LoadFour(a, offsetof(WallRecord, viewX1));
    const __m128 viewB = LoadFour(b, offsetof(WallRecord, viewX1));
    const __m128d slope = _mm_cvtps_pd(lines);
    const __m128d offset = _mm_cvtps_pd(_mm_movehl_ps(lines, lines));
    const __m128 depthBase = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(slope, v.playerX), offset), v.focalLength));
    const __m128 depthStep = _mm_mul_ps(v.playerYFloat, lines);
    const __m128 depths = _mm_unpacklo_ps(depthBase, depthStep);
    StoreTwo(a, offsetof(WallRecord, depthBase), depths);
    StoreTwo(b, offsetof(WallRecord, depthBase), _mm_movehl_ps(depths, depths));

    // a's end 1, b's end 1, a's end 2, b's end 2.
    const __m128 x = _mm_unpacklo_ps(viewA, viewB);
    const __m128 y = _mm_unpackhi_ps(viewA, viewB);
    const __m128d y1 = _mm_cvtps_pd(y);
    const __m128d y2 = _mm_cvtps_pd(_mm_movehl_ps(y, y));
    const __m128d beyond1 = _mm_cmpgt_pd(y1, v.nearY);
    const __m128d beyond2 = _mm_cmpgt_pd(y2, v.nearY);
    const __m128d moves1 = _mm_and_pd(_mm_cmplt_pd(y1, v.nearY), beyond2);
    const __m128d moves2 = _mm_and_pd(beyond1, _mm_cmplt_pd(y2, v.nearY));
    const int drawn = _mm_movemask_pd(_mm_or_pd(_mm_and_pd(beyond1, beyond2), _mm_or_pd(moves1, moves2)));
    const __m128 slides = _mm_cmpneq_ps(lines, _mm_set1_ps(SentinelSlope));
    const __m128 nearX = _mm_cvtpd_ps(_mm_div_pd(_mm_sub_pd(v.nearYStoredDouble, offset), slope));
    const __m128 moves = _mm_shuffle_ps(_mm_castpd_ps(moves1), _mm_castpd_ps(moves2), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 slid = _mm_and_ps(moves, _mm_movelh_ps(slides, slides));
    const __m128 clippedX = _mm_or_ps(_mm_and_ps(slid, _mm_movelh_ps(nearX, nearX)), _mm_andnot_ps(slid, x));
    const __m128 clippedY = _mm_or_ps(_mm_and_ps(moves, v.nearYStored), _mm_andnot_ps(moves, y));
    StoreFour(a, offsetof(WallRecord, viewX1), _mm_shuffle_ps(clippedX, clippedY, _MM_SHUFFLE(2, 0, 2, 0)));
    StoreFour(b, offsetof(WallRecord, viewX1), _mm_shuffle_ps(clippedX, clippedY, _MM_SHUFFLE(3, 1, 3, 1)));
    a.behind = (drawn & 1) == 0;
    b.behind = (drawn & 2) == 0;
    return drawn;
}

// A drawn wall's screen values as doubles, lane 0 for end 1: the scales
// and the columns, the top and foot rows of end 1, and of end 2.
struct ScreenEnds {
    __m128d scale;
    __m128d column;
    __m128d ends1;
    __m128d ends2;
};

// ProjectEnds for a drawn wall in two steps: the scale of each end, then
// the screen values with those scales (kept as doubles for the edge lines).
void Scale(const WallRecord& wall, const ViewConstants& v, ScreenEnds& ends) {
    const __m128 viewY = LoadTwo(wall, offsetof(WallRecord, viewY1));
    ends.scale = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(v.focalLength, _mm_sub_pd(_mm_cvtps_pd(viewY), v.playerY))));
}

void Project(WallRecord& wall, const ViewConstants& v, ScreenEnds& ends) {
    char* const record = reinterpret_cast<char*>(&wall);
    const __m128d viewX = _mm_cvtps_pd(LoadTwo(wall, offsetof(WallRecord, viewX1)));
    const __m128d scale = ends.scale;
    __m128d columnBits, topBits, footBits;
    const __m128d column = ScreenValues(_mm_mul_pd(_mm_sub_pd(viewX, v.playerX), scale), columnBits);
    const __m128d top = ScreenValues(_mm_mul_pd(v.topHeight, scale), topBits);
    const __m128d foot = ScreenValues(_mm_mul_pd(v.footHeight, scale), footBits);
    // screenX1, screenX2, topY1, bottomY1, then bottomY2, topY2.
    const __m128 first = _mm_shuffle_ps(_mm_castpd_ps(columnBits), _mm_castpd_ps(_mm_unpacklo_pd(topBits, footBits)),
                                        _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 second = _mm_castpd_ps(_mm_unpackhi_pd(footBits, topBits));
    const __m128i screen = _mm_packs_epi32(_mm_castps_si128(first),
                                           _mm_castps_si128(_mm_shuffle_ps(second, second, _MM_SHUFFLE(2, 0, 2, 0))));
    // Twelve bytes: the six screen values.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(record + offsetof(WallRecord, screenX1)), screen);
    const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(screen, 8));
    std::memcpy(record + offsetof(WallRecord, bottomY2), &last, sizeof last);
    ends.column = column;
    ends.ends1 = _mm_unpacklo_pd(top, foot);
    ends.ends2 = _mm_unpackhi_pd(top, foot);
}

// ComputeEdgeLines for a drawn wall: the top in lane 0, the foot in lane 1.
void Edges(WallRecord& wall, const ScreenEnds& ends) {
    const __m128d columns = _mm_sub_sd(_mm_unpackhi_pd(ends.column, ends.column), ends.column);
    const __m128d wallSpan =
        _mm_cvtss_sd(_mm_setzero_pd(), _mm_cvtsd_ss(_mm_setzero_ps(), _mm_add_sd(columns, _mm_set_sd(SpanBias))));
    const __m128 slopes =
        _mm_cvtpd_ps(_mm_div_pd(_mm_sub_pd(ends.ends2, ends.ends1), _mm_unpacklo_pd(wallSpan, wallSpan)));
    const __m128d column1 = _mm_unpacklo_pd(ends.column, ends.column);
    const __m128 offsets = _mm_cvtpd_ps(_mm_sub_pd(ends.ends1, _mm_mul_pd(column1, _mm_cvtps_pd(slopes))));
    StoreFour(wall, offsetof(WallRecord, topSlope), _mm_unpacklo_ps(slopes, offsets));
}

}  // namespace

// The steps of PrepareWall, each for every wall in turn (the last three for
// the drawn walls only): each wall's record ends as PrepareWall leaves it,
// without a branch on the way that the walls of a scene would mispredict.
void PrepareWalls(World& world, const SceneState& scene) {
    const ViewConstants v = ViewConstantsOf(scene);
    WallRecord* const walls = world.WallTable;
    const int16_t count = std::min(world.wallCount, MaxWalls);
    int16_t drawn[MaxWalls];
    ScreenEnds ends[MaxWalls];
    int32_t drawnCount = 0;
    for (int16_t i = 1; i <= count; ++i) Turn(walls[i], v);
    for (int16_t i = 1; i <= count; i = static_cast<int16_t>(i + 2)) {
        Lines(walls[i], walls[std::min(static_cast<int16_t>(i + 1), count)]);
    }
    for (int16_t i = 1; i <= count; i = static_cast<int16_t>(i + 2)) {
        const int16_t next = std::min(static_cast<int16_t>(i + 1), count);
        const int bits = DepthsAndClips(walls[i], walls[next], v);
        drawn[drawnCount] = i;
        drawnCount += bits & 1;
        drawn[drawnCount] = next;
        drawnCount += next != i ? bits >> 1 : 0;
    }
    for (int32_t n = 0; n < drawnCount; ++n) Scale(walls[drawn[n]], v, ends[n]);
    for (int32_t n = 0; n < drawnCount; ++n) Project(walls[drawn[n]], v, ends[n]);
    for (int32_t n = 0; n < drawnCount; ++n) Edges(walls[drawn[n]], ends[n]);
}

#else

// Walls are prepared a group at a time, each step of PrepareWall for every
// wall of the group before the next step: a step of one wall reads and
// writes only that wall's record, so each wall goes through the same steps
// in the same order as on its own, while the processor can overlap the
// divisions of the group's walls, which on one wall wait on each other.
void PrepareWalls(World& world, const SceneState& scene) {
    constexpr int16_t GroupWalls = 4;
    WallRecord* const walls = world.WallTable;
    for (int16_t first = 1; first <= world.wallCount; first += GroupWalls) {
        const int16_t last = static_cast<int16_t>(std::min<int32_t>(first + GroupWalls - 1, world.wallCount));
        for (int16_t i = first; i <= last; ++i) TurnIntoView(walls[i], scene);
        for (int16_t i = first; i <= last; ++i) ComputeWallLine(walls[i], scene);
        for (int16_t i = first; i <= last; ++i) ClipWallAtNearLine(walls[i], scene);
        for (int16_t i = first; i <= last; ++i) {
            if (!walls[i].behind) ProjectEnds(walls[i], scene);
        }
        for (int16_t i = first; i <= last; ++i) {
            if (!walls[i].behind) ComputeEdgeLines(walls[i]);
        }
    }
}

#endif
