// The byte fill on every vector target: one vector unaligned at each end of
// the run, aligned vectors between them (the ends overlap them, writing the
// same value again). Runs shorter than two vectors and the targets of
// 128-bit vectors or none use std::memset: the library's fill is as fast
// as their stores or faster (it takes the widest stores the processor
// has, and the page's is one bulk-memory instruction).
#include "render/kernels/fill_kernels.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/kernels/fill_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "render/kernels/dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void FillBytesKernel(uint8_t* to, uint8_t value, std::size_t count) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128 || HWY_MAX_BYTES < 32
    std::memset(to, value, count);
#else
    const hn::ScalableTag<uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    if (count < 2 * lanes) {
        std::memset(to, value, count);
        return;
    }
    const auto fill = hn::Set(d, value);
    uint8_t* const end = to + count;
    hn::StoreU(fill, d, to);
    hn::StoreU(fill, d, end - lanes);
    const auto first = (reinterpret_cast<std::uintptr_t>(to) + lanes) & ~(lanes - 1);
    uint8_t* p = to + (first - reinterpret_cast<std::uintptr_t>(to));
    for (; p + 4 * lanes <= end; p += 4 * lanes) {
        hn::Store(fill, d, p);
        hn::Store(fill, d, p + lanes);
        hn::Store(fill, d, p + 2 * lanes);
        hn::Store(fill, d, p + 3 * lanes);
    }
    for (; p + lanes <= end; p += lanes) hn::Store(fill, d, p);
#endif
}

}  // namespace wallview::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace wallview {
HWY_EXPORT(FillBytesKernel);
}  // namespace wallview

void FillBytes(uint8_t* to, uint8_t value, std::size_t count) {
    using namespace wallview;
    WALLVIEW_KERNEL(FillBytesKernel)(to, value, count);
}
#endif
