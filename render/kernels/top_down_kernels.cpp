// The map line ends on every vector target: the walls' view ends are
// first packed in the order of the line ends (x1, y1, x2, y2), then taken a
// whole vector of double lanes at a time, X offsets in the even lanes and Y
// offsets in the odd ones, rounded without a branch, as the ends of random
// walls fall on either side of every limit as they like. NaN becomes 0;
// anything beyond 2^16 either way lands past the 16-bit limit once the
// centre is added, just as its rounding would, so it is held there first;
// the narrowing to 16 bits saturates. The scalar target, the emulated
// 128-bit one (whose narrowing differs) and a target without double lanes
// run the reference form.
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
// Walls packed at a time.
constexpr int32_t PackedWalls = 64;
constexpr size_t MaxDoubleLanes = HWY_MAX_BYTES / sizeof(double);

static_assert(sizeof(TopDownEnds) == 4 * sizeof(int16_t), "the ends are stored as four coordinates");

// The view ends of count walls (at most PackedWalls), four floats each in
// the order of the line ends.
void PackViewEnds(const WallRecord* walls, int32_t count, float* packed) {
    const hn::FixedTag<float, 4> f4;
    for (int32_t i = 0; i < count; ++i) {
        // viewX1, viewX2, viewY1, viewY2 become viewX1, viewY1, viewX2, viewY2.
        const auto view = hn::LoadU(f4, &walls[i].viewX1);
        hn::StoreU(hn::InterleaveLower(f4, view, hn::Shuffle1032(view)), f4, packed + 4 * i);
    }
}

void TopDownEndsKernel(const WallRecord* walls, int32_t count, const SceneState& scene, TopDownEnds* ends) {
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype(d)> df;
    const hn::Rebind<int32_t, decltype(d)> di;
    const hn::Rebind<int16_t, decltype(d)> d16;
    const size_t lanes = hn::Lanes(d);
    HWY_ALIGN double players[MaxDoubleLanes];
    HWY_ALIGN double scales[MaxDoubleLanes];
    HWY_ALIGN int32_t centres[MaxDoubleLanes];
    for (size_t j = 0; j < lanes; ++j) {
        players[j] = j % 2 == 0 ? static_cast<double>(scene.playerX) : static_cast<double>(scene.playerY);
        scales[j] = j % 2 == 0 ? TopDownScaleX : TopDownScaleY;
        centres[j] = j % 2 == 0 ? CentreColumn : CentreRow;
    }
    const auto player = hn::Load(d, players);
    const auto scale = hn::Load(d, scales);
    const auto centre = hn::Load(di, centres);
    const auto rounded = [&](const float* view) {
        const auto value = hn::Mul(hn::Sub(hn::PromoteTo(d, hn::LoadU(df, view)), player), scale);
        const auto held =
            hn::Min(hn::Max(hn::IfThenZeroElse(hn::IsNaN(value), value), hn::Set(d, -Beyond)), hn::Set(d, Beyond));
        return hn::DemoteTo(d16, hn::Add(hn::DemoteTo(di, hn::Round(held)), centre));
    };
    // The last vector of a block reads past its walls into zeros and keeps
    // only its own lanes.
    HWY_ALIGN float packed[4 * PackedWalls + MaxDoubleLanes];
    for (int32_t start = 0; start < count; start += PackedWalls) {
        const int32_t blockWalls = count - start < PackedWalls ? count - start : PackedWalls;
        PackViewEnds(walls + start, blockWalls, packed);
        int16_t* out = reinterpret_cast<int16_t*>(ends + start);
        const size_t total = 4 * static_cast<size_t>(blockWalls);
        size_t j = 0;
        for (; j + lanes <= total; j += lanes) hn::StoreU(rounded(packed + j), d16, out + j);
        if (j < total) {
            for (size_t k = total; k < j + lanes; ++k) packed[k] = 0.0f;
            HWY_ALIGN int16_t rest[MaxDoubleLanes];
            hn::StoreU(rounded(packed + j), d16, rest);
            for (size_t k = j; k < total; ++k) out[k] = rest[k - j];
        }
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
