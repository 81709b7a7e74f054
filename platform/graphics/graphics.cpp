// Our graphics library. All drawing lands straight in video memory of the
// emulated PC (320 x 200, one byte per pixel, pixel (x, y) at 320 y + x),
// clipped to the whole screen, which is the only viewport. The 256-colour
// driver "svga256" is built in: registering it under that name and opening
// the graphics system reads no file.
//
// State lives in one struct, GraphicsLibraryState, whose members are named
// below for the routines that use them. It starts in the default state, so
// drawing before InitGraph already works (it goes to video memory as it
// stands); InitGraph and SetGraphMode put every setting back to the default.
// Registered user drivers stay registered for the life of the program.
//
// Presentation: the editor's rubber band is a Line drawn under XORPut and
// then the very same Line again, with nothing in between, to erase it. A
// monitor scanning video memory sees it between the two; here the second
// Line first waits for the next refresh and presents, so the band shows once
// per pair. A Line after a poll starts a pair of its own even when it is the
// Line drawn before the poll: the band a pass draws over a zero-length wall
// just added (the same Line as the wall's) is a band, not the wall's erase.
#include "platform/graphics.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/screen.h"
#include "platform/graphics_library.h"
#include "platform/graphics/font8x8.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

constexpr int32_t MaxX = ScreenWidth - 1;
constexpr int32_t MaxY = ScreenHeight - 1;
constexpr uint8_t MaxColor = 255;

// User drivers: driver numbers FirstUserDriver + slot, in registration order.
constexpr int MaxUserDrivers = 10;
constexpr int16_t FirstUserDriver = 10;
constexpr int DriverNameSize = 16;
constexpr const char* BuiltInDriver = "svga256";

struct UserDriver {
    char name[DriverNameSize] = "";
    DetectRoutine detect = nullptr;
};

// The drawing settings that InitGraph and SetGraphMode put back.
struct DrawingSettings {
    uint8_t drawColor = MaxColor;
    int16_t writeMode = CopyPut;
    uint16_t fillPattern = SolidFill;
    uint8_t fillColor = MaxColor;
    int16_t textHoriz = LeftText;
    int16_t textVert = TopText;
    int16_t currentX = 0;
    int16_t currentY = 0;
    // The last Line drawn under XORPut, as long as nothing else has been
    // drawn since, and the machine's poll count then: a Line repeating it
    // with no poll between is the erase of a rubber band.
    bool lastXorLineKept = false;
    int16_t lastXorX1 = 0, lastXorY1 = 0, lastXorX2 = 0, lastXorY2 = 0;
    uint8_t lastXorColor = 0;
    uint64_t lastXorPolls = 0;
};

struct GraphicsLibraryState {
    UserDriver userDrivers[MaxUserDrivers] = {};
    int userDriverCount = 0;
    int16_t status = grOk;
    bool initialised = false;
    // Why the display could not be opened, for GraphErrorMsg(grNotDetected).
    char displayReason[128] = "";
    // The driver that has no driver file, for GraphErrorMsg(grFileNotFound).
    char missingDriver[DriverNameSize] = "";
    DrawingSettings settings;
};

GraphicsLibraryState library;

auto& userDrivers = library.userDrivers;
int& userDriverCount = library.userDriverCount;
int16_t& status = library.status;
bool& initialised = library.initialised;
auto& displayReason = library.displayReason;
auto& missingDriver = library.missingDriver;
uint8_t& drawColor = library.settings.drawColor;
int16_t& writeMode = library.settings.writeMode;
uint16_t& fillPattern = library.settings.fillPattern;
uint8_t& fillColor = library.settings.fillColor;
int16_t& textHoriz = library.settings.textHoriz;
int16_t& textVert = library.settings.textVert;
int16_t& currentX = library.settings.currentX;
int16_t& currentY = library.settings.currentY;
bool& lastXorLineKept = library.settings.lastXorLineKept;
int16_t& lastXorX1 = library.settings.lastXorX1;
int16_t& lastXorY1 = library.settings.lastXorY1;
int16_t& lastXorX2 = library.settings.lastXorX2;
int16_t& lastXorY2 = library.settings.lastXorY2;
uint8_t& lastXorColor = library.settings.lastXorColor;
uint64_t& lastXorPolls = library.settings.lastXorPolls;

// The 8 x 8 fill patterns, one byte a row from the top, bit 7 the leftmost
// pixel, aligned to the screen: pixel (x, y) takes bit 7 - (x mod 8) of row
// y mod 8. A set bit is the fill colour, a clear bit the background (0).
constexpr uint16_t PatternCount = 12;
const uint8_t FillPatterns[PatternCount][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EmptyFill: background
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SolidFill
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // LineFill: thin horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LtSlashFill: thin /
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // SlashFill: thick /
    {0x81, 0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03},  // BkSlashFill: thick backslash
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // LtBkSlashFill: thin backslash
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x80, 0x80, 0x80},  // HatchFill: square grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHatchFill: diagonal cross
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // InterleaveFill: checkerboard
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // WideDotFill: sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CloseDotFill: dense dots
};

bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

void SetDefaults() { library.settings = DrawingSettings{}; }

// Every drawing operation other than Line ends a rubber-band pair.
void OtherDrawing() { lastXorLineKept = false; }

// One pixel through the write mode; (x, y) must be on the screen.
inline void Plot(int32_t x, int32_t y, uint8_t color) {
    uint8_t& pixel = VideoMemory()[y * ScreenWidth + x];
    if (writeMode == XORPut) {
        pixel ^= color;
    } else {
        pixel = color;
    }
}

// One pixel of a line through the write mode, settled once for the line.
template <bool Xor>
inline void StoreLinePixel(uint8_t& pixel, uint8_t color) {
    if constexpr (Xor) {
        pixel ^= color;
    } else {
        pixel = color;
    }
}

// Every line's ends are 16-bit, so its steps along the longer axis number
// at most 2^16 - 1 and every step k from the first end is below 2^16.
constexpr uint64_t Half = uint64_t{1} << 46;

// The minor offset q(k) = floor((2 dMinor k + dMajor) / (2 dMajor)) at step
// k = a - a1, with dMajor and k below 2^16, is the top bits of k S + 2^46
// with S (LineSlope) at least dMinor 2^47 / dMajor and at most 3 above it:
// that sum is not below the exact (k dMinor / dMajor + 1 / 2) 2^47 and
// exceeds it by at most 3 k, less than 2^-29 of a step, while a fraction
// (2 dMinor k + dMajor) / (2 dMajor) that is not a whole number lies at
// least 1 / (2 dMajor) > 2^-17 below the next one, so both have the same
// whole part.
//
// Reciprocals ceil(2^64 / d) of the lengths d from 1 to ReciprocalCount - 1
// (2^64 - 1 for d = 1), so that most lines find their slope with one
// multiplication instead of a division.
constexpr int ReciprocalCount = 1024;
struct Reciprocals {
    uint64_t of[ReciprocalCount] = {};
    constexpr Reciprocals() {
        of[1] = UINT64_MAX;
        for (int d = 2; d < ReciprocalCount; ++d) of[d] = UINT64_MAX / static_cast<uint64_t>(d) + 1;
    }
};
constexpr Reciprocals LengthReciprocals;

// The slope S of the steps, dMajor from 1 to 2^16 - 1: at least
// dMinor 2^47 / dMajor and at most 3 above it. From the reciprocal R, at
// least 2^64 / dMajor and less than 1 above it, the top 64 bits of
// dMinor 2^47 R are not below the whole part of dMinor 2^47 / dMajor and at
// most half a unit above the quotient (dMinor 2^47 < 2^63), so one more is
// above the quotient by less than 1.5 (for dMajor = 1, R = 2^64 - 1 takes
// less than 1 off the whole number dMinor 2^47, and one more gives it back,
// or 1 for dMinor = 0). Longer lines take the double quotient, within 2^-5
// of the exact one, and 2 more.
inline uint64_t LineSlope(int64_t dMajor, int64_t dMinor) {
    if (dMajor < ReciprocalCount) {
        const unsigned __int128 product =
            static_cast<unsigned __int128>(static_cast<uint64_t>(dMinor) << 47) * LengthReciprocals.of[dMajor];
        return static_cast<uint64_t>(product >> 64) + 1;
    }
    return static_cast<uint64_t>(
               static_cast<int64_t>(static_cast<double>(dMinor) * 0x1p47 / static_cast<double>(dMajor))) +
           2;
}

// The first step k from 0 to dMajor + 1 whose minor offset q(k) is at least
// t (dMajor + 1 when there is none, as q(dMajor) = dMinor is the largest):
// q(k) >= t exactly when 2 dMinor k >= (2 t - 1) dMajor, so for t from 1 to
// dMinor it is ceil((2 t - 1) dMajor / (2 dMinor)), the whole part of
// n / d with n = (2 t - 1) dMajor + 2 dMinor - 1 < 2^34 and d = 2 dMinor.
// For d below ReciprocalCount that is the top 64 bits of n R, R =
// ceil(2^64 / d) = (2^64 + e) / d with e < d: with n = m d + r, r < d,
// n R / 2^64 = m + r / d + n e / (d 2^64), and n e < 2^64 keeps the sum
// below m + 1.
inline int64_t FirstStepReaching(int64_t t, int64_t dMajor, int64_t dMinor) {
    if (t <= 0) return 0;
    if (t > dMinor) return dMajor + 1;
    const uint64_t n = static_cast<uint64_t>((2 * t - 1) * dMajor + 2 * dMinor - 1);
    const uint64_t d = static_cast<uint64_t>(2 * dMinor);
    if (d < ReciprocalCount) {
        return static_cast<int64_t>((static_cast<unsigned __int128>(n) * LengthReciprocals.of[d]) >> 64);
    }
    return static_cast<int64_t>(n / d);
}

// Count pixels of a line, all on the screen, from first: pixel i lies
// i * majorStride on from it, in the minor line (row or column) given by
// the top bits of minor + i * delta (the minor coordinate in fixed point,
// 47 bits of fraction, stepped by the slope either way). Under CopyPut the
// pixels go four at a time, each group from its own step, and a group may
// store again pixels of another (storing a pixel twice changes nothing):
// up to 16 pixels take four groups whose starts are held at count - 4, so
// no short line loops; longer ones take the last eight counted back from
// the end and the others eight at a time from the first; one to three
// pixels take steps 0, 1, 2 and 3, each held at the last. Under XORPut
// every pixel is visited once.
// StepPixels under CopyPut.
template <bool XMajor>
void StepPixelsCopy(uint8_t* first, uint64_t minor, uint64_t delta, int32_t count, uint8_t color) {
    constexpr ptrdiff_t majorStride = XMajor ? 1 : ScreenWidth;
    constexpr ptrdiff_t minorStride = XMajor ? ScreenWidth : 1;
    auto at = [](uint64_t fixed) { return static_cast<ptrdiff_t>(fixed >> 47) * minorStride; };
    const uint64_t delta2 = 2 * delta, delta3 = 3 * delta, delta4 = 4 * delta;
    auto four = [&](uint8_t* pixel, uint64_t fixed) {
        pixel[at(fixed)] = color;
        pixel[majorStride + at(fixed + delta)] = color;
        pixel[2 * majorStride + at(fixed + delta2)] = color;
        pixel[3 * majorStride + at(fixed + delta3)] = color;
    };
    auto group = [&](int32_t step) { four(first + step * majorStride, minor + static_cast<uint64_t>(step) * delta); };
    if (count > 16) {
        group(count - 8);
        group(count - 4);
        // Each pixel of a run of eight keeps its own minor coordinate, so
        // that no pixel waits for the one before it.
        const uint64_t delta8 = 2 * delta4;
        uint64_t fixed = minor;
        for (int32_t left = count; left > 8; left -= 8, first += 8 * majorStride, fixed += delta8) {
            four(first, fixed);
            four(first + 4 * majorStride, fixed + delta4);
        }
    } else if (count >= 4) {
        const int32_t last = count - 4;
        group(0);
        group(last < 4 ? last : 4);
        group(last < 8 ? last : 8);
        group(last);
    } else {
        const int32_t last = count - 1;
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t step = j < last ? j : last;
            first[step * majorStride + at(minor + static_cast<uint64_t>(step) * delta)] = color;
        }
    }
}

template <bool XMajor, bool Xor>
void StepPixels(uint8_t* first, uint64_t minor, uint64_t delta, int32_t count, uint8_t color) {
    constexpr ptrdiff_t majorStride = XMajor ? 1 : ScreenWidth;
    constexpr ptrdiff_t minorStride = XMajor ? ScreenWidth : 1;
    auto at = [](uint64_t fixed) { return static_cast<ptrdiff_t>(fixed >> 47) * minorStride; };
    if constexpr (Xor) {
        for (int32_t i = 0; i < count; ++i, first += majorStride, minor += delta) first[at(minor)] ^= color;
    } else {
        StepPixelsCopy<XMajor>(first, minor, delta, count, color);
    }
}

// Count pixels of a line along one axis, all on the screen, from first.
// Under CopyPut a row takes eight bytes at a time, the last eight counted
// back from the end (fewer than eight take four, or one by one held at the
// last), and a column four pixels at a time as in StepPixels; under XORPut
// every pixel is visited once.
template <bool XMajor, bool Xor>
void StraightPixels(uint8_t* first, int32_t count, uint8_t color) {
    constexpr ptrdiff_t stride = XMajor ? 1 : ScreenWidth;
    if constexpr (Xor) {
        for (int32_t i = 0; i < count; ++i, first += stride) *first ^= color;
    } else if constexpr (XMajor) {
        const uint64_t eight = uint64_t{color} * 0x0101010101010101u;
        if (count >= 8) {
            std::memcpy(first + count - 8, &eight, 8);
            for (int32_t left = count; left > 8; left -= 8, first += 8) std::memcpy(first, &eight, 8);
        } else if (count >= 4) {
            const uint32_t four = static_cast<uint32_t>(eight);
            std::memcpy(first, &four, 4);
            std::memcpy(first + count - 4, &four, 4);
        } else {
            const int32_t last = count - 1;
            first[0] = color;
            first[last < 1 ? last : 1] = color;
            first[last] = color;
        }
    } else {
        auto four = [&](uint8_t* pixel) {
            pixel[0] = color;
            pixel[stride] = color;
            pixel[2 * stride] = color;
            pixel[3 * stride] = color;
        };
        if (count >= 4) {
            four(first + (count - 4) * stride);
            for (int32_t left = count; left > 4; left -= 4, first += 4 * stride) four(first);
        } else {
            const int32_t last = count - 1;
            first[0] = color;
            first[(last < 1 ? last : 1) * stride] = color;
            first[last * stride] = color;
        }
    }
}

// The pixels of the line from (x1, y1) to (x2, y2), both ends included, one
// pixel per step along the longer axis. The ends are first put in a fixed
// order (increasing along the longer axis), so a line and its reverse light
// the same pixels. Along the longer axis the pixel at step k is the one
// nearest to the true line, a half rounding away from the first end:
//   minor = minor1 + sign * floor((2 * dMinor * k + dMajor) / (2 * dMajor)).
// Only the steps whose pixels fall on the screen are visited, and each is
// computed from that formula, so clipping changes nothing inside the screen.
//
// DrawLineAlong takes the ends as (major, minor) pairs, a along the longer
// axis (x when XMajor, else y), of a line along neither a row nor a column
// (those go through DrawStraightLine); which end comes first and which way
// the minor axis goes are masks (all ones or zero), not branches, as they
// are as good as random from one line to the next.
template <bool XMajor, bool Xor>
void DrawLineAlong(int32_t a1, int32_t b1, int32_t a2, int32_t b2, uint8_t color) {
    constexpr int32_t aLimit = XMajor ? MaxX : MaxY;
    constexpr int32_t bLimit = XMajor ? MaxY : MaxX;
    const int32_t swapMask = -static_cast<int32_t>(a1 > a2);
    const int32_t aSwap = (a1 ^ a2) & swapMask, bSwap = (b1 ^ b2) & swapMask;
    a1 ^= aSwap;
    a2 ^= aSwap;
    b1 ^= bSwap;
    b2 ^= bSwap;
    const int32_t from = a1 & ~(a1 >> 31);
    const int32_t to = a2 > aLimit ? aLimit : a2;
    if (from > to) return;
    const int64_t dMajor = a2 - a1;
    // All ones when the minor coordinate goes down along the line.
    const int64_t downMask = -static_cast<int64_t>(b2 < b1);
    const int64_t dMinor = ((int64_t{b2} - b1) ^ downMask) - downMask;
    const uint64_t slope = LineSlope(dMajor, dMinor);
    int64_t kFrom = from - a1, kTo = to - a1;
    // The minor offset only grows along the line, so the steps whose pixels
    // lie on the screen are one run: none to find when both ends are on the
    // screen along the minor axis.
    if (static_cast<uint32_t>(b1) > static_cast<uint32_t>(bLimit) ||
        static_cast<uint32_t>(b2) > static_cast<uint32_t>(bLimit)) {
        // Offsets from lowest to highest that keep the pixel on the screen.
        const int64_t bSigned = (int64_t{b1} ^ downMask) - downMask;
        const int64_t lowest = -bSigned - (bLimit & downMask);
        const int64_t highest = -bSigned + (bLimit & ~downMask);
        const int64_t kLow = FirstStepReaching(lowest, dMajor, dMinor);
        const int64_t kHigh = FirstStepReaching(highest + 1, dMajor, dMinor) - 1;
        if (kLow > kFrom) kFrom = kLow;
        if (kHigh < kTo) kTo = kHigh;
        if (kFrom > kTo) return;
    }
    const uint64_t sum = static_cast<uint64_t>(kFrom) * slope + Half;
    // The minor coordinate in fixed point, its whole part the pixel's
    // (every visited one is on the screen, so none is negative): going
    // down, b1 - floor(sum / 2^47) is the whole part of
    // (b1 + 1) 2^47 - 1 - sum.
    const uint64_t b1Fixed = static_cast<uint64_t>(static_cast<int64_t>(b1)) << 47;
    const uint64_t down = static_cast<uint64_t>(downMask);
    const uint64_t minor = b1Fixed + (sum ^ down) + (down & (uint64_t{1} << 47));
    const uint64_t delta = (slope ^ down) - down;
    const int32_t count = static_cast<int32_t>(kTo - kFrom + 1);
    const int32_t a = static_cast<int32_t>(a1 + kFrom);
    StepPixels<XMajor, Xor>(VideoMemory() + a * (XMajor ? 1 : ScreenWidth), minor, delta, count, color);
}

// A line along a row (a single point among them) or a column, a along it and
// b across: the pixels between its ends that lie on the screen. Rows and
// columns are most of the walls of a floor plan, so they are told apart
// before anything else is worked out.
template <bool XMajor, bool Xor>
void DrawStraightLine(int32_t a1, int32_t a2, int32_t b, uint8_t color) {
    constexpr int32_t aLimit = XMajor ? MaxX : MaxY;
    constexpr uint32_t bLimit = XMajor ? MaxY : MaxX;
    if (static_cast<uint32_t>(b) > bLimit) return;
    int32_t from = a1 < a2 ? a1 : a2;
    int32_t to = a1 < a2 ? a2 : a1;
    from = from & ~(from >> 31);
    to = to > aLimit ? aLimit : to;
    if (from > to) return;
    StraightPixels<XMajor, Xor>(VideoMemory() + (XMajor ? b * ScreenWidth + from : from * ScreenWidth + b),
                                to - from + 1, color);
}

// Inlined where it is called, so a batch of lines tells its rows and columns
// apart without a call for each line.
template <bool Xor>
[[gnu::always_inline]] inline void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    if (y1 == y2) return DrawStraightLine<true, Xor>(x1, x2, y1, color);
    if (x1 == x2) return DrawStraightLine<false, Xor>(y1, y2, x1, color);
    const int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    const int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    if (dx >= dy) {
        DrawLineAlong<true, Xor>(x1, y1, x2, y2, color);
    } else {
        DrawLineAlong<false, Xor>(y1, x1, y2, x2, color);
    }
}

// Top-left corner of a text of w x h pixels placed at (x, y) under the
// current justification: LeftText starts at x, CenterText at x - w / 2,
// RightText at x - w (its right edge at x); TopText, CenterText and
// BottomText likewise downwards from y, y - h / 2 and y - h.
void TextOrigin(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& left, int32_t& top) {
    left = textHoriz == CenterText ? x - w / 2 : textHoriz == RightText ? x - w : x;
    top = textVert == CenterText ? y - h / 2 : textVert == BottomText ? y - h : y;
}

}  // namespace

void ResetGraphicsLibrary() { library = GraphicsLibraryState{}; }

// A name already registered keeps its driver number and takes the new detect
// routine, so a program that registers the same driver again wastes no slot.
int16_t InstallUserDriver(const char* name, DetectRoutine detect) {
    if (name == nullptr || name[0] == '\0' || std::strlen(name) >= DriverNameSize) {
        status = grError;
        return grError;
    }
    for (int i = 0; i < userDriverCount; ++i) {
        if (SameName(userDrivers[i].name, name)) {
            userDrivers[i].detect = detect;
            status = grOk;
            return static_cast<int16_t>(FirstUserDriver + i);
        }
    }
    if (userDriverCount == MaxUserDrivers) {
        status = grError;
        return grError;
    }
    UserDriver& driver = userDrivers[userDriverCount];
    std::snprintf(driver.name, sizeof driver.name, "%s", name);
    driver.detect = detect;
    status = grOk;
    return static_cast<int16_t>(FirstUserDriver + userDriverCount++);
}

int16_t GraphResult() {
    int16_t result = status;
    status = grOk;
    return result;
}

const char* GraphErrorMsg(int16_t errorCode) {
    static char message[200];
    switch (errorCode) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics system not opened";
    case grNotDetected:
        if (displayReason[0] == '\0') return "No graphics hardware found";
        std::snprintf(message, sizeof message, "No graphics hardware found: %s", displayReason);
        return message;
    case grFileNotFound: std::snprintf(message, sizeof message, "No driver file for %s", missingDriver); return message;
    case grInvalidDriver: return "Unknown graphics driver";
    case grNoLoadMem: return "Out of memory for the graphics driver";
    case grInvalidMode: return "Graphics mode not offered by the driver";
    case grError: return "Graphics error";
    default: std::snprintf(message, sizeof message, "Graphics error %d", errorCode); return message;
    }
}

// The directory is not used: the only driver there is, "svga256", is built
// in. On failure the driver variable receives the error code as well, and
// the graphics system stays closed.
void InitGraph(int16_t& graphDriver, int16_t& graphMode, const char* pathToDriver) {
    (void)pathToDriver;
    auto fail = [&](int16_t error) {
        status = error;
        graphDriver = error;
    };
    displayReason[0] = '\0';
    int slot = -1;
    int16_t mode = graphMode;
    if (graphDriver == Detect) {
        for (int i = 0; i < userDriverCount && slot < 0; ++i) {
            if (userDrivers[i].detect == nullptr) continue;
            int16_t answer = userDrivers[i].detect();
            if (answer >= 0) {
                slot = i;
                mode = answer;
            }
        }
        if (slot < 0) return fail(grNotDetected);
    } else if (graphDriver >= FirstUserDriver && graphDriver < FirstUserDriver + userDriverCount) {
        slot = graphDriver - FirstUserDriver;
    } else {
        return fail(grInvalidDriver);
    }
    if (!SameName(userDrivers[slot].name, BuiltInDriver)) {
        std::snprintf(missingDriver, sizeof missingDriver, "%s", userDrivers[slot].name);
        return fail(grFileNotFound);
    }
    if (mode != 0) return fail(grInvalidMode);
    if (!machine::EnterGraphicsMode(displayReason, sizeof displayReason)) return fail(grNotDetected);
    initialised = true;
    SetDefaults();
    graphDriver = static_cast<int16_t>(FirstUserDriver + slot);
    graphMode = mode;
    status = grOk;
}

void SetGraphMode(int16_t mode) {
    if (!initialised) {
        status = grNoInitGraph;
        return;
    }
    if (mode != 0) {
        status = grInvalidMode;
        return;
    }
    displayReason[0] = '\0';
    if (!machine::EnterGraphicsMode(displayReason, sizeof displayReason)) {
        status = grNotDetected;
        return;
    }
    SetDefaults();
    status = grOk;
}

void SetColor(uint16_t color) { drawColor = static_cast<uint8_t>(color); }

uint16_t GetColor() { return drawColor; }

// CopyPut and XORPut; any other value is refused and the mode stays.
void SetWriteMode(int16_t mode) {
    if (mode != CopyPut && mode != XORPut) {
        status = grError;
        return;
    }
    writeMode = mode;
    status = grOk;
}

// Always a plain store, whatever the write mode.
void PutPixel(int16_t x, int16_t y, uint16_t color) {
    OtherDrawing();
    if (x < 0 || x > MaxX || y < 0 || y > MaxY) return;
    VideoMemory()[y * ScreenWidth + x] = static_cast<uint8_t>(color);
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (writeMode == XORPut) {
        bool repeat = lastXorLineKept && lastXorX1 == x1 && lastXorY1 == y1 && lastXorX2 == x2 && lastXorY2 == y2 &&
                      lastXorColor == drawColor && lastXorPolls == machine::PollCount();
        if (repeat) {
            // The erase of a rubber band: show the band first. The pair is
            // complete, so the next Line starts a new one.
            if (machine::GraphicsMode()) machine::WaitRefreshAndPresent();
            lastXorLineKept = false;
        } else {
            lastXorLineKept = true;
            lastXorX1 = x1;
            lastXorY1 = y1;
            lastXorX2 = x2;
            lastXorY2 = y2;
            lastXorColor = drawColor;
            lastXorPolls = machine::PollCount();
        }
        DrawLine<true>(x1, y1, x2, y2, drawColor);
        return;
    }
    OtherDrawing();
    DrawLine<false>(x1, y1, x2, y2, drawColor);
}

// Under XORPut each line goes through Line, one after another, so a line
// repeating the one before it is the erase of a rubber band as always.
void DrawLines(uint16_t numLines, const LineEndsType* lines) {
    if (lines == nullptr) return;
    if (writeMode == XORPut) {
        for (uint16_t i = 0; i < numLines; ++i) Line(lines[i].X1, lines[i].Y1, lines[i].X2, lines[i].Y2);
        return;
    }
    OtherDrawing();
    for (uint16_t i = 0; i < numLines; ++i)
        DrawLine<false>(lines[i].X1, lines[i].Y1, lines[i].X2, lines[i].Y2, drawColor);
}

// Segment by segment from each point to the next: under XORPut a vertex
// shared by two segments is drawn twice and so keeps its previous colour.
void DrawPoly(uint16_t numPoints, const PointType* polyPoints) {
    OtherDrawing();
    if (polyPoints == nullptr) return;
    const bool xorMode = writeMode == XORPut;
    for (uint16_t i = 1; i < numPoints; ++i) {
        const PointType& from = polyPoints[i - 1];
        const PointType& to = polyPoints[i];
        if (xorMode) {
            DrawLine<true>(from.X, from.Y, to.X, to.Y, drawColor);
        } else {
            DrawLine<false>(from.X, from.Y, to.X, to.Y, drawColor);
        }
    }
}

// The twelve patterns EmptyFill..CloseDotFill; any other is refused and the
// settings stay.
void SetFillStyle(uint16_t pattern, uint16_t color) {
    if (pattern >= PatternCount) {
        status = grError;
        return;
    }
    fillPattern = pattern;
    fillColor = static_cast<uint8_t>(color);
    status = grOk;
}

void GetFillSettings(FillSettingsType& fillInfo) {
    fillInfo.Pattern = static_cast<int16_t>(fillPattern);
    fillInfo.Color = fillColor;
}

// Always a plain store, whatever the write mode.
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    OtherDrawing();
    int32_t left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
    int32_t top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
    if (left < 0) left = 0;
    if (right > MaxX) right = MaxX;
    if (top < 0) top = 0;
    if (bottom > MaxY) bottom = MaxY;
    const uint8_t* pattern = FillPatterns[fillPattern];
    uint8_t* video = VideoMemory();
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t bits = pattern[y & 7];
        uint8_t* row = video + y * ScreenWidth;
        for (int32_t x = left; x <= right; ++x) {
            row[x] = (bits & (0x80 >> (x & 7))) ? fillColor : 0;
        }
    }
}

// Justification other than LeftText/CenterText/RightText horizontally or
// BottomText/CenterText/TopText vertically is refused and the settings stay.
void SetTextJustify(int16_t horiz, int16_t vert) {
    if (horiz < LeftText || horiz > RightText || vert < BottomText || vert > TopText) {
        status = grError;
        return;
    }
    textHoriz = horiz;
    textVert = vert;
    status = grOk;
}

void GetTextSettings(TextSettingsType& textInfo) {
    textInfo.Font = DefaultFont;
    textInfo.Direction = HorizDir;
    textInfo.CharSize = 1;
    textInfo.Horiz = textHoriz;
    textInfo.Vert = textVert;
}

uint16_t TextWidth(const char* text) {
    if (text == nullptr) return 0;
    return static_cast<uint16_t>(FontCellSize * std::strlen(text));
}

uint16_t TextHeight(const char* text) {
    (void)text;
    return FontCellSize;
}

namespace {

// A glyph's own pixels in its cell at (cellX, top), those on the screen.
void DrawGlyph(const uint8_t* glyph, int32_t cellX, int32_t top) {
    for (int32_t row = 0; row < FontCellSize; ++row) {
        int32_t py = top + row;
        if (py < 0 || py > MaxY) continue;
        for (int32_t col = 0; col < FontCellSize; ++col) {
            int32_t px = cellX + col;
            if (px < 0 || px > MaxX) continue;
            if (glyph[row] & (0x80 >> col)) Plot(px, py, drawColor);
        }
    }
}

}  // namespace

// Only the glyphs' own pixels are drawn, through the write mode; the cell
// around them keeps what was there. A character outside 32..126 takes its
// 8 pixels of width and draws nothing.
void OutTextXY(int16_t x, int16_t y, const char* text) {
    OtherDrawing();
    if (text == nullptr) return;
    int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t left, top;
    TextOrigin(x, y, FontCellSize * length, FontCellSize, left, top);
    for (int32_t i = 0; i < length; ++i) {
        int c = static_cast<unsigned char>(text[i]);
        if (c < FontFirstChar || c > FontLastChar) continue;
        const uint8_t* glyph = Font8x8[c - FontFirstChar];
        int32_t cellX = left + FontCellSize * i;
        if (cellX > MaxX) break;
        if (cellX + FontCellSize <= 0) continue;
        DrawGlyph(glyph, cellX, top);
    }
}

int16_t GetX() { return currentX; }

int16_t GetY() { return currentY; }
