// The map line ends on every vector target: a wall's two X offsets in one
// pair of double lanes and its two Y offsets in another, rounded without a
// branch, as the ends of random walls fall on either side of every limit as
// they like. NaN becomes 0; anything beyond 2^16 either way lands past the
// 16-bit limit once the centre is added, just as its rounding would, so it
// is held there first; the narrowing to 16 bits saturates. The scalar
// target, the emulated 128-bit one (whose narrowing differs) and a target
// without double lanes (the web page's) run the reference form.
#include "render/kernels/top_down_kernels.h"

#include <cstdint>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/kernels/top_down_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "common/screen.h"
#include "render/kernels/dispatch.h"
#include "render/reference/top_down_reference.h"

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if WALLVIEW_NO_DOUBLE_VECTORS

void TopDownEndsKernel(const WallRecord* walls, int32_t count, const SceneState& scene, TopDownEnds* ends) {
    TopDownEndsReference(walls, count, scene, ends);
}

#else

constexpr double Beyond = 65536.0;

static_assert(sizeof(TopDownEnds) == 8, "the ends are stored as one group of four");

void TopDownEndsKernel(const WallRecord* walls, int32_t count, const SceneState& scene, TopDownEnds* ends) {
    const hn::FixedTag<double, 2> d;
    const hn::FixedTag<float, 4> f4;
    const hn::FixedTag<float, 2> f2;
    const hn::FixedTag<int32_t, 2> i2;
    const hn::FixedTag<int32_t, 4> i4;
    const hn::FixedTag<int16_t, 4> i16;
    const auto playerX = hn::Set(d, scene.playerX);
    const auto playerY = hn::Set(d, scene.playerY);
    const int32_t centres[4] = {CentreColumn, CentreColumn, CentreRow, CentreRow};
    const auto centre = hn::LoadU(i4, centres);
    const auto rounded = [&](hn::Vec<decltype(d)> offset, double scale) {
        const auto value = hn::Mul(offset, hn::Set(d, scale));
        const auto held =
            hn::Min(hn::Max(hn::IfThenZeroElse(hn::IsNaN(value), value), hn::Set(d, -Beyond)), hn::Set(d, Beyond));
        return hn::DemoteTo(i2, hn::Round(held));
    };
    for (int32_t i = 0; i < count; ++i) {
        const auto view = hn::LoadU(f4, &walls[i].viewX1);
        const auto xs = hn::Sub(hn::PromoteTo(d, hn::LowerHalf(f2, view)), playerX);
        const auto ys = hn::Sub(hn::PromoteTo(d, hn::UpperHalf(f2, view)), playerY);
        // x1, x2, y1, y2.
        const auto placed = hn::Add(hn::Combine(i4, rounded(ys, TopDownScaleY), rounded(xs, TopDownScaleX)), centre);
        hn::StoreU(hn::DemoteTo(i16, placed), i16, &ends[i].x1);
    }
}

#endif

}  // namespace wallview::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace wallview {
HWY_EXPORT(TopDownEndsKernel);
}  // namespace wallview

void TopDownEndsOfWalls(const WallRecord* walls, int32_t count, const SceneState& scene, TopDownEnds* ends) {
    using namespace wallview;
    WALLVIEW_KERNEL(TopDownEndsKernel)(walls, count, scene, ends);
}
#endif
