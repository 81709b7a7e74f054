// Groups of four 32-bit fields turned between records and lanes: the
// groups of four records (a field to a lane) become a lane of each field
// for the four records, and back. Included by a kernel file once for every target
// it is compiled for, after <hwy/highway.h>.
#if defined(WALLVIEW_LANE_GROUPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef WALLVIEW_LANE_GROUPS_INL_H_
#undef WALLVIEW_LANE_GROUPS_INL_H_
#else
#define WALLVIEW_LANE_GROUPS_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace wallview::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
using GroupTag = hn::FixedTag<float, 4>;
using Group = hn::Vec<GroupTag>;

// Four groups of four lanes turned about: lane j of result i is lane i of
// input j.
HWY_INLINE void Transpose(Group& a, Group& b, Group& c, Group& d) {
    const GroupTag f;
    const Group ab0 = hn::InterleaveLower(f, a, b);  // a0 b0 a1 b1
    const Group ab1 = hn::InterleaveUpper(f, a, b);  // a2 b2 a3 b3
    const Group cd0 = hn::InterleaveLower(f, c, d);
    const Group cd1 = hn::InterleaveUpper(f, c, d);
    a = hn::ConcatLowerLower(f, cd0, ab0);
    b = hn::ConcatUpperUpper(f, cd0, ab0);
    c = hn::ConcatLowerLower(f, cd1, ab1);
    d = hn::ConcatUpperUpper(f, cd1, ab1);
}
#endif

}  // namespace wallview::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
