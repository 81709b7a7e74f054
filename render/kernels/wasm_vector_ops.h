// The page's vector operations: what the vector library's WebAssembly target
// leaves out or does slowly, from WebAssembly's own instructions, each giving
// what the x86 targets give, to the bit.
//
// Vectors of doubles: IEEE sums, differences, products and quotients rounded
// to nearest, ties to even; Round to the nearest whole number, ties to even,
// keeping the sign of a zero; Min and Max as x86's, a < b ? a : b and
// a > b ? a : b, so that a NaN or a zero of either sign in the first operand
// gives the second; comparisons false for NaN but !=. The narrowing to floats
// rounds to nearest and overflows to infinity. The library's templates for
// any lane type would treat a double lane as the integer of its bits where
// they read one lane (GetLane, ExtractLane), so those are given their own
// forms here too.
// With these the target has double lanes (WALLVIEW_DOUBLE_VECTORS in
// dispatch.h), and the kernels that work in doubles compile their vector
// forms for it.
//
// The byte look-up (TableLookupBytes, under the lane look-ups, Compress and
// the byte look-ups of the kernels): the library goes through memory a byte
// at a time; WebAssembly's swizzle gives the same, the byte at each index
// below 16 and 0 for the others. The bits of a mask (StoreMaskBits,
// CountTrue), likewise from one instruction instead of through memory.
//
// Included once the library's own operations are in (after hwy/highway.h); a
// target other than WebAssembly's 128-bit one is left as it is.
#pragma once
#include <hwy/highway.h>

#if HWY_TARGET == HWY_WASM

#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace hwy {
namespace HWY_NAMESPACE {

template <size_t N>
HWY_API Vec128<double, N> Set(Simd<double, N, 0> /* tag */, double t) {
    return Vec128<double, N>{wasm_f64x2_splat(t)};
}

// first + 0, first + 1 (as the library's form for any lanes gives them),
// without its round trip through memory, which the processor cannot forward
// from the two stores to the one load.
template <size_t N, typename T2>
HWY_API Vec128<double, N> Iota(Simd<double, N, 0> /* tag */, T2 first) {
    return Vec128<double, N>{wasm_f64x2_add(wasm_f64x2_splat(static_cast<double>(first)), wasm_f64x2_make(0.0, 1.0))};
}

template <size_t N>
HWY_API double GetLane(Vec128<double, N> v) {
    return wasm_f64x2_extract_lane(v.raw, 0);
}
// As plain functions, chosen over the library's templates for one and two
// lanes of any type.
HWY_API double ExtractLane(Vec128<double, 1> v, size_t i) {
    static_cast<void>(i);
    return wasm_f64x2_extract_lane(v.raw, 0);
}
HWY_API double ExtractLane(Vec128<double, 2> v, size_t i) {
    return i == 0 ? wasm_f64x2_extract_lane(v.raw, 0) : wasm_f64x2_extract_lane(v.raw, 1);
}

template <size_t N>
HWY_API Vec128<double, N> operator+(Vec128<double, N> a, Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_add(a.raw, b.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> operator-(Vec128<double, N> a, Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_sub(a.raw, b.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> operator*(Vec128<double, N> a, Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_mul(a.raw, b.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> operator/(Vec128<double, N> a, Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_div(a.raw, b.raw)};
}

// pmin(b, a) is a < b ? a : b, pmax(b, a) is a > b ? a : b.
template <size_t N>
HWY_API Vec128<double, N> Min(Vec128<double, N> a, Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_pmin(b.raw, a.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> Max(Vec128<double, N> a, Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_pmax(b.raw, a.raw)};
}

template <size_t N>
HWY_API Vec128<double, N> Abs(Vec128<double, N> v) {
    return Vec128<double, N>{wasm_f64x2_abs(v.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> Round(Vec128<double, N> v) {
    return Vec128<double, N>{wasm_f64x2_nearest(v.raw)};
}

template <size_t N>
HWY_API Mask128<double, N> operator==(Vec128<double, N> a, Vec128<double, N> b) {
    return Mask128<double, N>{wasm_f64x2_eq(a.raw, b.raw)};
}
template <size_t N>
HWY_API Mask128<double, N> operator!=(Vec128<double, N> a, Vec128<double, N> b) {
    return Mask128<double, N>{wasm_f64x2_ne(a.raw, b.raw)};
}
template <size_t N>
HWY_API Mask128<double, N> operator<(Vec128<double, N> a, Vec128<double, N> b) {
    return Mask128<double, N>{wasm_f64x2_lt(a.raw, b.raw)};
}
template <size_t N>
HWY_API Mask128<double, N> operator>(Vec128<double, N> a, Vec128<double, N> b) {
    return Mask128<double, N>{wasm_f64x2_gt(a.raw, b.raw)};
}
template <size_t N>
HWY_API Mask128<double, N> operator<=(Vec128<double, N> a, Vec128<double, N> b) {
    return Mask128<double, N>{wasm_f64x2_le(a.raw, b.raw)};
}
template <size_t N>
HWY_API Mask128<double, N> operator>=(Vec128<double, N> a, Vec128<double, N> b) {
    return Mask128<double, N>{wasm_f64x2_ge(a.raw, b.raw)};
}

// The conversions between doubles and floats or 32-bit integers. The
// compiler of this toolchain (LLVM 14) takes those of the intrinsics apart
// into one lane at a time wherever only the low lanes are used, as here;
// written out as the instructions they are (in LLVM 14's spelling), they
// stay whole. Each takes one vector and gives one.
#if defined(__clang_major__) && __clang_major__ == 14
#define WALLVIEW_WASM_CONVERSION(name, instruction, intrinsic)                                 \
    HWY_INLINE v128_t name(v128_t v) {                                                         \
        v128_t converted;                                                                      \
        __asm__("local.get %1\n\t" instruction "\n\tlocal.set %0" : "=r"(converted) : "r"(v)); \
        return converted;                                                                      \
    }
#else
#define WALLVIEW_WASM_CONVERSION(name, instruction, intrinsic) \
    HWY_INLINE v128_t name(v128_t v) { return intrinsic(v); }
#endif
namespace detail {
// The low floats widened, exactly; doubles narrowed to floats into the low
// lanes, rounded to nearest.
WALLVIEW_WASM_CONVERSION(WidenedLowFloats, "f64x2.promote_low_f32x4", wasm_f64x2_promote_low_f32x4)
WALLVIEW_WASM_CONVERSION(NarrowedToFloats, "f32x4.demote_zero_f64x2", wasm_f32x4_demote_f64x2_zero)
// Doubles truncated to 32-bit integers (saturating, NaN as 0) into the low
// lanes; the low integers widened.
WALLVIEW_WASM_CONVERSION(TruncatedToInt32, "i32x4.trunc_sat_zero_f64x2_s", wasm_i32x4_trunc_sat_f64x2_zero)
WALLVIEW_WASM_CONVERSION(WidenedLowInt32, "f64x2.convert_low_i32x4_s", wasm_f64x2_convert_low_i32x4)
}  // namespace detail
#undef WALLVIEW_WASM_CONVERSION

// The library has the conversions between doubles and 32-bit integers, taken
// apart as above; given for the full vector of doubles as plain functions,
// these are chosen over its templates.
HWY_API Vec128<int32_t, 2> DemoteTo(Simd<int32_t, 2, 0> /* tag */, Vec128<double, 2> v) {
    return Vec128<int32_t, 2>{detail::TruncatedToInt32(v.raw)};
}
HWY_API Vec128<double, 2> PromoteTo(Simd<double, 2, 0> /* tag */, Vec128<int32_t, 2> v) {
    return Vec128<double, 2>{detail::WidenedLowInt32(v.raw)};
}

template <size_t N>
HWY_API Vec128<double, N> PromoteTo(Simd<double, N, 0> /* tag */, Vec128<float, N> v) {
    return Vec128<double, N>{detail::WidenedLowFloats(v.raw)};
}
template <size_t N>
HWY_API Vec128<float, N> DemoteTo(Simd<float, N, 0> /* tag */, Vec128<double, N> v) {
    return Vec128<float, N>{detail::NarrowedToFloats(v.raw)};
}

// WebAssembly has no vector conversion of 64-bit integers: each lane on its
// own, rounded to nearest as the conversion of one integer is.
template <size_t N>
HWY_API Vec128<double, N> ConvertTo(Simd<double, N, 0> /* tag */, Vec128<int64_t, N> v) {
    const v128_t low = wasm_f64x2_splat(static_cast<double>(wasm_i64x2_extract_lane(v.raw, 0)));
    return Vec128<double, N>{wasm_f64x2_replace_lane(low, 1, static_cast<double>(wasm_i64x2_extract_lane(v.raw, 1)))};
}

// Bytes and indices of one lane type: more special than the library's form
// for any two, so chosen wherever it would be.
template <typename T, size_t N, size_t NI>
HWY_API Vec128<T, NI> TableLookupBytes(Vec128<T, N> bytes, Vec128<T, NI> from) {
    return Vec128<T, NI>{wasm_i8x16_swizzle(bytes.raw, from.raw)};
}

// The bits of a mask, lane i in bit i, from WebAssembly's bitmask
// instructions; the library ands the lanes with their bits and ors them
// together through memory. Given for the full vectors the kernels take the
// bits of: as plain functions, they are chosen over the library's templates.
namespace detail {
template <typename T, size_t N>
HWY_INLINE size_t StoreLaneBits(Mask128<T, N> mask, uint8_t* bits) {
    uint32_t lanes;
    if constexpr (sizeof(T) == 1) {
        lanes = wasm_i8x16_bitmask(mask.raw);
    } else if constexpr (sizeof(T) == 2) {
        lanes = wasm_i16x8_bitmask(mask.raw);
    } else if constexpr (sizeof(T) == 4) {
        lanes = wasm_i32x4_bitmask(mask.raw);
    } else {
        lanes = wasm_i64x2_bitmask(mask.raw);
    }
    constexpr size_t bytes = (N + 7) / 8;
    bits[0] = static_cast<uint8_t>(lanes);
    if constexpr (bytes > 1) bits[1] = static_cast<uint8_t>(lanes >> 8);
    return bytes;
}
}  // namespace detail

HWY_API size_t StoreMaskBits(Simd<uint8_t, 16, 0> /* tag */, Mask128<uint8_t, 16> mask, uint8_t* bits) {
    return detail::StoreLaneBits(mask, bits);
}
HWY_API size_t StoreMaskBits(Simd<int32_t, 4, 0> /* tag */, Mask128<int32_t, 4> mask, uint8_t* bits) {
    return detail::StoreLaneBits(mask, bits);
}
HWY_API size_t StoreMaskBits(Simd<float, 4, 0> /* tag */, Mask128<float, 4> mask, uint8_t* bits) {
    return detail::StoreLaneBits(mask, bits);
}
HWY_API size_t StoreMaskBits(Simd<double, 2, 0> /* tag */, Mask128<double, 2> mask, uint8_t* bits) {
    return detail::StoreLaneBits(mask, bits);
}
HWY_API size_t CountTrue(Simd<int32_t, 4, 0> /* tag */, Mask128<int32_t, 4> mask) {
    return static_cast<size_t>(__builtin_popcount(wasm_i32x4_bitmask(mask.raw)));
}

}  // namespace HWY_NAMESPACE
}  // namespace hwy
HWY_AFTER_NAMESPACE();

#endif  // HWY_TARGET == HWY_WASM
