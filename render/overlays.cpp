// Line art drawn straight onto the screen through the graphics library: the
// outline of a wall's four projected corners, the top-down map line of a
// wall (view +Y pointing up the screen, centred on the viewer) and the
// marker on the screen centre. The frame copy later covers all of it.
#include "render/overlays.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/numbers.h"
#include "common/processor.h"
#include "common/screen.h"
#include "platform/graphics.h"

namespace {
constexpr double TopDownScaleX = 1.0;
constexpr double TopDownScaleY = -1.0;

// Screen coordinates handed to the library: held at the 16-bit limits rather
// than wrapped, so an offset far off the screen stays on its side.
int16_t ScreenCoordinate(int64_t value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

// The four map coordinates of a wall, each
// ScreenCoordinate(RoundToInt32(offset * scale) + centre).
struct TopDownEnds {
    int16_t x1, x2, y1, y2;
};

#if defined(__SSE2__)
// With no branch, as the ends of random walls fall on either side of every
// limit as they like (HeldRound2): NaN becomes 0; anything beyond 2^16
// either way lands past the 16-bit limit once the centre is added, just as
// its rounding would, so it is held there first.
constexpr double Beyond = 65536.0;

// Both x offsets in one register and both y offsets in another; the
// packing saturates to 16 bits.
static_assert(sizeof(TopDownEnds) == 8, "the ends are stored as one group of four");

TopDownEnds TopDownCoordinates(const WallRecord& wall, const SceneState& scene) {
    const __m128 view = _mm_loadu_ps(&wall.viewX1);
    const __m128d xs = _mm_sub_pd(_mm_cvtps_pd(view), _mm_set1_pd(static_cast<double>(scene.playerX)));
    const __m128d ys =
        _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(view, view)), _mm_set1_pd(static_cast<double>(scene.playerY)));
    auto round = [](__m128d offset, double scale) {
        return _mm_cvttpd_epi32(HeldRound2(_mm_mul_pd(offset, _mm_set1_pd(scale)), -Beyond, Beyond));
    };
    // x1, x2, y1, y2 in the low 32 bits of each lane, then in 16 bits.
    const __m128i rounded = _mm_unpacklo_epi64(round(xs, TopDownScaleX), round(ys, TopDownScaleY));
    const __m128i placed = _mm_add_epi32(rounded, _mm_setr_epi32(CentreColumn, CentreColumn, CentreRow, CentreRow));
    TopDownEnds ends;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&ends), _mm_packs_epi32(placed, placed));
    return ends;
}

#if defined(__x86_64__)
// TopDownCoordinates of count walls, each wall's four coordinates side by
// side in one 256-bit register: the same operations on each, so the same
// values.
[[gnu::target("avx2")]] void TopDownCoordinatesWide(const WallRecord* walls, int16_t count, const SceneState& scene,
                                                    TopDownEnds* ends) {
    const double playerX = scene.playerX;
    const double playerY = scene.playerY;
    const __m256d viewer = _mm256_setr_pd(playerX, playerX, playerY, playerY);
    const __m256d scale = _mm256_setr_pd(TopDownScaleX, TopDownScaleX, TopDownScaleY, TopDownScaleY);
    const __m256d shifter = _mm256_set1_pd(6755399441055744.0);
    const __m128i centre = _mm_setr_epi32(CentreColumn, CentreColumn, CentreRow, CentreRow);
    for (int16_t i = 0; i < count; ++i) {
        __m256d value = _mm256_mul_pd(_mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(&walls[i].viewX1)), viewer), scale);
        value = _mm256_and_pd(value, _mm256_cmp_pd(value, value, _CMP_ORD_Q));
        value = _mm256_min_pd(_mm256_max_pd(value, _mm256_set1_pd(-Beyond)), _mm256_set1_pd(Beyond));
        value = _mm256_sub_pd(_mm256_add_pd(value, shifter), shifter);
        const __m128i placed = _mm_add_epi32(_mm256_cvttpd_epi32(value), centre);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&ends[i]), _mm_packs_epi32(placed, placed));
    }
}
#endif
#else
// Elsewhere the plain form.
int16_t TopDownCoordinate(double offset, double scale, int32_t centre) {
    return ScreenCoordinate(static_cast<int64_t>(RoundToInt32(offset * scale)) + centre);
}

TopDownEnds TopDownCoordinates(const WallRecord& wall, const SceneState& scene) {
    const double playerX = scene.playerX, playerY = scene.playerY;
    return {TopDownCoordinate(static_cast<double>(wall.viewX1) - playerX, TopDownScaleX, CentreColumn),
            TopDownCoordinate(static_cast<double>(wall.viewX2) - playerX, TopDownScaleX, CentreColumn),
            TopDownCoordinate(static_cast<double>(wall.viewY1) - playerY, TopDownScaleY, CentreRow),
            TopDownCoordinate(static_cast<double>(wall.viewY2) - playerY, TopDownScaleY, CentreRow)};
}
#endif

}  // namespace

void DrawWallOutline(const WallRecord& wall, uint16_t fillColour, uint16_t fillPattern) {
    SetFillStyle(fillPattern, fillColour);
    SetColor(OutlineColour);
    const int16_t x1 = ScreenCoordinate(static_cast<int64_t>(wall.screenX1) + CentreColumn);
    const int16_t x2 = ScreenCoordinate(static_cast<int64_t>(wall.screenX2) + CentreColumn);
    const PointType points[5] = {
        {x1, ScreenCoordinate(static_cast<int64_t>(wall.topY1) + CentreRow)},
        {x1, ScreenCoordinate(static_cast<int64_t>(wall.bottomY1) + CentreRow)},
        {x2, ScreenCoordinate(static_cast<int64_t>(wall.bottomY2) + CentreRow)},
        {x2, ScreenCoordinate(static_cast<int64_t>(wall.topY2) + CentreRow)},
        {x1, ScreenCoordinate(static_cast<int64_t>(wall.topY1) + CentreRow)},
    };
    DrawPoly(5, points);
}

void DrawTopDownLine(const WallRecord& wall, const SceneState& scene) {
    SetColor(TopDownColour);
    const TopDownEnds ends = TopDownCoordinates(wall, scene);
    Line(ends.x1, ends.y1, ends.x2, ends.y2);
}

// The ends of every line are worked out before the first is drawn: they
// depend on the walls and the viewer only, and a line's ends ready ahead of
// it let its drawing start at once.
void DrawTopDownLines(const WallRecord* walls, int16_t count, const SceneState& scene) {
    TopDownEnds ends[MaxWalls];
    const int16_t lines = count < 0 ? 0 : count > MaxWalls ? MaxWalls : count;
#if defined(__x86_64__) && defined(__SSE2__)
    if (ProcessorHasAvx2()) {
        TopDownCoordinatesWide(walls, lines, scene, ends);
    } else
#endif
    {
        for (int16_t i = 0; i < lines; ++i) ends[i] = TopDownCoordinates(walls[i], scene);
    }
    SetColor(TopDownColour);
    for (int16_t i = 0; i < lines; ++i) Line(ends[i].x1, ends[i].y1, ends[i].x2, ends[i].y2);
}

void DrawCentreMarker() {
    SetColor(MarkerColour);
    Bar(158, 98, 162, 102);
}
