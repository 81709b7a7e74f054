// The page's kernels against the plain reference forms, run in the browser
// itself (tests/web/kernels_test.js), so that its own WebAssembly engine does
// the arithmetic: the vector operations the page adds (wasm_vector_ops.h),
// value by value against the plain expressions they stand for, then the stages'
// differential checks of fuzz/ (wall preparation and column set-up, depth
// fill, sampling) and the map lines' ends, on the seeds of fuzz/corpus and on
// random inputs. A difference ends the call with a trap, which the test
// reports with the input that gave it.
#include <emscripten.h>

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/vector_target.h"
#include "render/kernels/dispatch.h"
#include "render/kernels/top_down_kernels.h"
#include "render/prepare.h"
#include "world/world.h"

// The fuzz targets' entries, each under a name of its own.
extern "C" int CheckColumnsInput(const uint8_t* data, size_t size);
extern "C" int CheckDepthInput(const uint8_t* data, size_t size);
extern "C" int CheckSamplesInput(const uint8_t* data, size_t size);

namespace {

namespace hn = hwy::HWY_NAMESPACE;
using D2 = hn::FixedTag<double, 2>;

uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values where the operations part ways if they are wrong: zeros of both
// signs, NaN, infinities, halves (ties of the rounding), the int32 and
// float limits, subnormals, and values that round differently as floats.
const double Special[] = {0.0,
                          -0.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          0.5,
                          -0.5,
                          1.5,
                          2.5,
                          -2.5,
                          1.0,
                          -1.0,
                          0.49999999999999994,
                          4503599627370495.5,
                          2147483647.0,
                          -2147483648.0,
                          3.4028234663852886e38,
                          3.4028235677973366e38,
                          -3.5e38,
                          1.401298464324817e-45,
                          7.0e-46,
                          4.9406564584124654e-324,
                          -2.2250738585072014e-308,
                          0.1,
                          13.6,
                          165.993,
                          -1e300,
                          1e300,
                          1.0000000596046448,
                          6755399441055744.0};

constexpr int SpecialCount = static_cast<int>(sizeof Special / sizeof Special[0]);

// The plain forms each vector operation stands for, on one lane.
double PlainMin(double a, double b) { return a < b ? a : b; }
double PlainMax(double a, double b) { return a > b ? a : b; }

int Fail(const char* what, double a, double b, double got, double expected) {
    std::printf("%s(%a, %a) gave %a (bits %016llx), not %a (bits %016llx)\n", what, a, b, got,
                static_cast<unsigned long long>(Bits(got)), expected, static_cast<unsigned long long>(Bits(expected)));
    return 1;
}

// Compares one operation's two lanes with the plain form, NaNs as NaNs of
// any bits (the engines differ in which NaN arithmetic gives).
template <class Vector, class Plain>
int Compare(const char* what, double a0, double a1, double b0, double b1, Vector vector, Plain plain) {
    const D2 d;
    const double as[2] = {a0, a1};
    const double bs[2] = {b0, b1};
    double got[2];
    hn::StoreU(vector(hn::LoadU(d, as), hn::LoadU(d, bs)), d, got);
    int failures = 0;
    for (int lane = 0; lane < 2; ++lane) {
        const double expected = plain(as[lane], bs[lane]);
        const bool same = std::isnan(expected) ? std::isnan(got[lane]) : Bits(expected) == Bits(got[lane]);
        if (!same) failures += Fail(what, as[lane], bs[lane], got[lane], expected);
    }
    return failures;
}

double Truth(bool value) { return value ? 1.0 : 0.0; }

template <class Mask>
hn::Vec<D2> Truths(Mask mask) {
    return hn::IfThenElse(mask, hn::Set(D2(), 1.0), hn::Zero(D2()));
}

int CheckPair(double a, double b, double c, double e) {
    const D2 d;
    const hn::FixedTag<float, 2> f2;
    const hn::FixedTag<int32_t, 2> i2;
    int failures = 0;
    const auto check = [&](const char* what, auto vector, auto plain) {
        failures += Compare(what, a, c, b, e, vector, plain);
    };
    using V = hn::Vec<D2>;
    check(
        "Add", [](V x, V y) { return hn::Add(x, y); }, [](double x, double y) { return x + y; });
    check(
        "Sub", [](V x, V y) { return hn::Sub(x, y); }, [](double x, double y) { return x - y; });
    check(
        "Mul", [](V x, V y) { return hn::Mul(x, y); }, [](double x, double y) { return x * y; });
    check(
        "Div", [](V x, V y) { return hn::Div(x, y); }, [](double x, double y) { return x / y; });
    check(
        "Min", [](V x, V y) { return hn::Min(x, y); }, PlainMin);
    check(
        "Max", [](V x, V y) { return hn::Max(x, y); }, PlainMax);
    check(
        "Abs", [](V x, V) { return hn::Abs(x); }, [](double x, double) { return std::fabs(x); });
    check(
        "Neg", [](V x, V) { return hn::Neg(x); }, [](double x, double) { return -x; });
    check(
        "Round", [](V x, V) { return hn::Round(x); }, [](double x, double) { return std::nearbyint(x); });
    check(
        "Eq", [](V x, V y) { return Truths(hn::Eq(x, y)); }, [](double x, double y) { return Truth(x == y); });
    check(
        "Ne", [](V x, V y) { return Truths(hn::Ne(x, y)); }, [](double x, double y) { return Truth(x != y); });
    check(
        "Lt", [](V x, V y) { return Truths(hn::Lt(x, y)); }, [](double x, double y) { return Truth(x < y); });
    check(
        "Gt", [](V x, V y) { return Truths(hn::Gt(x, y)); }, [](double x, double y) { return Truth(x > y); });
    check(
        "Le", [](V x, V y) { return Truths(hn::Le(x, y)); }, [](double x, double y) { return Truth(x <= y); });
    check(
        "Ge", [](V x, V y) { return Truths(hn::Ge(x, y)); }, [](double x, double y) { return Truth(x >= y); });
    check(
        "IsNaN", [](V x, V) { return Truths(hn::IsNaN(x)); }, [](double x, double) { return Truth(std::isnan(x)); });
    check(
        "IsFinite", [](V x, V) { return Truths(hn::IsFinite(x)); },
        [](double x, double) { return Truth(std::isfinite(x)); });
    check(
        "DemoteTo float", [d, f2](V x, V) { return hn::PromoteTo(d, hn::DemoteTo(f2, x)); },
        [](double x, double) { return static_cast<double>(static_cast<float>(x)); });
    // Into int32 only from whole numbers within its range, as the kernels
    // give it.
    check(
        "DemoteTo int32",
        [d, i2](V x, V) {
            const V held = hn::Min(hn::Max(hn::Round(hn::IfThenZeroElse(hn::IsNaN(x), x)), hn::Set(d, -2147483648.0)),
                                   hn::Set(d, 2147483647.0));
            return hn::PromoteTo(d, hn::DemoteTo(i2, held));
        },
        [](double x, double) {
            if (std::isnan(x)) return 0.0;
            // + 0 as the integer: a rounded -0 is 0.
            return std::nearbyint(std::fmin(std::fmax(x, -2147483648.0), 2147483647.0)) + 0.0;
        });
    const hn::FixedTag<int64_t, 2> i64;
    check(
        "ConvertTo from int64", [d, i64](V x, V) { return hn::ConvertTo(d, hn::BitCast(i64, x)); },
        [](double x, double) { return static_cast<double>(static_cast<int64_t>(Bits(x))); });
    // The lanes from a, a + 0 and a + 1.
    double lanes[2];
    hn::StoreU(hn::Iota(d, a), d, lanes);
    for (int lane = 0; lane < 2; ++lane) {
        const double expected = a + static_cast<double>(lane);
        if (Bits(lanes[lane]) != Bits(expected) && !(std::isnan(a) && std::isnan(lanes[lane]))) {
            failures += Fail("Iota", a, lane, lanes[lane], expected);
        }
    }
    // The first lane, as a double (not the integer of its bits).
    const double pair[2] = {a, b};
    const double first = hn::GetLane(hn::LoadU(d, pair));
    if (Bits(first) != Bits(a)) failures += Fail("GetLane", a, b, first, a);
    const double second = hn::ExtractLane(hn::LoadU(d, pair), 1);
    if (Bits(second) != Bits(b)) failures += Fail("ExtractLane 1", a, b, second, b);
    return failures;
}

// The byte look-up over random bytes and indices (within 0 .. 15 mostly,
// any byte now and then), against the plain form: the byte at the index, 0
// past 15.
int CheckByteLookUp(std::mt19937& random, int rounds) {
    const hn::FixedTag<uint8_t, 16> d;
    for (int round = 0; round < rounds; ++round) {
        uint8_t bytes[16], from[16], got[16];
        for (int i = 0; i < 16; ++i) {
            bytes[i] = static_cast<uint8_t>(random());
            from[i] = static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 16);
        }
        hn::StoreU(hn::TableLookupBytes(hn::LoadU(d, bytes), hn::LoadU(d, from)), d, got);
        for (int i = 0; i < 16; ++i) {
            const uint8_t expected = from[i] < 16 ? bytes[from[i]] : 0;
            if (got[i] != expected) {
                std::printf("TableLookupBytes: index %d gave %d at byte %d, not %d\n", from[i], got[i], i, expected);
                return 1;
            }
        }
    }
    return 0;
}

// The bits of masks of random lanes, each lane set or not, against the
// plain form: lane i in bit i, and their count.
template <class D>
int CheckMaskBits(D d, std::mt19937& random, int rounds) {
    using T = hn::TFromD<D>;
    const hn::RebindToUnsigned<D> du;
    constexpr size_t Lanes = hn::MaxLanes(D());
    for (int round = 0; round < rounds; ++round) {
        hn::TFromD<decltype(du)> set[Lanes];
        uint32_t expected = 0;
        for (size_t i = 0; i < Lanes; ++i) {
            const bool on = random() % 2 == 0;
            set[i] = on ? static_cast<hn::TFromD<decltype(du)>>(~0ull) : 0;
            expected |= static_cast<uint32_t>(on) << i;
        }
        const auto mask = hn::MaskFromVec(hn::BitCast(d, hn::LoadU(du, set)));
        uint8_t bits[8] = {};
        const size_t bytes = hn::StoreMaskBits(d, mask, bits);
        const uint32_t got = bits[0] | static_cast<uint32_t>(bits[1]) << 8;
        const size_t count = hn::CountTrue(d, mask);
        if (bytes != (Lanes + 7) / 8 || got != expected || count != static_cast<size_t>(__builtin_popcount(expected))) {
            std::printf("StoreMaskBits of %zu lanes of %zu bytes: %zu bytes, bits %x, count %zu, not bits %x\n", Lanes,
                        sizeof(T), bytes, got, count, expected);
            return 1;
        }
    }
    return 0;
}

// The map lines' ends of random walls and viewers (any float bits in the
// view coordinates now and then), against the plain form.
int CheckTopDown(std::mt19937& random, int rounds) {
    std::vector<WallRecord> walls(64);
    std::vector<TopDownEnds> got(64), expected(64);
    std::uniform_real_distribution<float> spread(-70000.0f, 70000.0f);
    for (int round = 0; round < rounds; ++round) {
        SceneState scene;
        scene.playerX = spread(random);
        scene.playerY = spread(random);
        const int32_t count = static_cast<int32_t>(random() % walls.size());
        for (int32_t i = 0; i < count; ++i) {
            WallRecord& wall = walls[i];
            for (float* field : {&wall.viewX1, &wall.viewX2, &wall.viewY1, &wall.viewY2}) {
                if (random() % 8 == 0) {
                    const uint32_t bits = static_cast<uint32_t>(random());
                    std::memcpy(field, &bits, sizeof bits);
                } else {
                    *field = spread(random) / static_cast<float>(1 + random() % 1000);
                }
            }
        }
        TopDownEndsReference(walls.data(), count, scene, expected.data());
        TopDownEndsOfWalls(walls.data(), count, scene, got.data());
        if (std::memcmp(got.data(), expected.data(), count * sizeof(TopDownEnds)) != 0) {
            std::printf("the map lines' ends differ from the plain form in round %d\n", round);
            return 1;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

// The double lanes' operations over every pair of the special values and
// over random bits, the byte look-up and the bits of masks; the count of
// differences, each printed.
EMSCRIPTEN_KEEPALIVE int wv_check_double_lanes(uint32_t seed, int rounds) {
    int failures = 0;
    for (int i = 0; i < SpecialCount; ++i) {
        for (int j = 0; j < SpecialCount; ++j) {
            failures += CheckPair(Special[i], Special[j], Special[j], Special[i]);
        }
    }
    std::mt19937_64 random(seed);
    for (int round = 0; round < rounds; ++round) {
        const double values[4] = {FromBits(random()), FromBits(random()), static_cast<double>(random() % 4096) * 0.25,
                                  static_cast<double>(static_cast<int64_t>(random())) * 0x1p-40};
        failures += CheckPair(values[round % 4], values[(round + 1) % 4], values[(round + 2) % 4], values[3]);
    }
    std::mt19937 bytes(seed);
    failures += CheckByteLookUp(bytes, rounds);
    failures += CheckMaskBits(hn::FixedTag<uint8_t, 16>(), bytes, rounds);
    failures += CheckMaskBits(hn::FixedTag<int32_t, 4>(), bytes, rounds);
    failures += CheckMaskBits(hn::FixedTag<float, 4>(), bytes, rounds);
    failures += CheckMaskBits(hn::FixedTag<double, 2>(), bytes, rounds);
    return failures;
}

// One input of a stage's differential check (0: wall preparation and column
// set-up, 1: depth fill, 2: sampling); traps on a difference.
EMSCRIPTEN_KEEPALIVE int wv_check_input(int stage, const uint8_t* data, size_t size) {
    switch (stage) {
    case 0: return CheckColumnsInput(data, size);
    case 1: return CheckDepthInput(data, size);
    case 2: return CheckSamplesInput(data, size);
    default: return -1;
    }
}

// rounds random inputs of up to maxSize bytes for a stage (3: the map lines'
// ends), from seed; 0, or traps on a difference.
EMSCRIPTEN_KEEPALIVE int wv_check_random(int stage, uint32_t seed, int rounds, int maxSize) {
    std::mt19937 random(seed);
    if (stage == 3) return CheckTopDown(random, rounds);
    std::vector<uint8_t> input(static_cast<size_t>(maxSize));
    for (int round = 0; round < rounds; ++round) {
        const size_t size = random() % (input.size() + 1);
        for (size_t i = 0; i < size; ++i) input[i] = static_cast<uint8_t>(random());
        if (wv_check_input(stage, input.data(), size) != 0) return 1;
    }
    return 0;
}

// The vector target the checks ran on.
EMSCRIPTEN_KEEPALIVE const char* wv_check_target() { return ChosenVectorTarget().name.c_str(); }

}  // extern "C"
